// Data links: field links writing pending input, row access for grids, master links and
// circular link detection.

#include "Probe.h"

#include "platform/dataset/TFieldDataLink.h"
#include "platform/dataset/TMasterDataLink.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A control's view of one field: what it shows and what the user typed.
struct EditControl {
    explicit EditControl(TDataSource* source, const QString& field) {
        link.SetDataSource(source);
        link.SetFieldName(field);
        link.OnDataChange = [this](QObject*) {
            shown = link.Field() ? link.Field()->DisplayText() : QString();
            ++dataChanges;
        };
        link.OnUpdateData = [this](QObject*) { link.Field()->SetText(typed); };
    }
    void Type(const QString& text) {
        ASSERT_TRUE(link.Edit());
        typed = text;
        link.Modified();
    }

    TFieldDataLink link;
    QString shown;
    QString typed;
    int dataChanges = 0;
};

TEST(FieldDataLink, ModifiedLinkIsWrittenBeforeTheCursorMoves) {
    ProbeTable t(3);
    TDataSource source;
    source.SetDataSet(&t);
    EditControl edit(&source, QStringLiteral("NAME"));
    t.Open();
    EXPECT_EQ(edit.shown, QStringLiteral("n1"));
    edit.Type(QStringLiteral("nuevo"));
    EXPECT_EQ(t.State(), dsEdit);
    t.Next();
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(edit.shown, QStringLiteral("n2"));
    t.Prior();
    EXPECT_EQ(edit.shown, QStringLiteral("nuevo"));
}

TEST(FieldDataLink, ModifiedLinkIsWrittenBeforePost) {
    ProbeTable t(1);
    TDataSource source;
    source.SetDataSet(&t);
    EditControl edit(&source, QStringLiteral("AMOUNT"));
    t.Open();
    edit.Type(QStringLiteral("12,5"));
    t.Post();
    EXPECT_EQ(t.FieldByName(QStringLiteral("AMOUNT"))->AsFloat(), 12.5);
    EXPECT_FALSE(edit.link.IsModified());
}

TEST(FieldDataLink, ReadOnlyFieldNeverEdits) {
    ProbeTable t(1);
    TDataSource source;
    source.SetDataSet(&t);
    EditControl edit(&source, QStringLiteral("NAME"));
    t.Open();
    t.FieldByName(QStringLiteral("NAME"))->SetReadOnly(true);
    EXPECT_FALSE(edit.link.Edit());
    EXPECT_EQ(t.State(), dsBrowse);
    t.Edit(); // editing through another control does not make this link edit
    EXPECT_FALSE(edit.link.Editing());
}

// A field released while a record is already being inserted (a key editable only on new
// records) is typed into; one fixed during an edit stops taking input.
TEST(FieldDataLink, FollowsItsFieldsReadOnlyDuringAnEdit) {
    ProbeTable t(1);
    TDataSource source;
    source.SetDataSet(&t);
    EditControl edit(&source, QStringLiteral("NAME"));
    t.Open();
    TField* name = t.FieldByName(QStringLiteral("NAME"));
    name->SetReadOnly(true);
    t.Append();
    EXPECT_FALSE(edit.link.Editing());
    name->SetReadOnly(false);
    EXPECT_TRUE(edit.link.Editing());
    edit.Type(QStringLiteral("nuevo"));
    t.Post();
    EXPECT_EQ(name->AsString(), QStringLiteral("nuevo"));

    t.Edit();
    EXPECT_TRUE(edit.link.Editing());
    name->SetReadOnly(true);
    EXPECT_FALSE(edit.link.Editing());
    EXPECT_FALSE(edit.link.Edit());
}

TEST(FieldDataLink, FindsItsFieldAgainAfterAReopen) {
    ProbeTable t(2);
    TDataSource source;
    source.SetDataSet(&t);
    EditControl edit(&source, QStringLiteral("ID"));
    t.Open();
    TField* first = edit.link.Field();
    ASSERT_TRUE(first);
    t.DisableControls();
    t.Close();
    t.Open();
    t.Next();
    t.EnableControls();
    EXPECT_EQ(edit.link.Field(), t.FieldByName(QStringLiteral("ID")));
    EXPECT_EQ(edit.shown, QStringLiteral("2"));
    t.Close();
    EXPECT_EQ(edit.link.Field(), nullptr);
    EXPECT_EQ(edit.shown, QString());
}

// --- rows for grids ---

