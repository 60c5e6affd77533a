// What one open sends to the server, and that the field definitions follow the metadata and
// the statement text.

#include "fbaccess/IBCatalogueCache.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/IBSQLMonitor.h"
#include "tests/ibdataset/ibdtest.h"

namespace {

// The prepares and transaction starts the monitor hook reports while it lives.
class Counts {
public:
    explicit Counts(TIBDatabase& db) {
        db.SetTraceFlags(AllTraceFlags);
        GetMonitorHook()->SetWriter([this](TTraceFlag flag, const QString& text) {
            if (flag == tfQPrepare)
                prepared << text.left(text.indexOf(QStringLiteral(": [Prepare]")))
                                .section(QStringLiteral("\r\n"), -1);
            else if (flag == tfTransact && text.endsWith(QStringLiteral("[Start transaction]")))
                ++started;
        });
        GetMonitorHook()->SetEnabled(true);
    }
    ~Counts() {
        GetMonitorHook()->SetEnabled(false);
        GetMonitorHook()->SetWriter({});
    }
    Counts(const Counts&) = delete;
    Counts& operator=(const Counts&) = delete;

    QStringList prepared; // the names of the preparing objects
    int started = 0;
};

using OpenPath = IbdTest;

TEST_F(OpenPath, AnOpenPreparesItsSelectOnceAndStartsNoTransaction) {
    const char* const selects[] = {
        "select N.ID, N.NAME, D.TWICE from IBD_NAMES N join IBD_DEFAULTS D on D.ID = N.ID",
        "select 1 as ONE, current_date as TODAY from RDB$DATABASE", // no relations
    };
    tr->StartTransaction();
    for (const char* select : selects) {
        SCOPED_TRACE(select);
        for (const char* cache : {"cold", "warm"}) {
            SCOPED_TRACE(cache);
            auto ds = Query(QLatin1String(select));
            ds->setObjectName(QStringLiteral("DS"));
            // Statements an open does not run are not prepared by it.
            ds->QModify()->SQL()->SetText(QStringLiteral("update IBD_NAMES set NAME = :NAME"));
            ds->QInsert()->SQL()->SetText(
                QStringLiteral("insert into IBD_NAMES (ID) values (:ID)"));
            const int reads = db->Catalogue().Reads();
            Counts counts(*db);
            ds->Open();
            EXPECT_EQ(counts.prepared.count(QStringLiteral("DS")), 1);
            EXPECT_EQ(counts.started, 0);
            // Both relations of the join in one catalogue read, and none once known.
            const bool relations = select == selects[0] && qstrcmp(cache, "cold") == 0;
            EXPECT_EQ(db->Catalogue().Reads() - reads, relations ? 1 : 0);
            if (qstrcmp(cache, "warm") == 0) {
                EXPECT_EQ(counts.prepared.size(), 1);
            }
            EXPECT_TRUE(ds->FieldDefs().Count() >= 2);
        }
    }
    tr->Commit();
}

// A column added and committed through the connection, on a transaction of its own.
void AddColumn(TIBDatabase& db, const QString& column) {
    TIBTransaction ddl;
    ddl.SetDefaultDatabase(&db);
    ddl.StartTransaction();
    TIBSQL alter;
    alter.SetDatabase(&db);
    alter.SetTransaction(&ddl);
    alter.SQL()->SetText(
        QStringLiteral("alter table IBD_NAMES add %1 integer default 7 not null").arg(column));
    alter.ExecQuery();
    ddl.Commit();
}

TEST_F(OpenPath, FieldDefinitionsFollowTheMetadataAndTheStatementText) {
    // The dataset prepared before the change and reopened after it: on a read-committed
    // transaction that stays open (its statement handles kept), and on a snapshot ended and
    // started again (they were dropped; a snapshot older than the change does not show it).
    const struct {
        bool readCommitted;
        const char* column;
    } cases[] = {{true, "EXTRA_RC"}, {false, "EXTRA_SNAPSHOT"}};
    int columns = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        TIBTransaction own;
        own.SetDefaultDatabase(db.get());
        if (c.readCommitted)
            own.Params()->SetText(QStringLiteral("read_committed\nrec_version\nnowait"));
        own.StartTransaction();
        auto ds = Query(QStringLiteral("select * from IBD_NAMES"));
        ds->SetTransaction(&own);
        ds->Open();
        ASSERT_EQ(ds->FieldDefs().Count(), columns);
        ds->Close();

        AddColumn(*db, QLatin1String(c.column));
        if (!c.readCommitted) {
            own.Commit();
            own.StartTransaction();
        }
        ds->Open();
        ASSERT_EQ(ds->FieldDefs().Count(), ++columns);
        EXPECT_EQ(ds->FieldDefs()[columns - 1]->Name(), QLatin1String(c.column));
        EXPECT_EQ(ds->FieldByName(QLatin1String(c.column))->AsInteger(), 7);
        ds->Close();
        // Its default is known: a select of it alone needs no refresh after a post.
        auto alone = Query(QStringLiteral("select %1 from IBD_NAMES").arg(c.column));
        alone->SetTransaction(&own);
        alone->Open();
        EXPECT_FALSE(alone->NeedsRefresh());
        alone->Close();

        ds->SetSQL(QStringLiteral("select ID, NAME from IBD_NAMES"));
        ds->Open();
        EXPECT_EQ(ds->FieldDefs().Count(), 2);
        ds->Close();
        own.Commit();
    }
}

} // namespace
