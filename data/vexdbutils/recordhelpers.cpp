/*
 * Turns the current record of a dataset into a title text, brings the dataset back to that record
 * after a reopen, and reads tree-view fields from its dictionary. The dictionary comes from
 * DictionaryOf, and without one the description is empty and the tree-view lookup fails. A refresh
 * that keeps its place runs through KeepingPosition, which takes a Position before the change and
 * hands it to Locate afterwards. Everything reads the dataset's current state; nothing is held
 * between calls.
 */
#include "data/vexdbutils/recordhelpers.h"

#include "base/stringlist.h"
#include "base/variants.h"
#include "data/vexdbdic.h"
#include "fbaccess/IBCustomDataSet.h"
#include "platform/dataset/TField.h"

#include <QStringList>

namespace {

// Null both for a dataset that is no TIBCustomDataSet and for one whose DicInterno is no
// TDicInterno, so callers need a single test.
TDicInterno* DictionaryOf(const TDataSet* dataSet) {
    const auto* ibDataSet = qobject_cast<const TIBCustomDataSet*>(dataSet);
    return ibDataSet ? qobject_cast<TDicInterno*>(ibDataSet->DicInterno()) : nullptr;
}

// A field whose display text raises counts as empty: it drops out of the description instead of
// aborting it, and a CONFIRMADO field that fails this way reads as not confirmed.
QString SafeDisplayText(const TField* field) {
    try {
        return field->DisplayText();
    } catch (const std::exception&) {
        return {};
    }
}

// The dataset's field order decides, not the order of names: if NOMBRE stands before RAZON_SOCIAL
// in the dataset, NOMBRE is returned.
TField* FirstFieldNamed(const TDataSet* dataSet, const QStringList& names) {
    for (TField* field : dataSet->Fields())
        if (names.contains(field->FieldName(), Qt::CaseInsensitive))
            return field;
    return nullptr;
}

// Visible keys 7 and 12 with the name Norte give "7,12-Norte"; with no key text the dash is left
// out and the result is "Norte".
QString KeyPart(TIBCustomDataSet* dataSet) {
    QStringList parts;
    const TStringList* keys = dataSet->PrimaryKeyFields();
    for (int i = 0; i < keys->Count(); ++i) {
        const TField* field = dataSet->FindField(keys->Strings(i));
        if (!field || !field->Visible())
            continue;
        const QString text = SafeDisplayText(field);
        if (!text.isEmpty())
            parts << text;
    }
    QString key = parts.join(u',');
    const TField* name =
        FirstFieldNamed(dataSet, {QStringLiteral("RAZON_SOCIAL"), QStringLiteral("NOMBRE"),
                                  QStringLiteral("DESCRIPCION")});
    const QString nameText = name ? SafeDisplayText(name) : QString();
    if (!nameText.isEmpty())
        key += (key.isEmpty() ? QString() : QStringLiteral("-")) + nameText;
    return key;
}

bool IsConfirmed(const TDataSet* dataSet) {
    const TField* field = FirstFieldNamed(dataSet, {QStringLiteral("CONFIRMADO")});
    return field && SafeDisplayText(field) == QStringLiteral("S");
}

// Locate fields (";"-joined) and values that find the current record again.
struct Position {
    QString fields;
    QVariant values;
};

Position AllFieldsPosition(const TDataSet* dataSet) {
    QStringList names;
    QVariantList values;
    for (const TField* field : dataSet->Fields()) {
        names << field->FieldName();
        values << field->AsVariant();
    }
    return {names.join(u';'), values};
}

// Tries the DB key first, then the primary key, and falls back to all fields when neither gives
// anything to search by.
Position CurrentPosition(TDataSet* dataSet) {
    auto* ibDataSet = qobject_cast<TIBCustomDataSet*>(dataSet);
    if (!ibDataSet)
        return AllFieldsPosition(dataSet);
    QVariant dbKey;
    ibDataSet->GetDBKeyHex(dbKey);
    if (!VarToStr(dbKey).isEmpty())
        return {QStringLiteral("IB_INTERNAL_DBKEY"), dbKey};
    QStringList names;
    QVariantList values;
    const TStringList* keys = ibDataSet->PrimaryKeyFields();
    for (int i = 0; i < keys->Count(); ++i) {
        // A key name without a field in the dataset is left out of both lists, so names and values
        // stay paired by index.
        if (const TField* field = dataSet->FindField(keys->Strings(i))) {
            names << field->FieldName();
            values << field->AsVariant();
        }
    }
    if (names.isEmpty())
        return AllFieldsPosition(dataSet);
    return {names.join(u';'), values};
}

// "[PADRE].DESCR", "CODIGO\DESCR" or "CODIGO".
void SplitTreeView(const QString& text, QString& firstPart, QString& secondPart, bool& plainForm) {
    const qsizetype close = text.indexOf(u']');
    // For "[PADRE].DESCR" the bracket closes at 6: mid(1, 5) gives PADRE, and mid(8) skips the
    // bracket and one separator character to give DESCR. "[PADRE]" alone leaves the second part
    // empty.
    if (text.startsWith(u'[') && close >= 1) {
        firstPart = text.mid(1, close - 1);
        secondPart = text.mid(close + 2);
        plainForm = false;
        return;
    }
    const qsizetype backslash = text.indexOf(u'\\');
    // A backslash at index 0 does not split, so the text "\" alone stays whole as a one-character
    // first part, which GetTreeViewFields accepts as a separator.
    if (backslash >= 1) {
        firstPart = text.left(backslash);
        secondPart = text.mid(backslash + 1);
        return;
    }
    firstPart = text;
}

} // namespace

