#pragma once

#include "base/properties.h"

#include <QByteArray>
#include <QFlags>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>

// The shared vocabulary of the dataset engine: states, field types, events and the
// record-buffer types. Names follow the component library the system was designed on,
// so the design documents map one to one onto the code.

class TDataSet;
class TField;
class Exception;

enum TDataSetState {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsSetKey,
    dsCalcFields,
    dsFilter,
    dsNewValue,
    dsOldValue,
    dsCurValue,
    dsBlockRead,
    dsInternalCalc,
    dsOpening
};

// The ordinal values are part of the contract: the framework stores and compares them
// (1 string, 2 small integer, ..., 25 large integer).
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo
};

// "ftString", "ftInteger", ...: the enumeration's own spelling, used in messages.
QString FieldTypeName(TFieldType type);

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Notifications a dataset sends to its data sources (and they to their data links).
enum TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    dePropertyChange,
    deFieldListChange,
    deFocusControl
};

// The record-buffer protocol.
using TRecordBuffer = void*;  // opaque to the engine; the dataset class allocates and reads it
using TBookmark = QByteArray; // empty: no bookmark

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum TUpdateKind { ukModify, ukInsert, ukDelete };
enum TDataAction { daFail, daAbort, daRetry };
enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

enum TFilterOption { foCaseInsensitive = 1, foNoPartialCompare = 2 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFilterOptions)

// Events. "Assigned" means the function is not empty.
using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TDataSetErrorEvent =
    std::function<void(TDataSet* DataSet, const Exception& E, TDataAction& Action)>;
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;
using TFieldNotifyEvent = std::function<void(TField* Sender)>;
using TFieldGetTextEvent = std::function<void(TField* Sender, QString& Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField* Sender, const QString& Text)>;
using TDataChangeEvent = std::function<void(QObject* Sender, TField* Field)>;

Q_DECLARE_METATYPE(TDataSetNotifyEvent)
Q_DECLARE_METATYPE(TDataSetErrorEvent)
Q_DECLARE_METATYPE(TFilterRecordEvent)
Q_DECLARE_METATYPE(TFieldNotifyEvent)
Q_DECLARE_METATYPE(TFieldGetTextEvent)
Q_DECLARE_METATYPE(TFieldSetTextEvent)
Q_DECLARE_METATYPE(TDataChangeEvent)
Q_DECLARE_METATYPE(TDataSetState)
Q_DECLARE_METATYPE(TFieldType)
Q_DECLARE_METATYPE(TFieldKind)
Q_DECLARE_METATYPE(TAlignment)

// Accessors of an event member, for its Q_PROPERTY (moc's MEMBER needs operator!=, which
// std::function lacks): const Type& GetName() const, void SetName(const Type&).
#define VEX_EVENT_ACCESSORS(Type, Name)                                                            \
    const Type& Get##Name() const {                                                                \
        return Name;                                                                               \
    }                                                                                              \
    void Set##Name(const Type& handler) {                                                          \
        Name = handler;                                                                            \
    }

// Registers the event types above for reading and setting them by name; idempotent.
void RegisterDataSetEventTypes();