TEST(RowAccess, ReadsRowNOf100000WithoutProducingOtherRecords) {
    Log events;
    LinkedTable rows(100000);
    ProbeTable& t = rows.table;
    TDataLink& link = rows.link;
    t.SetRecNo(10);
    LogEvents(&t, &events);
    t.ResetCounts();

    EXPECT_EQ(link.RowCount(), 100000);
    EXPECT_TRUE(link.AllRowsFetched());
    EXPECT_EQ(link.CurrentRow(), 9);
    {
        TRowScope row(link, 73456);
        ASSERT_TRUE(row.Valid());
        EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 73457);
        EXPECT_EQ(t.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("n73457"));
        EXPECT_THROW(t.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x")),
                     EDatabaseError);
    }
    EXPECT_EQ(t.getRowCalls, 1);
    EXPECT_EQ(t.getRecordCalls, 0);
    EXPECT_EQ(t.RecNo(), 10);
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 10);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(TRowScope(link, 100000).Valid());
}

TEST(RowAccess, TheCursorRowShowsTheEditInProgress) {
    LinkedTable rows(5);
    ProbeTable& t = rows.table;
    TDataLink& link = rows.link;
    t.SetRecNo(3);
    t.Edit();
    t.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("edited"));
    t.ResetCounts();
    {
        TRowScope row(link, 2);
        EXPECT_EQ(t.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("edited"));
    }
    {
        TRowScope outer(link, 0);
        TRowScope inner(link, 4); // nested scopes read their own rows
        EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 5);
    }
    EXPECT_EQ(t.getRowCalls, 2);
    EXPECT_EQ(t.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("edited"));
    t.Post();
    EXPECT_EQ(t.RecNo(), 3);
}

// While inserting, the rows are the stored ones: the grid shows the new record at
// CurrentRow (read outside any scope) and the stored rows from there on one line lower.
TEST(RowAccess, AGridPaintsARecordBeingInserted) {
    LinkedTable rows(3);
    ProbeTable& t = rows.table;
    TDataLink& link = rows.link;
    t.SetRecNo(2);
    t.Insert();
    t.FieldByName(QStringLiteral("ID"))->SetAsInteger(15);
    ASSERT_EQ(link.RowCount(), 3);
    const int inserting = link.CurrentRow();
    ASSERT_EQ(inserting, 1);
    QList<int> painted;
    for (int line = 0; line <= link.RowCount(); ++line) {
        if (line == inserting) {
            painted.append(t.FieldByName(QStringLiteral("ID"))->AsInteger());
            continue;
        }
        TRowScope row(link, line < inserting ? line : line - 1);
        ASSERT_TRUE(row.Valid());
        painted.append(t.FieldByName(QStringLiteral("ID"))->AsInteger());
    }
    EXPECT_EQ(painted, (QList<int>{1, 15, 2, 3}));
    EXPECT_EQ(t.State(), dsInsert);
    t.Post();
    EXPECT_EQ(link.CurrentRow(), 1);
    EXPECT_EQ(link.RowCount(), 4);
}

TEST(RowAccess, CalculatedFieldsAreComputedForTheRowRead) {
    ProbeTable t(4);
    auto* twice = AddCalculatedField<TFloatField>(t, QStringLiteral("TWICE"));
    t.OnCalcFields = [](TDataSet* ds) {
        ds->FieldByName(QStringLiteral("TWICE"))
            ->SetAsFloat(ds->FieldByName(QStringLiteral("AMOUNT"))->AsFloat() * 2);
    };
    t.Open();
    EXPECT_EQ(twice->AsFloat(), 20.0);
    {
        TRowScope row(&t, 2);
        EXPECT_EQ(twice->AsFloat(), 60.0);
    }
    EXPECT_EQ(twice->AsFloat(), 20.0);
    EXPECT_TRUE(t.Locate(QStringLiteral("TWICE"), 80.0));
    EXPECT_EQ(t.RecNo(), 4);
}

// A dataset class without random access still answers rows correctly (by walking its
// cursor), and the engine puts its cursor back before the next move.
TEST(RowAccess, DefaultRowReadingKeepsTheCursorRight) {
    class SequentialTable : public ProbeTable {
    public:
        using ProbeTable::ProbeTable;

    protected:
        bool GetRow(int row, TRecordBuffer buffer) override {
            return TDataSet::GetRow(row, buffer);
        }
    };
    SequentialTable t(6);
    t.Open();
    t.SetRecNo(2);
    {
        TRowScope row(&t, 4);
        EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 5);
    }
    t.Next();
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
}

// --- master and detail ---

