/*
 * Shared rules by which data-aware controls treat their field and dataset: what may be typed,
 * which captions the dictionary supplies, when a filled value is protected, when a record is
 * posted and how the page keys move. The functions keep no state and read several settings as
 * published properties by name, so a dataset without such a property simply goes without that rule
 * in places. TEntryProtection alone remembers something, namely that the main window was asked
 * about the control and what it answered.
 */
#include "controls/vexdbedit/dbcontrolrules.h"

#include "base/properties.h"
#include "base/stringlist.h"
#include "base/vexutilsbase/texthelpers.h"
#include "controls/VexorUtilsWin/queries.h"
#include "controls/vexmessages.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/datasetlookups.h"
#include "data/vexdbutils/keyviolation.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBCustomDataSet.h"
#include "platform/dataset/DBError.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TFieldDataLink.h"
#include "platform/dataset/TFields.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/controlfacts.h"

#include <QApplication>
#include <QEvent>

// True when the limit equals the size of a string field: 30 against a size of 30 is, 20 is not,
// and 0 (no limit) never is. The field is looked up by name in the dataset.
bool LimitIsFieldSize(const TFieldDataLink& link, int maxLength) {
    const TDataSet* dataSet = link.DataSet();
    if (maxLength <= 0 || !dataSet)
        return false;
    const TField* field = dataSet->FindField(link.FieldName());
    return field && (field->DataType() == ftString || field->DataType() == ftWideString) &&
           field->Size() == maxLength;
}

bool FieldEditable(const TField* field) {
    return field && !field->IsCalcOrLookup() && !qobject_cast<const TAutoIncField*>(field);
}

// A field that takes "." keeps it; the comma is only a fallback. A null character means the key is
// to be dropped.
QChar AcceptedChar(const TField* field, QChar c) {
    if (field->IsValidChar(c))
        return c;
    if (c == QLatin1Char('.') && field->IsValidChar(QLatin1Char(',')))
        return QLatin1Char(',');
    return QChar();
}

// Null when the link is inactive or unnamed, or when the dataset has no such dictionary or entry,
// so callers must check.
TCampo* DictionaryEntry(const TFieldDataLink& link) {
    if (!link.Active() || link.FieldName().isEmpty())
        return nullptr;
    const auto* dataSet = qobject_cast<const TIBCustomDataSet*>(link.DataSet());
    const auto* dictionary = dataSet ? qobject_cast<TDicInterno*>(dataSet->DicInterno()) : nullptr;
    return dictionary ? dictionary->FindCampo(link.FieldName()) : nullptr;
}

void ClearDictionaryCaptions(TStringList& captions) {
    captions.WithinUpdate([&] {
        for (int i = 0; i < captions.Count(); ++i) {
            const QString name = captions.Names(i);
            // Only the value goes and the line stays, so the indexes of the loop hold: "DESC3=old"
            // becomes "DESC3=", while "DESCX=old" is left alone.
            if (name.startsWith(QLatin1String("DESC")) && IsInteger(name.mid(4)))
                captions.SetStrings(i, name + QLatin1Char('='));
        }
    });
}

void FillDictionaryCaptions(TStringList& captions, const TFieldDataLink& link) {
    const TCampo* entry = DictionaryEntry(link);
    if (!entry)
        return;
    TStringList lines;
    lines.SetText(entry->Descripcion);
    captions.WithinUpdate([&] {
        for (int i = 0; i < lines.Count(); ++i) {
            const QString line = lines.Strings(i);
            // The lines "Name", "UNIT=kg" and "Note" give DESC1=Name, UNIT=kg and DESC3=Note: the
            // number is that of the line, so 2 is skipped. A line starting with "=" or with a
            // space before the "=" counts as plain text.
            const int equals = line.indexOf(QLatin1Char('='));
            const QString key = equals > 0 ? line.left(equals) : QString();
            if (!key.isEmpty() && !key.contains(QLatin1Char(' ')))
                captions.SetValues(key, line.mid(equals + 1));
            else
                captions.SetValues(QStringLiteral("DESC") + QString::number(i + 1), line);
        }
    });
}

// No value means the dataset does not know this protection; false means it does, but this field is
// not protected now.
std::optional<bool> ProtectNonNull(TDataSet* dataSet, TField* field, bool controlReadOnly) {
    if (!dataSet || !IsPublishedProp(dataSet, QStringLiteral("PProtegerNoNulo")))
        return std::nullopt;
    return GetBoolProp(dataSet, QStringLiteral("PProtegerNoNulo")) && field && !field->IsNull() &&
           !controlReadOnly && !IsPrimaryKeyField(field);
}