void RecordDescription(TIBCustomDataSet* dataSet, const QString& title, QString& text) {
    text.clear();
    const TDicInterno* dictionary = DictionaryOf(dataSet);
    if (!dictionary)
        return;
    text = title.isEmpty() ? dictionary->Titulo : title;
    // Bof and Eof together mean an empty dataset; it keeps the bare title, as a closed one does.
    if (!dataSet->Active() || (dataSet->Bof() && dataSet->Eof()))
        return;
    const QString key = KeyPart(dataSet);
    if (!key.isEmpty())
        text = text.isEmpty() ? key : text + QStringLiteral(" - ") + key;
    if (!text.isEmpty() && IsConfirmed(dataSet))
        text += QStringLiteral(" (CONFIRMADO)");
}

void RefreshKeepingPosition(TDataSet* dataSet, bool keepPosition) {
    if (!dataSet->Active())
        return;
    const auto reopen = [dataSet] {
        dataSet->Close();
        dataSet->Open();
    };
    if (keepPosition)
        KeepingPosition(dataSet, reopen);
    else
        dataSet->WithControlsDisabled(reopen);
}

void KeepingPosition(TDataSet* dataSet, const std::function<void()>& change) {
    dataSet->WithControlsDisabled([&] {
        // Must be read before the change, because closing the dataset loses the current record. It
        // stays empty for a closed or empty dataset, and then no Locate is tried.
        Position position;
        if (dataSet->Active() && !(dataSet->Bof() && dataSet->Eof()))
            position = CurrentPosition(dataSet);
        change();
        if (!position.fields.isEmpty() && dataSet->Active())
            dataSet->Locate(position.fields, position.values);
    });
}

bool GetTreeViewFields(TDataSet* dataSet, QString& keyField, QString& firstPart,
                       QString& secondPart, bool& plainForm, bool& keyVisible) {
    keyField.clear();
    firstPart.clear();
    secondPart.clear();
    plainForm = true;
    keyVisible = true;
    const TDicInterno* dictionary = DictionaryOf(dataSet);
    if (!dictionary || dictionary->TreeView.isEmpty())
        return false;
    SplitTreeView(dictionary->TreeView, firstPart, secondPart, plainForm);
    // A one-character first part passes without a lookup; anything longer must name a field of the
    // dataset, as must a second part when there is one.
    if (!(firstPart.size() == 1 || dataSet->FindField(firstPart)) ||
        !(secondPart.isEmpty() || dataSet->FindField(secondPart)))
        return false;
    // The cast cannot give null here, since DictionaryOf found a dictionary through the same cast.
    const TStringList* keys = qobject_cast<TIBCustomDataSet*>(dataSet)->PrimaryKeyFields();
    bool result = false;
    for (int i = 0; i < keys->Count(); ++i) {
        const TField* field = dataSet->FindField(keys->Strings(i));
        if (!field)
            continue;
        const bool isLast = i == keys->Count() - 1;
        // With EMPRESA hidden and CODIGO visible, CODIGO is taken; with both hidden, CODIGO is
        // still taken as the last name, and keyVisible becomes false.
        if (!field->Visible() && !(isLast && keyField.isEmpty()))
            continue;
        // A second qualifying key makes the answer false, yet keyField still holds the first one,
        // so callers must go by the result and not by the filled parameters.
        if (!keyField.isEmpty())
            return false;
        keyField = field->FieldName();
        keyVisible = field->Visible();
        result = true;
    }
    return result;
}
