#pragma once

// Test doubles shared by the dataset tests: a memory table that counts the records it
// produces and can be seeded when it opens, a log of dataset events, and a data link that
// writes every notification it receives into the same log.

#include "base/exception.h"
#include "platform/dataset/DBError.h"
#include "platform/dataset/TDataLink.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

using Log = std::vector<std::string>;

// ID integer, NAME string(20), AMOUNT float. Seeded rows (given at construction) appear
// at every open as (i, "n<i>", i * 10), i from 1.
class ProbeTable : public TRxMemoryData {
public:
    explicit ProbeTable(int seedRows = 0) : seedRows_(seedRows) {
        FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
        FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
    }

    int getRecordCalls = 0; // records produced by navigation
    int getRowCalls = 0;    // records produced by row reads
    void ResetCounts() { getRecordCalls = getRowCalls = 0; }

protected:
    TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override {
        ++getRecordCalls;
        return TRxMemoryData::GetRecord(buffer, mode, doCheck);
    }
    bool GetRow(int row, TRecordBuffer buffer) override {
        ++getRowCalls;
        return TRxMemoryData::GetRow(row, buffer);
    }
    void InternalOpen() override {
        TRxMemoryData::InternalOpen();
        TRecordBuffer buffer = AcquireBuffer();
        for (int i = 1; i <= seedRows_; ++i) {
            InternalInitRecord(buffer);
            SetFieldData(FieldByName(QStringLiteral("ID")), buffer, i);
            SetFieldData(FieldByName(QStringLiteral("NAME")), buffer, QStringLiteral("n%1").arg(i));
            SetFieldData(FieldByName(QStringLiteral("AMOUNT")), buffer, i * 10.0);
            InternalAddRecord(buffer, true);
        }
        ReleaseBuffer(buffer);
    }

private:
    int seedRows_;
};

// Gives a closed table persistent fields for its definitions and a calculated field of
// the class beside them.
template <class FieldClass> FieldClass* AddCalculatedField(TDataSet& table, const QString& name) {
    for (int i = 0; i < table.FieldDefs().Count(); ++i)
        table.FieldDefs()[i]->CreateField(&table);
    auto* field = new FieldClass(&table);
    field->SetFieldName(name);
    field->SetFieldKind(fkCalculated);
    field->SetDataSet(&table);
    return field;
}

// Writes the name of every dataset event into a log.
inline void LogEvents(TDataSet* ds, Log* log) {
    auto rec = [log](const char* name) { return [log, name](TDataSet*) { log->push_back(name); }; };
    ds->BeforeOpen = rec("BeforeOpen");
    ds->AfterOpen = rec("AfterOpen");
    ds->BeforeClose = rec("BeforeClose");
    ds->AfterClose = rec("AfterClose");
    ds->BeforeInsert = rec("BeforeInsert");
    ds->AfterInsert = rec("AfterInsert");
    ds->BeforeEdit = rec("BeforeEdit");
    ds->AfterEdit = rec("AfterEdit");
    ds->BeforePost = rec("BeforePost");
    ds->AfterPost = rec("AfterPost");
    ds->BeforeCancel = rec("BeforeCancel");
    ds->AfterCancel = rec("AfterCancel");
    ds->BeforeDelete = rec("BeforeDelete");
    ds->AfterDelete = rec("AfterDelete");
    ds->BeforeScroll = rec("BeforeScroll");
    ds->AfterScroll = rec("AfterScroll");
    ds->BeforeRefresh = rec("BeforeRefresh");
    ds->AfterRefresh = rec("AfterRefresh");
    ds->OnNewRecord = rec("OnNewRecord");
}

// Writes every notification into the log, e.g. "DataSetScrolled(1)", "RecordChanged(NAME)".
class RecordingLink : public TDataLink {
public:
    explicit RecordingLink(Log* log) : log_(log) {}

protected:
    void ActiveChanged() override { Add("ActiveChanged(" + std::to_string(Active()) + ")"); }
    void CheckBrowseMode() override { Add("CheckBrowseMode"); }
    void DataSetChanged() override { Add("DataSetChanged"); }
    void DataSetScrolled(int distance) override {
        Add("DataSetScrolled(" + std::to_string(distance) + ")");
    }
    void FocusControl(TField** field) override {
        Add("FocusControl(" + (*field)->FieldName().toStdString() + ")");
    }
    void EditingChanged() override { Add("EditingChanged(" + std::to_string(Editing()) + ")"); }
    void LayoutChanged() override { Add("LayoutChanged"); }
    void RecordChanged(TField* field) override {
        Add("RecordChanged(" + (field ? field->FieldName().toStdString() : std::string()) + ")");
    }
    void UpdateData() override { Add("UpdateData"); }

private:
    void Add(const std::string& s) { log_->push_back(s); }
    Log* log_;
};

// An open probe table with rows 1..n, its data source and a recording link, logging into
// one log that starts empty.
struct LinkedTable {
    explicit LinkedTable(int rows = 3) : table(rows), link(&log) {
        source.SetDataSet(&table);
        link.SetDataSource(&source);
        table.Open();
        LogEvents(&table, &log);
        log.clear();
    }
    int Id() { return table.FieldByName(QStringLiteral("ID"))->AsInteger(); }

    Log log;
    ProbeTable table;
    TDataSource source;
    RecordingLink link;
};