namespace {

// The owner form's active control shows this dataset: the user stays on its record.
bool ActiveControlShowsDataSet(const QWidget* control, const TDataSet* dataSet) {
    const TForm* form = GetOwnerForm(control);
    const QWidget* active = form ? form->ActiveControl() : nullptr;
    if (!active || !IsPublishedProp(active, QStringLiteral("DataSource")))
        return false;
    const auto* source =
        qobject_cast<TDataSource*>(GetObjectProp(active, QStringLiteral("DataSource")));
    return source && source->DataSet() == dataSet;
}

} // namespace

void TEntryProtection::NotePolish(QWidget* control, const QEvent* event) {
    if (event->type() != QEvent::Polish || created)
        return;
    // Set before the question is sent, so a second polish event cannot ask again. Only a negative
    // answer makes the control read-only.
    created = true;
    Guard(control, [&] {
        const std::optional<int> answer = SendControlCreado(control);
        if (answer && *answer < 0)
            readOnlyByMainWindow = true;
    });
}

bool InEditState(const TDataSet* dataSet) {
    return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

void PostFieldIfNeeded(TFieldDataLink& link, const QWidget* control, bool askField) {
    TField* field = link.Field();
    // With askField the dataset comes from the link and only while it is active; otherwise it
    // comes from the field.
    TDataSet* dataSet = askField ? (link.Active() ? link.DataSet() : nullptr)
                                 : (field ? field->DataSet() : nullptr);
    if (!InEditState(dataSet))
        return;
    if (askField && field && GetBoolProp(field, QStringLiteral("DelayPost")))
        return;
    try {
        // Moving between two controls of the same dataset keeps the record open; moving to a
        // control of another dataset posts it.
        if (GetBoolProp(dataSet, QStringLiteral("DelayPost")) &&
            ActiveControlShowsDataSet(control, dataSet))
            return;
        // Set before Post, so code that runs during the post can read the field's name.
        if (IsPublishedProp(dataSet, QStringLiteral("CampoCausante")))
            SetPropValue(dataSet, QStringLiteral("CampoCausante"),
                         field ? field->FieldName() : QString());
        dataSet->Post();
    } catch (const Exception& error) {
        const QString message =
            field ? KeyViolationMessage(error, field->FieldName(), field->AsString()) : QString();
        // Without a key violation message the first exception goes on unchanged.
        if (message.isEmpty())
            throw;
        RaiseAgainWithMessage(error, message);
    }
}

namespace {

void StepPage(TPageControl* pages, bool next) {
    const int step = next ? 1 : -1;
    // Hidden tabs are skipped and there is no wrap-around: with page 1 hidden, next goes from 0 to
    // 2, and from the last page nowhere.
    for (int i = pages->ActivePageIndex() + step; i >= 0 && i < pages->PageCount(); i += step)
        if (pages->Pages(i)->TabVisible()) {
            pages->SetActivePageIndex(i);
            return;
        }
}

} // namespace

void RecordNavigationKey(QWidget* control, TDataSet* dataSet, bool next, bool ctrl,
                         const std::function<void()>& selectAll) {
    if (ctrl) {
        QWidget* page = ParentControl(control);
        // The control must lie directly on a page, as only its parent's parent is tried as the
        // page control.
        if (auto* pages = qobject_cast<TPageControl*>(page ? ParentControl(page) : nullptr))
            StepPage(pages, next);
        return;
    }
    const QString event = next ? QStringLiteral("OnSiguiente") : QStringLiteral("OnAnterior");
    // An assigned handler replaces the whole step, including the selection and the focus below.
    if (dataSet && IsEventAssigned(dataSet, event)) {
        GetEventProp<TNotifyEvent>(dataSet, event)(dataSet);
        return;
    }
    if (dataSet) {
        if (next)
            dataSet->Next();
        else
            dataSet->Prior();
    }
    selectAll();
    control->setFocus(Qt::OtherFocusReason);
}

void SetBaseColor(QWidget* widget, TColor color) {
    // The standard palette, not the widget's present one, supplies the fallback, so an invalid
    // colour really undoes an earlier one.
    const QPalette standard = QApplication::palette(widget);
    const QColor c = ColorToQColor(color, standard);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, c.isValid() ? c : standard.color(QPalette::Base));
    widget->setPalette(palette);
}
