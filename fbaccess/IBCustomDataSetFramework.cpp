// TIBCustomDataSet, the framework's additions: parameter values kept across a rebuilt
// select, the select's WHERE and ORDER BY additions, the previous row's value, a column's
// value as a variant, refreshing the rows another workstation changed, re-querying.

#include "base/trace.h"
#include "base/variants.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/vexsqlparser/parsedsql.h"

// --- parameter values ---

void TIBCustomDataSet::SaveParamValues() {
    if (!prepared_)
        return;
    paramValues_->Clear();
    TIBSQLDA* params = qSelect_->Params();
    for (int i = 0; i < params->Count(); ++i) {
        TIBSQLVAR* param = params->Vars(i);
        paramValues_->AddValor(param->Name(), param->IsNull() ? Null() : param->AsVariant());
    }
}

void TIBCustomDataSet::RestoreParamValues() {
    if (!prepared_)
        return;
    TIBSQLDA* params = qSelect_->Params();
    for (int i = 0; i < params->Count(); ++i) {
        TIBSQLVAR* param = params->Vars(i);
        const QVariant value = paramValues_->GetValorByName(param->Name());
        if (VarIsClear(value))
            param->Clear();
        else
            param->SetAsVariant(value);
    }
}

// --- WHERE and ORDER BY additions ---

bool TIBCustomDataSet::SetParsedSQLPart(int part, const QString& name, bool replace,
                                        const QString& text) {
    const bool wasActive = Active();
    const bool wasPrepared = prepared_;
    if (wasPrepared)
        SaveParamValues();
    Close();
    TVexParsedSQL* parsed = qSelect_->GetParsedSQL();
    QString previous;
    // A statement that cannot take the addition (not a SELECT) answers false.
    bool result = parsed->SetPartValue(part, name, text, replace, &previous);
    if (result) {
        try {
            Reprepare(wasPrepared);
        } catch (const std::exception& e) {
            Trace(tlWarning, QStringLiteral("TIBCustomDataSet.SetParsedSQLPart(") + objectName() +
                                 QStringLiteral("): ") + QString::fromUtf8(e.what()));
            parsed->SetPartValue(part, name, previous, false, nullptr);
            Reprepare(wasPrepared);
            result = false;
        }
    }
    if (wasActive)
        Open();
    return result;
}

// Drops the prepared select so that the next prepare sends the rebuilt text, and prepares
// again with the saved parameter values when it was prepared.
void TIBCustomDataSet::Reprepare(bool prepare) {
    SQLChanging();
    qSelect_->FreeHandle();
    if (!prepare)
        return;
    InternalPrepare();
    RestoreParamValues();
}

// --- the previous row ---

void TIBCustomDataSet::GetPreviousRecordValue(TField* field, QVariant& value) {
    value = QVariant();
    int index = -1;
    if (State() == dsInsert) {
        const bool appending =
            RecordHeader(Bytes(ActiveBuffer()))->bookmarkFlag == IBBookmarkFlag::EOF_;
        // An append begun on the first record gives nothing, as an insert there does.
        if (prevRecordIndex_ > 0 && prevRecordIndex_ < cache_.FetchedCount())
            index = appending ? prevRecordIndex_ : prevRecordIndex_ - 1;
    } else {
        index = RecNo() - 2;
    }
    if (index < 0)
        return;
    ScratchRecord scratch(this);
    for (; index >= 0; --index) {
        if (!cache_.IsVisible(index))
            continue;
        cache_.ReadRecord(index, scratch.Get());
        value = RecordFieldValue(field, scratch.Get());
        return;
    }
}

// --- a column's value ---

QVariant TIBCustomDataSet::RecordFieldValue(TField* field, const std::byte* record, int column) {
    if (field)
        column = ColumnOf(field);
    if (column < 1 || column > cache_.Layout().ColumnCount())
        return QVariant();
    if (!field)
        for (int i = 0; i < FieldCount() && !field; ++i)
            if (ColumnOf(Fields()[i]) == column)
                field = Fields()[i];
    return ColumnValue(column, record, field && field->DataType() == ftMemo);
}

// --- refresh key lists ---

bool TIBCustomDataSet::AddRefreshKeyList(const QString& text) {
    return refreshKeyLists_.Add(text);
}

bool TIBCustomDataSet::RefreshChangedRecords() {
    bool happened = false;
    bool disabled = false;
    const auto finish = [&] {
        refreshKeyLists_.Clear();
        if (disabled)
            EnableControls();
    };
    if (!cache_.IsOpen() || IsEmpty() || refreshKeyLists_.IsEmpty()) {
        finish();
        return false;
    }
    const bool canRefresh = CanRefresh();
    if (!canRefresh) {
        DisableControls();
        disabled = true;
    }
    const int current = HasActiveRecord() ? RecordHeader(Bytes(ActiveBuffer()))->recordNumber : -1;
    try {
        happened = canRefresh ? RefreshMatchingRecords() : (ReQuery(), true);
    } catch (...) {
        Resync();
        finish();
        throw;
    }
    if (happened) {
        // After a re-query the cursor returns to the same row number, fetching up to it.
        if (current >= 0)
            cache_.SetCurrentIndex(current);
        Resync();
    }
    finish();
    return happened;
}

bool TIBCustomDataSet::RefreshMatchingRecords() {
    refreshKeyLists_.Prepare([this](const QString& name) { return SelectColumnOf(name); });
    ScratchRecord scratch(this);
    bool happened = false;
    for (int index = 0; index < cache_.FetchedCount(); ++index) {
        if (!cache_.IsVisible(index))
            continue;
        cache_.ReadRecord(index, scratch.Get());
        const std::byte* record = scratch.Get();
        const bool match = refreshKeyLists_.Matches(
            [&](int column) { return RecordFieldValue(nullptr, record, column); });
        if (!match)
            continue;
        RefreshRecord(scratch.Get());
        happened = true;
    }
    return happened;
}

// Runs the select again from its start: the cache is emptied and refilled on demand.
void TIBCustomDataSet::ReQuery() {
    blobs_.Clear();
    cache_.Restart();
    qSelect_->Close();
    qSelect_->ExecQuery();
    First();
}
