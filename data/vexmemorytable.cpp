#include "data/vexmemorytable.h"

TVexMemoryTable::TVexMemoryTable(QObject* owner) : TRxMemoryData(owner) {}

TVexMemoryTable::~TVexMemoryTable() = default;

void TVexMemoryTable::SetDicInterno(TDicInterno* dictionary) {
    if (dictionary == dicInterno_.get())
        return;
    dicInterno_.reset(dictionary);
}
