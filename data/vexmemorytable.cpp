#include "data/vexmemorytable.h"

#include "data/vexibdataset/fields.h"

TVexMemoryTable::TVexMemoryTable(QObject* owner) : TRxMemoryData(owner) {}

TVexMemoryTable::~TVexMemoryTable() = default;

void TVexMemoryTable::SetDicInterno(TDicInterno* dictionary) {
    if (dictionary == dicInterno_.get())
        return;
    dicInterno_.reset(dictionary);
}

const QMetaObject* TVexMemoryTable::GetFieldClass(TFieldType type) const {
    if (type == ftFMTBcd)
        return &TIBBCDField::staticMetaObject;
    return VexFieldClass(type);
}
