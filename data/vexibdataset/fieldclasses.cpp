/*
 * Maps a field data type to the meta-object of its field class, leaving unlisted types to
 * DefaultFieldClass.
 */
#include "data/vexibdataset/fields.h"
#include "platform/dataset/TDataSet.h"

const QMetaObject* VexFieldClass(TFieldType type) {
    switch (type) {
    case ftString:
        return &TVexIBStringField::staticMetaObject;
    case ftSmallint:
        return &TVexSmallIntField::staticMetaObject;
    case ftInteger:
        return &TVexIntegerField::staticMetaObject;
    case ftFloat:
        return &TVexFloatField::staticMetaObject;
    case ftDate:
        return &TVexDateField::staticMetaObject;
    case ftDateTime:
        return &TVexDateTimeField::staticMetaObject;
    case ftMemo:
    case ftOraClob:
        return &TVexIBMemoField::staticMetaObject;
    // This class and TBlobField below lack the TVexFieldExtras part, so AsignaCampo copies only
    // platform settings from them.
    case ftBCD:
        return &TIBBCDField::staticMetaObject;
    case ftFmtMemo:
        return &TBlobField::staticMetaObject;
    // Returns null without trying DefaultFieldClass, so callers must check the result before using
    // it.
    case ftFixedWideChar:
        return nullptr;
    default:
        return DefaultFieldClass(type);
    }
}