TEST(MasterDataLink, FollowsTheMasterRecordAndItsFields) {
    ProbeTable master(3);
    TDataSource source;
    source.SetDataSet(&master);
    ProbeTable detail(2);
    detail.Open();
    TMasterDataLink link(&detail);
    link.SetFieldNames(QStringLiteral("ID"));
    Log log;
    link.OnMasterChange = [&](QObject* sender) {
        EXPECT_EQ(sender, &detail);
        log.push_back("change");
    };
    link.OnMasterDisable = [&](QObject*) { log.push_back("disable"); };
    link.SetDataSource(&source);
    master.Open();
    master.Next();
    master.Edit();
    master.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
    master.FieldByName(QStringLiteral("ID"))->SetAsInteger(20);
    master.Cancel();
    master.Close();
    // Open, scroll, edit (a record change without a field), ID written, cancel; NAME is
    // not a master field.
    EXPECT_EQ(log, (Log{"change", "change", "change", "change", "change", "disable"}));
    EXPECT_TRUE(link.Fields().empty());
}

TEST(MasterDataLink, DetailEditIsSettledBeforeTheMasterMoves) {
    ProbeTable master(3);
    TDataSource source;
    source.SetDataSet(&master);
    ProbeTable detail(2);
    TMasterDataLink link(&detail);
    link.SetDataSource(&source);
    master.Open();
    detail.Open();
    detail.Edit();
    detail.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("kept"));
    master.Next();
    EXPECT_EQ(detail.State(), dsBrowse);
    EXPECT_EQ(detail.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("kept"));
}

class DetailTable : public ProbeTable {
public:
    TDataSource* master = nullptr;
    TDataSource* GetDataSource() const override { return master; }
};

TEST(DataSource, RefusesCircularLinks) {
    // a <- sa <- b <- sb <- c: b takes its master records from sa, c from sb.
    DetailTable a, b, c;
    TDataSource sa, sb, other;
    sa.SetDataSet(&a);
    b.master = &sa;
    sb.SetDataSet(&b);
    c.master = &sb;
    try {
        sa.SetDataSet(&c);
        FAIL() << "a circle";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), SCircularDataLink());
    }
    EXPECT_EQ(sa.DataSet(), &a);
    EXPECT_TRUE(a.IsLinkedTo(&sb));  // a must not take sb as its master
    EXPECT_FALSE(c.IsLinkedTo(&sa)); // c may
    other.SetDataSet(&c);
    EXPECT_NO_THROW(sa.SetDataSet(&a));
}

TEST(DataSource, AutoEditAndDisabledSources) {
    ProbeTable t(1);
    TDataSource source;
    source.SetDataSet(&t);
    TDataLink link;
    link.SetDataSource(&source);
    t.Open();
    source.SetAutoEdit(false);
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(t.State(), dsBrowse);
    source.SetAutoEdit(true);
    EXPECT_TRUE(link.Edit());
    t.Cancel();
    source.SetEnabled(false);
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(link.RowCount(), 0);
    source.SetEnabled(true);
    EXPECT_TRUE(link.Active());
}

TEST(DataSource, DestroyingTheDatasetDetachesSourcesAndLinks) {
    TDataSource source;
    TDataLink link;
    link.SetDataSource(&source);
    {
        ProbeTable t(1);
        source.SetDataSet(&t);
        t.Open();
        EXPECT_TRUE(link.Active());
    }
    EXPECT_EQ(source.DataSet(), nullptr);
    EXPECT_FALSE(link.Active());
}

// A window that closes while the dataset notifies: a link's handler destroys another link
// and a data source that are still waiting for the same notification.
TEST(DataSource, LinksAndSourcesDestroyedDuringANotificationAreSkipped) {
    class ClosingLink : public TDataLink {
    public:
        std::function<void()> onChange;

    protected:
        void DataSetChanged() override {
            if (onChange)
                onChange();
        }
    };
    Log log;
    ProbeTable t(3);
    TDataSource first;
    auto second = std::make_unique<TDataSource>();
    first.SetDataSet(&t);
    second->SetDataSet(&t);
    ClosingLink closer;
    auto victim = std::make_unique<RecordingLink>(&log);
    auto other = std::make_unique<RecordingLink>(&log);
    closer.SetDataSource(&first);
    victim->SetDataSource(&first);
    other->SetDataSource(second.get());
    t.Open();
    log.clear();
    closer.onChange = [&] {
        victim.reset();
        other.reset();
        second.reset();
    };
    t.Last();
    // Both heard the request before the move; neither hears the change after it.
    EXPECT_EQ(log, (Log{"CheckBrowseMode", "CheckBrowseMode"}));
    EXPECT_EQ(first.DataLinkCount(), 1);
    t.First(); // the survivors go on working
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
}

} // namespace
