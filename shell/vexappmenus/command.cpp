/*
 * Turns the text of a command into fields and the fields back into text. Parse takes off the kind
 * prefix, splits the rest into items, copies the catalogue command that ID_COMANDO names and then
 * lets the items overwrite that copy through ApplyItem. Compose goes the other way and writes an
 * item only where the command differs from the catalogue's, with the helpers at the top quoting
 * what the splitter would misread. Changes empty texto_, the cached text, and GetAsString fills it
 * again on demand.
 */
#include "shell/vexappmenus/command.h"

#include "base/asciicase.h"
#include "base/exception.h"
#include "base/format.h"
#include "base/vexutilsbase/texthelpers.h"
#include "shell/vexappmenus/catalogue.h"

namespace {

const QString kIdComando = QStringLiteral("ID_COMANDO");

QString ItemName(const QString& item) {
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    return eq < 0 ? item : item.left(eq);
}

// Only the first "=" separates, so "SQL=a=b" has the value "a=b"; a bare name gives an empty
// value, the same as "NAME=" does.
QString ItemValue(const QString& item) {
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : item.mid(eq + 1);
}

// A text that would not read back as it is: it holds the item delimiter, starts with a
// quote or has blanks around it; a name also when it holds the pair separator or would
// read as a kind prefix ("G:") at the front of the text.
bool NeedsQuotes(const QString& s, bool isName) {
    if (s.contains(QLatin1Char(';')))
        return true;
    if (isName && (s.contains(QLatin1Char('=')) || (s.size() >= 2 && s[1] == QLatin1Char(':'))))
        return true;
    if (!s.isEmpty() && (s[0] == QLatin1Char('"') || s[0] == QLatin1Char('\'')))
        return true;
    return TrimText(s) != s;
}

QString QuotedAlways(const QString& s) {
    QString inner = s;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString Quoted(const QString& s, bool isName = false) {
    return NeedsQuotes(s, isName) ? QuotedAlways(s) : s;
}

QString PairText(const QString& name, const QString& value) {
    return name + QLatin1Char('=') + Quoted(value);
}

// A line of OtrosPares written so that it reads back unchanged. The reader keeps a pair
// with an empty value as its name alone, so "X=" goes whole between quotes, as a name.
QString LineText(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return Quoted(line, true);
    if (eq == line.size() - 1)
        return QuotedAlways(line);
    return Quoted(line.left(eq), true) + QLatin1Char('=') + Quoted(line.mid(eq + 1));
}

void Append(QString& texto, const QString& part) {
    if (!texto.isEmpty())
        texto += QLatin1Char(';');
    texto += part;
}

} // namespace

void SplitCommandItems(const QString& texto, TStringList& items) {
    StringToList(texto, &items, true, true, TCharSet(";"), TCharSet("\"'"), QLatin1Char('='));
}

TVexComando::TVexComando(TVexAppMenus* menus) : menus_(menus) {
    Clear();
}

TVexComando::TVexComando(TVexAppMenus* menus, const QString& texto) : TVexComando(menus) {
    Parse(texto);
}

void TVexComando::Clear() {
    id_ = -1;
    app_.clear();
    form_.clear();
    comp_.clear();
    otrosPares_.Clear();
    formTipo_ = 0;
    nombreTabla_.clear();
    sql_.clear();
    soloLectura_ = false;
    mostrarTodo_ = false;
    Changed();
}

// The catalogue pointer is not taken over: the command keeps its own, and the copied id_ is looked
// up there when the text is composed.
void TVexComando::Assign(const TVexComando& other) {
    if (&other == this)
        return;
    id_ = other.id_;
    app_ = other.app_;
    form_ = other.form_;
    comp_ = other.comp_;
    otrosPares_.Assign(other.otrosPares_);
    formTipo_ = other.formTipo_;
    nombreTabla_ = other.nombreTabla_;
    sql_ = other.sql_;
    soloLectura_ = other.soloLectura_;
    mostrarTodo_ = other.mostrarTodo_;
    Changed();
}

// "g:CLIENTES;SOLO_LECTURA=S" has its first ":" at index 1, so the kind becomes 1 and
// "CLIENTES;SOLO_LECTURA=S" is left; its first item has no "=", which turns it into
// "NOMBRE_TABLA=CLIENTES;SOLO_LECTURA=S" before the split. A first ":" at any other place is plain
// text.
void TVexComando::Parse(const QString& texto) {
    QString rest = texto;
    int prefixTipo = 0;
    if (rest.indexOf(QLatin1Char(':')) == 1) {
        const QString indicador = UpperCaseAscii(rest.left(2));
        if (indicador == QLatin1String("T:"))
            prefixTipo = 2;
        else if (indicador == QLatin1String("G:"))
            prefixTipo = 1;
        else
            throw Exception(QStringLiteral("Indicador ") + indicador +
                            QStringLiteral(" no soportado"));
        rest = rest.mid(2);
        if (!rest.section(QLatin1Char(';'), 0, 0).contains(QLatin1Char('=')))
            rest.prepend(QStringLiteral("NOMBRE_TABLA="));
    }
    TStringList items;
    SplitCommandItems(rest, items);

    // Assign overwrites the fields, so the catalogue command is copied before anything else is
    // applied, wherever its item stands: "FORM=X;ID_COMANDO=7" still ends with form X. The first
    // such item ends the search, and a value that is no integer or an id the catalogue lacks
    // copies nothing.
    for (int i = 0; i < items.Count(); ++i) {
        const QString name = ItemName(items[i]);
        if (!SameTextAscii(name, kIdComando))
            continue;
        const QString value = ItemValue(items[i]);
        if (menus_ && IsInteger(value))
            if (const TVexComando* base = menus_->GetComando(StrToInt(value)))
                Assign(*base);
        break;
    }
    // After the copy, which would overwrite the kind, and before the items, so that an explicit
    // FORM_TIPO wins over the prefix.
    if (prefixTipo != 0)
        SetFormTipo(prefixTipo);
    for (int i = 0; i < items.Count(); ++i)
        ApplyItem(items[i]);
}

// Keys match in exact case, and an item with an unknown key is kept whole in OtrosPares. The two
// flags are true for "S" alone, so "SOLO_LECTURA=N" switches off a flag copied from the catalogue.
void TVexComando::ApplyItem(const QString& item) {
    const QString name = ItemName(item);
    const QString value = ItemValue(item);
    // Parse has dealt with it; let through, it would land in OtrosPares and be written out again
    // by Compose.
    if (name == kIdComando)
        return;
    if (name == QLatin1String("APP"))
        SetApp(value);
    else if (name == QLatin1String("FORM"))
        SetForm(value);
    else if (name == QLatin1String("COMP"))
        SetComp(value);
    else if (name == QLatin1String("FORM_TIPO")) {
        if (IsInteger(value))
            SetFormTipo(StrToInt(value));
    } else if (name == QLatin1String("NOMBRE_TABLA"))
        SetNombreTabla(value);
    else if (name == QLatin1String("SQL"))
        SetSQL(value);
    else if (name == QLatin1String("SOLO_LECTURA"))
        SetSoloLectura(value == QLatin1String("S"));
    else if (name == QLatin1String("MOSTRAR_TODO"))
        SetMostrarTodo(value == QLatin1String("S"));
    else
        AddOtroPar(item);
}

// Copies nothing from the catalogue: the id only picks the command that Compose compares with,
// which is why the cached text must go.
void TVexComando::SetId(int id) {
    if (id_ != id) {
        id_ = id;
        Changed();
    }
}

namespace {

template <class T> void SetField(T& field, const T& value, QString& texto) {
    if (field != value) {
        field = value;
        texto.clear();
    }
}

} // namespace

void TVexComando::SetApp(const QString& value) {
    SetField(app_, value, texto_);
}
void TVexComando::SetForm(const QString& value) {
    SetField(form_, value, texto_);
}
void TVexComando::SetComp(const QString& value) {
    SetField(comp_, value, texto_);
}
void TVexComando::SetFormTipo(int value) {
    // The kind stays within 0 to 255: 257 is stored as 1 and -1 as 255.
    SetField(formTipo_, value & 0xFF, texto_);
}
void TVexComando::SetNombreTabla(const QString& value) {
    SetField(nombreTabla_, value, texto_);
}
void TVexComando::SetSQL(const QString& value) {
    SetField(sql_, value, texto_);
}
void TVexComando::SetSoloLectura(bool value) {
    SetField(soloLectura_, value, texto_);
}
void TVexComando::SetMostrarTodo(bool value) {
    SetField(mostrarTodo_, value, texto_);
}

void TVexComando::AddOtroPar(const QString& item) {
    otrosPares_.Add(item);
    Changed();
}

void TVexComando::SetOtroPar(const QString& name, const QString& value) {
    const QString line = name + QLatin1Char('=') + value;
    const int at = otrosPares_.IndexOfName(name);
    if (at < 0)
        otrosPares_.Add(line);
    else
        otrosPares_.SetStrings(at, line);
    Changed();
}

void TVexComando::SetOtrosParesTexto(const QString& texto) {
    SplitCommandItems(texto, otrosPares_);
    Changed();
}

// An empty texto_ means that nothing is cached, so a command whose text is itself empty is
// composed at each call.
QString TVexComando::GetAsString(bool corto) const {
    // The cache answers only for the form it was composed in.
    if (!texto_.isEmpty() && textoCorto_ == corto)
        return texto_;
    texto_ = Compose(corto);
    textoCorto_ = corto;
    return texto_;
}

QString TVexComando::Compose(bool corto) const {
    const TVexComando* base = menus_ && id_ >= 0 ? menus_->GetComando(id_) : nullptr;
    // The catalogue's own entry would differ from itself in nothing; its id is the whole text, in
    // the long and the short form.
    if (base == this)
        return kIdComando + QLatin1Char('=') + QString::number(id_);
    QString texto;
    bool prefixed = false;
    // Without a catalogue command every filled field counts as different. With command 7 as base
    // and only COMP changed to B, the text is "ID_COMANDO=7;COMP=B".
    auto differs = [&](auto mine, auto baseValue) { return !base || mine != baseValue; };
    if (base)
        Append(texto, kIdComando + QLatin1Char('=') + QString::number(id_));
    if (!app_.isEmpty() && differs(app_, base ? base->app_ : QString()))
        Append(texto, PairText(QStringLiteral("APP"), app_));
    if (!form_.isEmpty() && differs(form_, base ? base->form_ : QString()))
        Append(texto, PairText(QStringLiteral("FORM"), form_));
    if (!comp_.isEmpty() && differs(comp_, base ? base->comp_ : QString()))
        Append(texto, PairText(QStringLiteral("COMP"), comp_));
    if (formTipo_ != 0 && differs(formTipo_, base ? base->formTipo_ : 0)) {
        if (!corto)
            Append(texto, QStringLiteral("FORM_TIPO=") + QString::number(formTipo_));
        else if (formTipo_ == 1 || formTipo_ == 2) {
            // The prefix must stand at the very front, ahead of ID_COMANDO, where Parse looks for
            // it. On an empty text it makes the next Append add a ";", as in "G:;NOMBRE_TABLA=X";
            // Parse turns that into "NOMBRE_TABLA=;NOMBRE_TABLA=X", and the later item sets the
            // table.
            texto.prepend(formTipo_ == 1 ? QStringLiteral("G:") : QStringLiteral("T:"));
            prefixed = true;
        }
    }
    if (!nombreTabla_.isEmpty() && differs(nombreTabla_, base ? base->nombreTabla_ : QString()))
        Append(texto, PairText(QStringLiteral("NOMBRE_TABLA"), nombreTabla_));
    if (soloLectura_ && differs(soloLectura_, base && base->soloLectura_))
        Append(texto, QStringLiteral("SOLO_LECTURA=S"));
    if (mostrarTodo_ && differs(mostrarTodo_, base && base->mostrarTodo_))
        Append(texto, QStringLiteral("MOSTRAR_TODO=S"));
    // Whole lines are compared, so a pair with the catalogue's name but another value is still
    // written.
    for (int i = 0; i < otrosPares_.Count(); ++i) {
        const QString line = otrosPares_[i];
        bool inBase = false;
        for (int j = 0; base && j < base->otrosPares_.Count() && !inBase; ++j)
            inBase = base->otrosPares_[j] == line;
        if (!inBase)
            Append(texto, LineText(line));
    }
    if (!sql_.isEmpty() && differs(sql_, base ? base->sql_ : QString()))
        Append(texto, PairText(QStringLiteral("SQL"), sql_));
    // The reader takes a ":" in second place for a kind prefix (an item "=:a" or a quoted
    // ":a "); an empty first item, which it drops, keeps it from doing so.
    if (!prefixed && texto.indexOf(QLatin1Char(':')) == 1)
        texto.prepend(QLatin1Char(';'));
    return texto;
}
