#pragma once

#include "platform/forms/TColor.h"

#include <QChar>
#include <QString>

#include <functional>
#include <optional>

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
