/*
 * Converts the list of installations to one text and back, on two nested levels. The list splits
 * the text into entries, and each entry splits its own text into key, database and name, each
 * level with its own separator and quote. An entry takes its field separator from the list when it
 * is created, so the separators must be set before a text is read. A text with only a database can
 * also supply the key and name from its file name, and a separate check tells whether a key can
 * serve as a folder name.
 */
#include "shell/vexoption/installations.h"

#include "base/asciicase.h"
#include "base/exception.h"
#include "base/properties.h"
#include "base/vexutilsbase/texthelpers.h"

#include <QStringList>

#include <algorithm>

namespace {

// A separator may not be the quote: the quote then becomes the other kind.
QChar QuoteBesides(const QString& separator, QChar quote) {
    if (separator != QString(quote))
        return quote;
    return quote == QLatin1Char('"') ? QLatin1Char('\'') : QLatin1Char('"');
}

// How many of the parts the text shows. Trailing empty parts go, but a key alone keeps its
// two separators ("K||") so that it does not read back as a database named K.
int PartsShown(const QStringList& parts) {
    // Counts up to the last filled part: K, db and an empty name give 2 and the text "K|db"; only
    // a name gives 3 and "||N". The count is 1 only when the key stands alone.
    int shown = 0;
    for (int i = 0; i < parts.size(); ++i)
        if (!parts[i].isEmpty())
            shown = i + 1;
    return shown == 1 ? int(parts.size()) : shown;
}

// Accepts 1 to 64 UTF-16 units. A leading dot is refused, and so are two dots in a row anywhere,
// so "a..b" fails as well.
bool EsNombreDeCarpetaSimple(const QString& nombre) {
    constexpr qsizetype kLargoMaximo = 64;
    if (nombre.isEmpty() || nombre.size() > kLargoMaximo || nombre.startsWith(QLatin1Char('.')) ||
        nombre.contains(QStringLiteral("..")))
        return false;
    return std::none_of(nombre.begin(), nombre.end(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') ||
               c.category() == QChar::Other_Control;
    });
}

} // namespace

// SetAsString stores keys without this check, so it must run before a key is used as a folder
// name.
void ComprobarClaveInstalacion(const QString& clave) {
    if (!EsNombreDeCarpetaSimple(clave))
        throw Exception(QStringLiteral("Clave de instalación no válida: ") + clave);
}

// The separator is copied, not looked up later: an entry keeps it even if the list's field
// separator changes afterwards. The cast gives null for another kind of collection and the default
// stays.
TVexInstalacion::TVexInstalacion(TCollection* collection) : TCollectionItem(collection) {
    if (const auto* list = qobject_cast<TVexInstalaciones*>(collection))
        SetSeparador(list->SeparadorCampos());
}

void TVexInstalacion::SetSeparador(const QString& value) {
    separador_ = value;
    // The quote does not switch back: once changed to the other kind, it stays so when a later
    // separator no longer clashes.
    comilla_ = QuoteBesides(value, comilla_);
}

// An empty part before a filled one keeps its place, so that every part reads back where
// it was; a database alone is written alone.
QString TVexInstalacion::AsString() const {
    // Without a separator the parts could not be told apart, so only the database is written.
    if (separador_.isEmpty() || (Clave.isEmpty() && Nombre.isEmpty()))
        return QuoteToken(BaseDeDatos, comilla_, separador_);
    const QStringList parts{Clave, BaseDeDatos, Nombre};
    QStringList quoted;
    for (int i = 0; i < PartsShown(parts); ++i)
        quoted << QuoteToken(parts[i], comilla_, separador_);
    return quoted.join(separador_);
}

void TVexInstalacion::SetAsString(const QString& text) {
    Clave.clear();
    BaseDeDatos.clear();
    Nombre.clear();
    QString* const targets[] = {&Clave, &BaseDeDatos, &Nombre};
    int count = 0;
    if (separador_.isEmpty()) {
        Clave = text;
        count = text.isEmpty() ? 0 : 1;
    } else {
        QString rest = text;
        QString token;
        // The reader consumes rest. Tokens after the third are dropped but still counted, so
        // "a|b|c|d" fills three parts and ends with a count of 4.
        for (; GetTokenS(rest, token, separador_, comilla_); ++count)
            if (count < 3)
                *targets[count] = token;
    }
    // A single token landed in Clave because that is the first target, so it is moved to the
    // database. "K||" is not affected, as its separators make it more than one token.
    if (count == 1) {
        BaseDeDatos = Clave;
        Clave.clear();
        TakeKeyFromDatabase();
    }
}

