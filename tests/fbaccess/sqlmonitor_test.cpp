/*
 * Checks which events reach the writer of the SQL monitor hook and with what text. The fixture's
 * writer collects flags and texts, and the tests switch the hook on and vary the trace flags of
 * the hook and of the database, which both have to let an event through. The hook outlives a test,
 * so its settings are put back at the end.
 */
#include "fbaccess/IBSQLMonitor.h"
#include "tests/fbaccess/fbtest.h"

namespace {

class SQLMonitor : public FbTest {
protected:
    // Runs before flags and texts are destroyed. The writer holds this, so leaving it installed
    // would let a later event write into a dead fixture.
    ~SQLMonitor() override {
        GetMonitorHook()->SetEnabled(false);
        GetMonitorHook()->SetTraceFlags(AllTraceFlags);
        GetMonitorHook()->SetWriter({});
    }
    void Watch() {
        GetMonitorHook()->SetWriter([this](TTraceFlag flag, const QString& text) {
            flags << flag;
            // The head names the program; keep what follows it.
            texts << text.section("\r\n", 2);
        });
    }
    QList<TTraceFlag> flags;
    QStringList texts;
};

TEST_F(SQLMonitor, IsDisabledSoNothingIsSent) {
    Watch();
    EXPECT_FALSE(GetMonitorHook()->Enabled());
    auto db = MakeDatabase(testDb.Path());
    // With the database's flags all set, only the disabled hook can account for the silence.
    db->SetTraceFlags(AllTraceFlags);
    db->Open();
    db->Close();
    GetMonitorHook()->SendText("x");
    EXPECT_TRUE(texts.isEmpty());
}

TEST_F(SQLMonitor, WhenEnabledTheConnectionAndTransactionReportWhereTheyShould) {
    Watch();
    GetMonitorHook()->SetEnabled(true);
    auto db = MakeDatabase(testDb.Path());
    db->SetTraceFlags(TraceFlagBit(tfConnect) | TraceFlagBit(tfTransact));
    TIBTransaction tr;
    tr.setObjectName("TR");
    tr.SetDefaultDatabase(db.get());
    db->Open();
    tr.StartTransaction();
    tr.CommitRetaining();
    tr.RollbackRetaining();
    tr.Commit();
    tr.StartTransaction();
    tr.Rollback();
    db->Close();
    const QString name = testDb.Path();
    // Connection events are headed by the database path, transaction events by the object name.
    // The order matters, and the retaining forms report texts of their own.
    EXPECT_EQ(texts,
              QStringList({name + ": [Connect]", "TR: [Start transaction]",
                           "TR: [Commit retaining (Soft commit)]",
                           "TR: [Rollback retaining (Soft rollback)]", "TR: [Commit (Hard commit)]",
                           "TR: [Start transaction]", "TR: [Rollback]", name + ": [Disconnect]"}));
    EXPECT_EQ(flags.first(), tfConnect);
    EXPECT_EQ(flags[1], tfTransact);
}

TEST_F(SQLMonitor, FlagsOfTheHookAndOfTheDatabaseBothFilter) {
    Watch();
    GetMonitorHook()->SetEnabled(true);
    auto db = MakeDatabase(testDb.Path());
    db->SetTraceFlags(TraceFlagBit(tfTransact)); // no tfConnect
    db->Open();
    EXPECT_TRUE(texts.isEmpty());
    // The roles are swapped: now the database allows everything and the hook only connections. The
    // database is already open, so the transaction and the prepare notice have no way through.
    GetMonitorHook()->SetTraceFlags(TraceFlagBit(tfConnect));
    db->SetTraceFlags(AllTraceFlags);
    TIBTransaction tr;
    tr.SetDefaultDatabase(db.get());
    tr.StartTransaction();
    tr.Commit();
    EXPECT_TRUE(texts.isEmpty());
    GetMonitorHook()->NotifyPrepare(db.get(), "Q", "SELECT 1", "PLAN");
    EXPECT_TRUE(texts.isEmpty());
    GetMonitorHook()->SetTraceFlags(AllTraceFlags);
    GetMonitorHook()->NotifyExecute(db.get(), "Q", "SELECT ?", {"A = <NULL>"});
    GetMonitorHook()->NotifyFetch(db.get(), "Q", "SELECT ?", true);
    GetMonitorHook()->NotifyServiceAttach("SVC", 0);
    // Of the three notices only two leave a text; the service attach given 0 adds none.
    EXPECT_EQ(texts, QStringList({"Q: [Execute] SELECT ?\r\n  A = <NULL>",
                                  "Q: [Fetch] SELECT ?\r\n  SEOFReached"}));
}

} // namespace
