/*
 * Gives field types their printable names and makes the dataset event types known to the property
 * system.
 */
#include "platform/dataset/DBTypes.h"

#include <array>

QString FieldTypeName(TFieldType type) {
    // Indexed by ordinal, so the names must stay in the order of TFieldType: ftLargeint is 25 and
    // names[25] is "ftLargeint". A type added after ftWideMemo needs a larger array as well as a
    // name.
    static const std::array<const char*, ftWideMemo + 1> names = {
        "ftUnknown",  "ftString",      "ftSmallint", "ftInteger",       "ftWord",
        "ftBoolean",  "ftFloat",       "ftCurrency", "ftBCD",           "ftDate",
        "ftTime",     "ftDateTime",    "ftBytes",    "ftVarBytes",      "ftAutoInc",
        "ftBlob",     "ftMemo",        "ftGraphic",  "ftFmtMemo",       "ftParadoxOle",
        "ftDBaseOle", "ftTypedBinary", "ftCursor",   "ftFixedChar",     "ftWideString",
        "ftLargeint", "ftADT",         "ftArray",    "ftReference",     "ftDataSet",
        "ftOraBlob",  "ftOraClob",     "ftVariant",  "ftInterface",     "ftIDispatch",
        "ftGuid",     "ftTimeStamp",   "ftFMTBcd",   "ftFixedWideChar", "ftWideMemo"};
    const int i = static_cast<int>(type);
    // A value outside the enumeration gives its number, so 40 becomes "40".
    if (i < 0 || i >= static_cast<int>(names.size()))
        return QString::number(i);
    return QString::fromLatin1(names[i]);
}

void RegisterDataSetEventTypes() {
    // The static's initialiser runs once, which makes repeated calls harmless.
    static const bool once = [] {
        RegisterEventType<TNotifyEvent>();
        RegisterEventType<TDataSetNotifyEvent>();
        RegisterEventType<TDataSetErrorEvent>();
        RegisterEventType<TFilterRecordEvent>();
        RegisterEventType<TFieldNotifyEvent>();
        RegisterEventType<TFieldGetTextEvent>();
        RegisterEventType<TFieldSetTextEvent>();
        RegisterEventType<TDataChangeEvent>();
        return true;
    }();
    (void)once;
}