// A database file named "qdz<key>.<ext>" names its installation.
void TVexInstalacion::TakeKeyFromDatabase() {
    // The last slash, backslash or colon ends the folder part; cut is -1 when there is none.
    const qsizetype cut = std::max({BaseDeDatos.lastIndexOf(QLatin1Char('/')),
                                    BaseDeDatos.lastIndexOf(QLatin1Char('\\')),
                                    BaseDeDatos.lastIndexOf(QLatin1Char(':'))});
    QString name = cut >= 0 ? UpperCaseAscii(BaseDeDatos.mid(cut + 1)) : BaseDeDatos;
    if (!name.startsWith(QStringLiteral("QDZ")))
        return;
    name = name.mid(3);
    // Cuts at the first dot. "D:/data/qdzab1.fdb" becomes "QDZAB1.FDB", then "AB1.FDB", and "AB1"
    // is stored as both key and name.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    Clave = name;
    Nombre = name;
}

void TVexInstalacion::Assign(const TCollectionItem* source) {
    const auto* from = qobject_cast<const TVexInstalacion*>(source);
    // The cast gives null for a null source or another type. RaiseAssignError must leave by
    // exception, since the next lines dereference from.
    if (!from)
        RaiseAssignError(source, this);
    // Separator and quote are not copied, so the target keeps its own text format.
    Clave = from->Clave;
    BaseDeDatos = from->BaseDeDatos;
    Nombre = from->Nombre;
}

TVexInstalaciones::TVexInstalaciones(QObject* parent) : TCollection(parent) {}

TVexInstalaciones::TVexInstalaciones(QChar separadorEntradas, QChar separadorCampos,
                                     QObject* parent)
    : TCollection(parent) {
    // Goes through the setters rather than the fields so that the quote is moved away from a
    // clashing separator.
    SetSeparadorEntradas(QString(separadorEntradas));
    SetSeparadorCampos(QString(separadorCampos));
}

void TVexInstalaciones::SetSeparadorEntradas(const QString& value) {
    separadorEntradas_ = value;
    comilla_ = QuoteBesides(value, comilla_);
}

void TVexInstalaciones::SetSeparadorCampos(const QString& value) {
    // Reaches only entries created from now on; existing ones keep their separator.
    separadorCampos_ = value;
    comilla_ = QuoteBesides(value, comilla_);
}

TVexInstalacion* TVexInstalaciones::Items(int index) const {
    // The cast is valid because CreateItem makes only TVexInstalacion objects.
    return static_cast<TVexInstalacion*>(TCollection::Items(index));
}

void TVexInstalaciones::SetItems(int index, const TVexInstalacion* value) {
    // Copies the three parts into the existing entry, so pointers to it stay valid and value
    // remains the caller's.
    Items(index)->Assign(value);
}

TVexInstalacion* TVexInstalaciones::Add() {
    return static_cast<TVexInstalacion*>(TCollection::Add());
}

TCollectionItem* TVexInstalaciones::CreateItem() {
    // Passing the list lets the new entry pick up the field separator.
    return new TVexInstalacion(this);
}

TVexInstalacion* TVexInstalaciones::BuscarClave(const QString& clave) const {
    // The comparison is case-sensitive, and an empty key finds the first entry that has no key.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Clave == clave)
            return Items(i);
    return nullptr;
}

QString TVexInstalaciones::AsString() const {
    QStringList entries;
    for (int i = 0; i < Count(); ++i) {
        const QString entry = Items(i)->AsString();
        // Entries with an empty text are left out. An entry "1|a;b|N" holds the entry separator,
        // so it is quoted as a whole on top of any quoting of its parts.
        if (!entry.isEmpty())
            entries << QuoteToken(entry, comilla_, separadorEntradas_);
    }
    return entries.join(separadorEntradas_);
}

void TVexInstalaciones::SetAsString(const QString& text) {
    Clear();
    QString rest = text;
    QString token;
    // Each entry is added before its text is read, so if that text raises, the entry stays as the
    // last one in the list.
    while (GetTokenS(rest, token, separadorEntradas_, comilla_))
        Add()->SetAsString(token);
}
