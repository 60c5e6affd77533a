/*
 * Extends a memory dataset with dictionary-described fields, a text filter and line counters. The
 * filter handler passes each record to the evaluator together with the current lines, and the
 * evaluator is reset whenever the lines change or the table opens or closes. A counter is worked
 * out before the insert, kept in campoIncValor_, and written into the field once the new record
 * exists.
 */
#include "data/vexmemorytable.h"

#include "base/stringlist.h"
#include "data/vexdbutils/dicloader.h"
#include "data/vexibdataset/dictionary.h"
#include "data/vexibdataset/fields.h"
#include "data/vexibdataset/linecounter.h"

TVexMemoryTable::TVexMemoryTable(QObject* owner)
    : TRxMemoryData(owner), filtros_(std::make_unique<TStringList>()) {
    filtros_->OnChange = [this](QObject*) { evaluator_.Reset(); };
}

TVexMemoryTable::~TVexMemoryTable() {
    // Members are destroyed in reverse order of declaration, so the evaluator goes before the
    // list. Without its handler the list can no longer reach it.
    filtros_->OnChange = nullptr;
}

void TVexMemoryTable::SetFiltros(TStringList* lines) {
    if (lines)
        filtros_->Assign(*lines);
    else
        filtros_->Clear();
    evaluator_.Reset();
    // The memory dataset applies its filter only when the handler changes.
    if (Filtered())
        SetOnFilterRecord(FiltrosHandler());
}

void TVexMemoryTable::SetDicInterno(TDicInterno* dictionary) {
    // Resetting the unique_ptr to the pointer it already holds would delete the dictionary and
    // keep a dangling pointer.
    if (dictionary == dicInterno_.get())
        return;
    dicInterno_.reset(dictionary);
}

const QMetaObject* TVexMemoryTable::GetFieldClass(TFieldType type) const {
    if (type == ftFMTBcd)
        return &TIBBCDField::staticMetaObject;
    return VexFieldClass(type);
}

TFilterRecordEvent TVexMemoryTable::FiltrosHandler() {
    return
        [this](TDataSet* dataSet, bool& accept) { accept = evaluator_.Accept(dataSet, *filtros_); };
}

void TVexMemoryTable::SetFiltered(bool value) {
    if (!value) {
        TRxMemoryData::SetFiltered(false);
        SetOnFilterRecord({});
        return;
    }
    evaluator_.Reset();
    if (Filtered()) {
        SetOnFilterRecord(FiltrosHandler());
        return;
    }
    // The handler is in place before filtering is switched on, so the base class already has it
    // when it first filters.
    TDataSet::SetOnFilterRecord(FiltrosHandler());
    TRxMemoryData::SetFiltered(true);
}

void TVexMemoryTable::InternalOpen() {
    TRxMemoryData::InternalOpen();
    evaluator_.Reset();
    // Once read, the dictionary is kept across closes; SetDicLeido(false) makes a later open read
    // it again.
    if (!dicLeido_ && !tableName_.isEmpty() && ibTransaction_)
        ReadDictionary();
    AplicaDiccionario(this);
}

void TVexMemoryTable::ReadDictionary() {
    if (dicInterno_)
        dicInterno_->Reset();
    else
        SetDicInterno(new TDicInterno());
    LeeDicInt(this, dicInterno_.get(), false, nullptr);
    dicLeido_ = true;
}

void TVexMemoryTable::InternalClose() {
    evaluator_.Reset();
    TRxMemoryData::InternalClose();
}

qint64 TVexMemoryTable::PreviousCounter(TField* field) {
    const int row = GetCurrentRow();
    // Row 0 is the first record, and negative rows mean no current one; neither has a predecessor.
    if (row <= 0)
        return 0;
    TRecordBuffer buffer = AllocRecordBuffer();
    qint64 value = 0;
    try {
        if (GetRow(row - 1, buffer)) {
            const QVariant v = GetFieldData(field, buffer);
            value = VarIsClear(v) ? 0 : VarToInt64(v);
        }
    } catch (...) {
        // The buffer is freed on this path too, since reading the field may throw.
        FreeRecordBuffer(buffer);
        throw;
    }
    FreeRecordBuffer(buffer);
    return value;
}

void TVexMemoryTable::DoBeforeInsert() {
    TRxMemoryData::DoBeforeInsert();
    TField* field = campoInc_.isEmpty() ? nullptr : FindField(campoInc_);
    if (!field)
        return;
    // This must run before the insert, while the cursor is still on the neighbouring record. An
    // empty table or a null counter counts as 0, so an ordinary insert gets 10000; after 20000 it
    // gets 30000. Manual insertion asks for a midpoint with the previous record instead.
    const qint64 current = IsEmpty() || field->IsNull() ? 0 : field->AsLargeInt();
    campoIncValor_ = QString::number(
        insercionManual_ ? CounterMidpoint(current, PreviousCounter(field)) : current + 10000);
}

void TVexMemoryTable::DoOnNewRecord() {
    TField* field = campoInc_.isEmpty() ? nullptr : FindField(campoInc_);
    if (field && !campoIncValor_.isEmpty())
        field->SetAsLargeInt(campoIncValor_.toLongLong());
    // The base call comes last, so an OnNewRecord handler finds the counter filled in and may
    // replace it.
    TRxMemoryData::DoOnNewRecord();
}
