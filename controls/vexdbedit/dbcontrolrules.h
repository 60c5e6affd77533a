#pragma once

#include "platform/forms/TColor.h"

#include <QChar>
#include <QString>

#include <functional>
#include <optional>

class QEvent;
class QWidget;
class TCampo;
class TDataSet;
class TField;
class TFieldDataLink;
class TStringList;

// Rules the data-aware edit, memo and check box share.

// A field typing may change: it exists and is not calculated, auto-increment or look-up.
bool FieldEditable(const TField* field);
// The character that goes into an editable field for c: c when the field accepts it, ","
// for "." when the field accepts ","; a null QChar when it is dropped.
QChar AcceptedChar(const TField* field, QChar c);

// Whether a control's length limit only repeats the size of the text field the link names
// (the link's dataset need not be open): the control then drops it, and the field's own
// size applies.
bool LimitIsFieldSize(const TFieldDataLink& link, int maxLength);

// The dictionary entry of the link's field: an active link on a Firebird dataset with a
// data dictionary that has an entry for the field name; else null.
TCampo* DictionaryEntry(const TFieldDataLink& link);
// Empties the values of the "DESC<n>" lines (the lines stay).
void ClearDictionaryCaptions(TStringList& captions);
// One line per line of the entry's Descripcion: "key=text" under the key when the key has
// no blank, anything else under "DESC" + (line number from 1).
void FillDictionaryCaptions(TStringList& captions, const TFieldDataLink& link);

// The dataset's not-null protection for a control entering: nothing when the dataset does
// not publish "PProtegerNoNulo"; else whether the field is to become read-only (the
// property set, the field not null and outside the primary key, the control not read-only).
std::optional<bool> ProtectNonNull(TDataSet* dataSet, TField* field, bool controlReadOnly);

// A data-aware edit's or memo's read-only states from its creation and from entering to
// leaving.
struct TEntryProtection {
    bool created = false;              // polished once: the main window has been asked
    bool readOnlyByMainWindow = false; // its answer: read-only on every entry
    bool active = false;               // the not-null rule made it read-only on this entry

    // On the control's first Polish event, asks the main window (SendControlCreado); a
    // negative answer makes the control read-only on every entry.
    void NotePolish(QWidget* control, const QEvent* event);

    // Entering: the not-null rule (ProtectNonNull) may make the control read-only, shown in
    // clInactiveBorder, until Leave; the main window's read-only comes on top.
    template <class Control> void Enter(Control& control, TDataSet* dataSet, TField* field) {
        if (const std::optional<bool> protect =
                ProtectNonNull(dataSet, field, control.ReadOnly())) {
            active = *protect;
            if (active)
                control.SetReadOnly(true);
        }
        if (active)
            control.SetColor(clInactiveBorder);
        if (readOnlyByMainWindow)
            control.SetReadOnly(true);
    }
    // Leaving: a control the rule made read-only gets its colour (clWindow) and typing back.
    template <class Control> void Leave(Control& control) {
        if (!active)
            return;
        active = false;
        control.SetColor(clWindow);
        control.SetReadOnly(false);
    }
};

// The dataset is editing or inserting a record.
bool InEditState(const TDataSet* dataSet);

// Posts the record being edited unless the post is to wait (the field's own "DelayPost"
// when askField, or the dataset's "DelayPost" while the owner form's active control shows
// the same dataset). Sets the dataset's "CampoCausante" first. A duplicate key is raised
// again with the message that names the field and its value.
void PostFieldIfNeeded(TFieldDataLink& link, const QWidget* control, bool askField);

// PageUp/PageDown in a data-aware control: with Ctrl the previous or next page of the page
// control two levels up; else the dataset's "OnAnterior"/"OnSiguiente" when assigned; else
// the prior or next record, then selectAll and the focus.
void RecordNavigationKey(QWidget* control, TDataSet* dataSet, bool next, bool ctrl,
                         const std::function<void()>& selectAll);

// Paints the widget's text area (the palette's base) in a colour; clDefault gives back the
// application's.
void SetBaseColor(QWidget* widget, TColor color);
