/*
 * Tests TIBDatabase, TIBTransaction and TIBBase against a real server: connecting, character sets,
 * dialects, roles, login, idle timers, error messages and the bindings between the three. FbTest
 * supplies the test database, and most cases build a connection with MakeDatabase, act on it and
 * check its state or the caught error. Where the traffic itself matters, CountedAttachments
 * replaces the attach and detach calls for one scope and keeps the last parameter block. The later
 * cases destroy the objects in different orders and check that nobody keeps a pointer to one that
 * is gone. The final case runs one of the others in a separate process.
 */
#include "base/trace.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBDatabase.h"
#include "tests/fbaccess/fbtest.h"
#include "tests/support/errors.h"
#include "tests/support/owncases.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cerrno>

namespace {

// Adds nothing to FbTest but the suite name, by which DatabaseProcess picks its case.
class Database : public FbTest {};

TEST_F(Database, ConnectsAndDisconnectsWithItsEvents) {
    auto db = MakeDatabase(testDb.Path());
    QStringList events;
    db->BeforeConnect = [&](QObject*) { events << "before connect"; };
    db->AfterConnect = [&](QObject*) { events << "after connect"; };
    db->BeforeDisconnect = [&](QObject*) { events << "before disconnect"; };
    db->AfterDisconnect = [&](QObject*) { events << "after disconnect"; };
    // A closed connection reports dialect 1. The database's own value, 3 here, holds only while it
    // is open, and Close brings back the 1.
    EXPECT_EQ(db->DBSQLDialect(), 1);
    db->Open();
    EXPECT_TRUE(db->Connected());
    EXPECT_EQ(db->DBSQLDialect(), 3);
    EXPECT_EQ(db->SQLDialect(), 3);
    db->Open(); // already open: nothing happens
    db->Close();
    EXPECT_FALSE(db->Connected());
    EXPECT_EQ(db->DBSQLDialect(), 1);
    EXPECT_EQ(events, QStringList({"before connect", "after connect", "before disconnect",
                                   "after disconnect"}));
    // A second round reuses the parameter block.
    db->SetConnected(true);
    EXPECT_TRUE(db->Connected());
}

TEST_F(Database, PublishedPropertiesWorkByName) {
    auto db = MakeDatabase(testDb.Path());
    // Property names are matched without regard to case: the same property is written as
    // "connected" and read as "Connected".
    EXPECT_TRUE(SetPropValue(db.get(), "connected", true));
    EXPECT_TRUE(GetBoolProp(db.get(), "Connected"));
    EXPECT_EQ(GetOrdProp(db.get(), "DBSQLDialect"), 3);
    EXPECT_EQ(GetObjectProp(db.get(), "Params"), db->Params());
    EXPECT_FALSE(SetPropValue(db.get(), "DBSQLDialect", 1)); // read only
}

TEST_F(Database, TextRoundTripsThroughWin1252AndReadsBackRawThroughNone) {
    const QString text = QStringLiteral("ñá€");
    {
        auto db = MakeDatabase(testDb.Path(), {"lc_ctype=WIN1252"});
        db->Open();
        EXPECT_EQ(db->ClientCodePage(), 1252);
        TIBTransaction tr;
        tr.SetDefaultDatabase(db.get());
        tr.StartTransaction();
        ExecSQL(*db, tr, "INSERT INTO FBA_TEXT (ID, TXT) VALUES (1, '" + text + "')");
        const QByteArray raw = SelectBytes(*db, tr, "SELECT TXT FROM FBA_TEXT WHERE ID = 1");
        // In Windows-1252 the three characters are the single bytes F1, E1 and 80; the raw value
        // comes back before any conversion to text.
        EXPECT_EQ(raw, QByteArray("\xF1\xE1\x80"));
        EXPECT_EQ(db->ConvertToSys(raw), text);
        // Invoice data is never altered silently.
        EXPECT_THROW(db->ConvertFromSys(QStringLiteral("✓")), EConvertError);
        // The commit lets the two other attachments below see the row.
        tr.Commit();
    }
    auto none = MakeDatabase(testDb.Path(), {"lc_ctype=none"});
    // The code page follows from the parameters, so it is known before the connection opens.
    EXPECT_EQ(none->ClientCodePage(), 65535);
    none->Open();
    TIBTransaction tr;
    tr.SetDefaultDatabase(none.get());
    tr.StartTransaction();
    const QByteArray raw = SelectBytes(*none, tr, "SELECT TXT FROM FBA_TEXT WHERE ID = 1");
    EXPECT_EQ(raw, QByteArray("\xF1\xE1\x80"));
    // Without a character set each byte becomes the character of the same number, so 80 turns into
    // U+0080 and not into the euro sign it stood for.
    EXPECT_EQ(none->ConvertToSys(raw), QString::fromLatin1("\xF1\xE1\x80"));
    // Another attachment converting to UTF-8 sees the same text.
    EXPECT_EQ(testDb.Scalar("SELECT TXT FROM FBA_TEXT WHERE ID = 1"), text);
}

TEST_F(Database, UnknownCharacterSetIsRefusedAndRefusesTheConnect) {
    auto db = MakeDatabase(testDb.Path());
    const QString message = QStringLiteral("El CodePage KLINGON no está definido en vexclasses.");
    // Adding the line raises, but the line stays in the list, and so the Open that follows fails
    // with the same message.
    EXPECT_EQ(ErrorOf([&] { db->Params()->Add(QStringLiteral("lc_ctype=klingon")); }), message);
    EXPECT_EQ(ErrorOf([&] { db->Open(); }), message);
    EXPECT_FALSE(db->Connected());
    // The other names of the code-page table.
    db->Params()->SetValues("lc_ctype", "UTF8");
    EXPECT_EQ(db->ClientCodePage(), 65001);
    db->Params()->SetValues("lc_ctype", "iso8859_1");
    EXPECT_EQ(db->ClientCodePage(), 28591);
    // An empty value brings back the default code page, 1252.
    db->Params()->SetValues("lc_ctype", "");
    EXPECT_EQ(db->ClientCodePage(), 1252);
}

TEST_F(Database, CheckCodePageIsTraced) {
    QTemporaryDir dir;
    const QString file = dir.filePath("trace.log");
    // Tracing is on only while the parameter changes and is switched off before the log is read.
    // The database path need not exist, because nothing is opened.
    ConfigureTrace(tlAll, file, ".old%", 0, false, false);
    auto db = MakeDatabase("/x/y.fdb");
    db->Params()->Add("lc_ctype=none");
    ConfigureTrace(tlNone, ".", "", 0, false, false);
    QFile log(file);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("TIBDatabase.CheckCodePage(/x/y.fdb, lc_ctype=\"NONE\"): "
                                       "Change client codepage to 65535\r\n"));
}

// A database of dialect 1, made through the client: CREATE DATABASE in dialect 1.
QString CreateDialect1Database(const QTemporaryDir& dir) {
    const QString path = dir.filePath("dialect1.fdb");
    const QByteArray sql = "CREATE DATABASE '" + QFile::encodeName(path) +
                           "' USER 'SYSDBA' PASSWORD 'masterkey' DEFAULT CHARACTER SET WIN1252";
    // Both handles start at zero: CREATE DATABASE needs neither an attachment nor a transaction,
    // and success leaves the new attachment in db.
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const TIBClientAPI& api = IBClient();
    // The 1 before the null pointer is the SQL dialect the statement runs in, which the new
    // database keeps. A nonzero return means failure and is raised from the status vector.
    if (api.isc_dsql_execute_immediate(StatusVector(), &db, &tr, 0, sql.constData(), 1, nullptr))
        IBDataBaseError(1252, "isc_dsql_execute_immediate");
    // Drops the creating attachment, so the test alone holds the database open.
    api.isc_detach_database(StatusVector(), &db);
    return path;
}

TEST_F(Database, DialectOneDatabaseLowersTheClientDialectWithAWarning) {
    QTemporaryDir dir;
    auto db = MakeDatabase(CreateDialect1Database(dir));
    int warnings = 0;
    db->OnDialectDowngradeWarning = [&](QObject* sender) {
        EXPECT_EQ(sender, db.get());
        ++warnings;
    };
    db->Open();
    EXPECT_EQ(db->DBSQLDialect(), 1);
    EXPECT_EQ(db->SQLDialect(), 1);
    EXPECT_EQ(warnings, 1);
    // While connected to a dialect 1 database the client cannot go back up to 3.
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { db->SetSQLDialect(3); }),
              QStringLiteral("SQL Dialect Invalid"));
}

TEST_F(Database, RoleNameIsAcceptedAsTheRole) {
    for (const char* line : {"role_name=FBA_ROLE", "isc_dpb_sql_role_name=FBA_ROLE"}) {
        SCOPED_TRACE(line);
        auto db = MakeDatabase(testDb.Path(), {line});
        db->Open();
        TIBTransaction tr;
        tr.SetDefaultDatabase(db.get());
        tr.StartTransaction();
        // The server itself is asked which role is in force, so the check covers the whole way
        // from the parameter line to the session. Trimming removes padding blanks.
        EXPECT_EQ(SelectBytes(*db, tr, "SELECT CURRENT_ROLE FROM RDB$DATABASE").trimmed(),
                  QByteArray("FBA_ROLE"));
    }
}

// Counts the attachments and detachments that go through the client.
int attachCalls = 0;
int detachCalls = 0;
// The real calls, saved by CountedAttachments::Table; the two counting functions forward to them
// and must not run before that.
decltype(TIBClientAPI::isc_attach_database) realAttach;
decltype(TIBClientAPI::isc_detach_database) realDetach;
// The parameter block of the latest attach call only; each new one replaces it.
QByteArray lastDPB;

ISC_STATUS CountingAttach(ISC_STATUS* sv, short nameLength, const ISC_SCHAR* name,
                          isc_db_handle* handle, short dpbLength, const ISC_SCHAR* dpb) {
    ++attachCalls;
    // Copied with its length, since the block is binary and may contain zero bytes, and since the
    // caller's buffer need not outlive the call.
    lastDPB = QByteArray(dpb, dpbLength);
    return realAttach(sv, nameLength, name, handle, dpbLength, dpb);
}

ISC_STATUS CountingDetach(ISC_STATUS* sv, isc_db_handle* handle) {
    ++detachCalls;
    return realDetach(sv, handle);
}

// Counts attachments while it lives. As with any wrapper that saves the calls it finds, a second
// one inside the first would save the counting functions as the real ones and make them call
// themselves.
class CountedAttachments {
public:
    CountedAttachments() : client_(Table()) {}

private:
    static TIBClientAPI Table() {
        TIBClientAPI api = IBClient();
        realAttach = api.isc_attach_database;
        realDetach = api.isc_detach_database;
        api.isc_attach_database = &CountingAttach;
        api.isc_detach_database = &CountingDetach;
        // Each new object counts from zero, so a case may compare with absolute numbers.
        attachCalls = detachCalls = 0;
        return api;
    }
    TIBClientOverride client_;
};

TEST_F(Database, AdminRoleWithBangAttachesTwiceAndDropsTheSecond) {
    CountedAttachments counted;
    auto db = MakeDatabase(testDb.Path(), {"sql_role_name=RDB$ADMIN!"});
    db->Open();
    // Two attachments are made, and one of them is already dropped when Open returns; Close drops
    // the other, which brings the detachments to 2.
    EXPECT_EQ(attachCalls, 2);
    EXPECT_EQ(detachCalls, 1);
    // The main attachment carries the role as written.
    EXPECT_TRUE(lastDPB.contains(QByteArray("\x3C\x0ARDB$ADMIN!")));
    db->Close();
    EXPECT_EQ(detachCalls, 2);
}

TEST_F(Database, AdminRoleIsWrittenAsTheRoleOnEveryConnect) {
    CountedAttachments counted;
    auto db = MakeDatabase(testDb.Path(), {"isc_dpb_sql_role_name=RDB$ADMIN"});
    db->Open();
    EXPECT_EQ(attachCalls, 1);
    // An item in the block is a code byte, a length byte and the text. The length is 9 for
    // RDB$ADMIN, and 10 in the case above, where the exclamation mark belongs to the text.
    EXPECT_TRUE(lastDPB.contains(QByteArray("\x3C\x09RDB$ADMIN")));
    db->Close();
    // Lower case gets no special handling.
    auto lower = MakeDatabase(testDb.Path(), {"sql_role_name=rdb$admin!"});
    lower->Open();
    // The count rises by one only, from 1 to 2: in lower case the name with the exclamation mark
    // causes no extra attachment.
    EXPECT_EQ(attachCalls, 2);
}

TEST_F(Database, LoginHandlerPasswordReachesOnlyTheDPB) {
    CountedAttachments counted;
    // LoginPrompt is not touched here and the handler still runs, so a new TIBDatabase asks for a
    // login by default.
    auto db = std::make_unique<TIBDatabase>();
    db->SetDatabaseName(testDb.Path());
    db->OnLogin = [](TIBDatabase*, TStringList* params) {
        // The handler replaces the whole list. Afterwards the user name is kept in Params, while
        // the password is found only in the block sent to the server.
        params->Clear();
        params->Add("password=masterkey");
        params->Add("user_name=SYSDBA");
    };
    db->Open();
    EXPECT_EQ(db->Params()->ToQStringList(), QStringList({"user_name=SYSDBA"}));
    EXPECT_TRUE(lastDPB.contains(QByteArray("\x1D\x09masterkey")));
}

TEST_F(Database, IdleTimerClosesAQuietConnection) {
    auto db = MakeDatabase(testDb.Path());
    int fired = 0;
    db->OnIdleTimer = [&](QObject*) { ++fired; };
    db->Open();
    db->SetIdleTimer(20);
    EXPECT_EQ(db->IdleTimer(), 20);
    // The timer fires from the event loop, so the test has to wait for the closing and cannot
    // check it at once.
    EXPECT_TRUE(WaitFor([&] { return !db->Connected(); }));
    EXPECT_EQ(fired, 1);
    // An interval of 0 switches the timer off. The sleep gives a timer that still ran time to fall
    // due, and processEvents would let it fire.
    db->SetIdleTimer(0);
    db->Open();
    QThread::msleep(60);
    QCoreApplication::processEvents();
    EXPECT_TRUE(db->Connected());
}

// Ticks a component's idle timer by hand, so the test does not depend on the clock.
void TickIdleTimer(QObject* component) {
    // Only direct children are searched, so a timer belonging to an object further down is not
    // taken by mistake.
    QTimer* timer = component->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(timer, nullptr);
    // The signal takes a private argument and cannot be emitted from outside, but it can be
    // invoked by name. The direct connection runs the handler before the call returns, so the
    // caller can check the result at once.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
}

TEST_F(Database, IdleTimerWaitsForOneWholeQuietIntervalAfterEveryCall) {
    auto db = MakeDatabase(testDb.Path());
    int fired = 0;
    db->OnIdleTimer = [&](QObject*) { ++fired; };
    // With an interval of an hour no tick of the clock gets in between those made by hand.
    db->SetIdleTimer(3600000); // only the test ticks
    db->Open();
    TickIdleTimer(db.get()); // ends the interval in which it connected
    EXPECT_TRUE(db->Connected());
    // A tick closes the connection only if nothing happened since the tick before. The first one
    // found the connect and let it pass; this one finds nothing.
    TickIdleTimer(db.get()); // a whole quiet one
    EXPECT_FALSE(db->Connected());
    EXPECT_EQ(fired, 1);

    // Connecting again just before a tick is activity: that tick must not close it.
    db->Open();
    TickIdleTimer(db.get());
    EXPECT_TRUE(db->Connected());
    // So is starting a transaction.
    TIBTransaction tr;
    tr.SetDefaultDatabase(db.get());
    tr.StartTransaction();
    TickIdleTimer(db.get());
    EXPECT_TRUE(db->Connected());
    // Again the second tick finds a quiet interval. An active transaction does not hold the
    // connection open: it ends together with it.
    TickIdleTimer(db.get());
    EXPECT_FALSE(db->Connected());
    EXPECT_FALSE(tr.InTransaction());
    EXPECT_EQ(fired, 2);
}

TEST_F(Database, ServerRefusalLeavesItClosed) {
    auto db = MakeDatabase(testDb.Path() + ".missing");
    try {
        db->Open();
        FAIL() << "no error";
    } catch (const EIBInterBaseError& e) {
        EXPECT_EQ(e.IBErrorCode(), 335544344); // isc_io_error
        EXPECT_EQ(e.SQLCode(), -902);
        EXPECT_TRUE(e.Message().startsWith("I/O error during \"open"));
        // The text of a server error is handed on without a full stop at its end.
        EXPECT_FALSE(e.Message().endsWith("."));
        EXPECT_EQ(e.FailedCall(), QStringLiteral("isc_attach_database"));
    }
    EXPECT_FALSE(db->Connected());
    // The handle stays zero after a refused attach, so nothing can take the object for a connected
    // one.
    EXPECT_EQ(*db->Handle(), 0u);
}

// ---- errors

struct ErrorCase {
    const char* name;
    // Receives a closed database and an inactive transaction that has it as default. The action
    // does its own preparation, and its last step must raise.
    std::function<void(TIBDatabase& db, TIBTransaction& tr)> action;
    QString message;
    int sqlCode; // -1: not an EIBError
};

TEST_F(Database, EveryErrorOfConnectionTransactionAndBinding) {
    const QString path = testDb.Path();
    const ErrorCase cases[] = {
        {"no name",
         [](TIBDatabase& db, TIBTransaction&) {
             db.SetDatabaseName("");
             db.Open();
         },
         "Database name is missing", 17},
        {"rename while open",
         [](TIBDatabase& db, TIBTransaction&) {
             db.Open();
             db.SetDatabaseName("other.fdb");
         },
         "Cannot perform operation -- DB is currently open", 16},
        {"params while open",
         [](TIBDatabase& db, TIBTransaction&) {
             db.Open();
             db.Params()->Add("lc_ctype=NONE");
         },
         "Cannot perform operation -- DB is currently open", 16},
        {"negative idle timer", [](TIBDatabase& db, TIBTransaction&) { db.SetIdleTimer(-1); },
         "Timeout values cannot be negative", 20},
        {"dialect 0", [](TIBDatabase& db, TIBTransaction&) { db.SetSQLDialect(0); },
         "SQL Dialect Invalid", 87},
        {"login without handler",
         [](TIBDatabase& db, TIBTransaction&) {
             db.LoginPrompt = true;
             db.Open();
         },
         "El dialogo de login de ibexpress está desactivado.", -1},
        {"login re-entered",
         [](TIBDatabase& db, TIBTransaction&) {
             db.LoginPrompt = true;
             // The handler runs in the middle of Open, so opening the same database from inside it
             // is a second entry and is refused.
             db.OnLogin = [](TIBDatabase* self, TStringList*) { self->Open(); };
             db.Open();
         },
         "Operation cancelled at user's request", 10},
        {"dataset index", [](TIBDatabase& db, TIBTransaction&) { db.GetDataset(0); },
         "Invalid Index to DataSets", -1},
        {"start without databases",
         [](TIBDatabase&, TIBTransaction&) {
             TIBTransaction alone;
             alone.StartTransaction();
         },
         "No databases are listed in transaction component", 21},
        {"start on a closed database",
         [](TIBDatabase&, TIBTransaction& tr) { tr.StartTransaction(); },
         "Cannot perform operation -- DB is not open", 15},
        {"start while active",
         [](TIBDatabase& db, TIBTransaction& tr) {
             db.Open();
             tr.StartTransaction();
             tr.StartTransaction();
         },
         "Transaction is active", 19},
        {"commit while inactive", [](TIBDatabase&, TIBTransaction& tr) { tr.Commit(); },
         "Transaction is not active", 18},
        {"retain while inactive", [](TIBDatabase&, TIBTransaction& tr) { tr.CommitRetaining(); },
         "Transaction is not active", 18},
        {"transaction params while active",
         [](TIBDatabase& db, TIBTransaction& tr) {
             db.Open();
             tr.StartTransaction();
             tr.Params()->Add("read");
         },
         "Transaction is active", 19},
        {"transaction negative idle timer",
         [](TIBDatabase&, TIBTransaction& tr) { tr.SetIdleTimer(-5); },
         "Timeout values cannot be negative", 20},
        {"unknown TPB name on start",
         [](TIBDatabase& db, TIBTransaction& tr) {
             db.Open();
             tr.Params()->Add("fast");
             tr.StartTransaction();
         },
         "TPB Constant (fast) is unknown", 115},
        {"unsupported DPB name on connect",
         [](TIBDatabase& db, TIBTransaction&) {
             db.Params()->Add("isc_dpb_page_size=4096");
             db.Open();
         },
         "DPB Constant (isc_dpb_page_size) is unsupported", 11},
        {"binding without database",
         [](TIBDatabase&, TIBTransaction&) {
             TIBBase base(nullptr);
             base.CheckDatabase();
         },
         "Database not assigned", 24},
        {"binding without transaction",
         [](TIBDatabase&, TIBTransaction&) {
             TIBBase base(nullptr);
             base.CheckTransaction();
         },
         "Transaction not assigned", 25},
        {"binding on a closed database",
         [](TIBDatabase& db, TIBTransaction&) {
             TIBBase base(nullptr);
             // Assigning a closed database is allowed; only asking for its handle raises.
             base.SetDatabase(&db);
             base.GetDBHandle();
         },
         "Cannot perform operation -- DB is not open", 15},
        {"binding on an inactive transaction",
         [](TIBDatabase& db, TIBTransaction&) {
             TIBBase base(nullptr);
             // Setting the database also gives the binding that database's transaction. The error
             // is therefore an inactive transaction and not a missing one.
             base.SetDatabase(&db);
             base.GetTRHandle();
         },
         "Transaction is not active", 18},
        {"convert from sys without database",
         [](TIBDatabase&, TIBTransaction&) {
             TIBTransaction owner;
             // The message names the class of the owner, here TIBTransaction, so a real owner is
             // passed in place of a null pointer.
             TIBBase base(&owner);
             base.ConvertFromSys("x");
         },
         "ConvertFromSys: El componente TIBTransaction no tiene base de datos asignado.", -1},
        {"convert to sys without database",
         [](TIBDatabase&, TIBTransaction&) {
             TIBTransaction owner;
             TIBBase base(&owner);
             base.ConvertToSys("x");
         },
         "ConvertToSys: El componente TIBTransaction no tiene base de datos asignado.", -1},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a fresh connection and transaction, so what one leaves open or
        // misconfigured cannot reach the next. The transaction is declared second and thus
        // destroyed first.
        auto db = MakeDatabase(path);
        TIBTransaction tr;
        tr.SetDefaultDatabase(db.get());
        try {
            c.action(*db, tr);
            // Records the failure and goes on with the remaining cases, where FAIL would leave the
            // test.
            ADD_FAILURE() << "no error";
        } catch (const EIBError& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.SQLCode(), c.sqlCode);
            // These errors arise in the client, so they carry no server code.
            EXPECT_EQ(e.IBErrorCode(), 0);
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
            // Reached only by errors outside the EIBError family, and the table must have
            // announced that with -1. An error of the wrong family fails here even when its text
            // is right.
            EXPECT_EQ(c.sqlCode, -1);
        }
    }
}

// ---- lists and the order of destruction

TEST_F(Database, BindingFollowsTheDefaults) {
    auto db = MakeDatabase(testDb.Path());
    EXPECT_EQ(db->FindDefaultTransaction(), nullptr); // the internal one does not count
    TIBTransaction tr;
    tr.SetDefaultDatabase(db.get());
    EXPECT_EQ(db->FindDefaultTransaction(), &tr);
    EXPECT_EQ(tr.FindDefaultDatabase(), db.get());
    TIBBase base(nullptr);
    // Only the database is set; the binding takes the transaction from it. The next binding goes
    // the other way and gets its database from the transaction.
    base.SetDatabase(db.get());
    EXPECT_EQ(base.Transaction(), &tr);
    TIBBase other(nullptr);
    other.SetTransaction(&tr);
    EXPECT_EQ(other.Database(), db.get());
    // Both bindings are counted on both sides, whichever side each of them was given.
    EXPECT_EQ(db->GetSQLObjectCount(), 2);
    EXPECT_EQ(tr.GetSQLObjectCount(), 2);

    TIBTransaction second;
    // Making a transaction the default also links it the other way: the database becomes its
    // default database and enters its list.
    db->SetDefaultTransaction(&second);
    EXPECT_EQ(db->FindDefaultTransaction(), &second);
    EXPECT_EQ(second.FindDefaultDatabase(), db.get());
    EXPECT_EQ(second.GetDatabaseCount(), 1);
    // Leaving the transaction list clears the default too.
    db->RemoveTransaction(db->FindTransaction(&second));
    EXPECT_EQ(db->DefaultTransaction(), nullptr);
    EXPECT_EQ(second.GetDatabaseCount(), 0);
    // The result is -1 for a transaction already in the list, and no second entry is made.
    EXPECT_EQ(db->AddTransaction(&tr), -1); // already listed
}

// A component that binds through a TIBBase and publishes its database, as statements do.
class BoundComponent : public QObject {
    Q_OBJECT
    Q_PROPERTY(TIBDatabase* Database READ Database WRITE SetDatabase)
public:
    TIBDatabase* Database() const { return base.Database(); }
    void SetDatabase(TIBDatabase* db) { base.SetDatabase(db); }
    // The component is passed as the owner, which is how the transaction can reach its published
    // Database property.
    TIBBase base{this};
};

TEST_F(Database, ATransactionGivesItsNewDatabaseToBoundComponentsByName) {
    auto db = MakeDatabase(testDb.Path());
    TIBTransaction tr;
    BoundComponent component;
    // The transaction has no database yet, so the binding has none to take over and the property
    // stays null.
    component.base.SetTransaction(&tr);
    EXPECT_EQ(component.Database(), nullptr);
    tr.SetDefaultDatabase(db.get());
    EXPECT_EQ(component.Database(), db.get());
    EXPECT_EQ(component.base.Transaction(), &tr);
    // The component is registered once, although the database arrived through the transaction and
    // the property.
    EXPECT_EQ(db->GetSQLObjectCount(), 1);
}

TEST_F(Database, DestroyingInAnyOrderLeavesNoDanglingBinding) {
    // Database first: the objects forget it and its transactions.
    {
        auto db = MakeDatabase(testDb.Path());
        db->Open();
        auto tr = std::make_unique<TIBTransaction>();
        tr->SetDefaultDatabase(db.get());
        tr->StartTransaction();
        TIBBase base(nullptr);
        base.SetDatabase(db.get());
        int freed = 0;
        // The callback has to come exactly once, even though the binding hangs on both the
        // database and its transaction.
        base.OnDatabaseFree = [&](QObject*) { ++freed; };
        db.reset();
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(base.Database(), nullptr);
        // Losing the database takes the transaction from the binding too. The reverse does not
        // hold: in the next block the binding keeps its database when the transaction goes.
        EXPECT_EQ(base.Transaction(), nullptr);
        EXPECT_EQ(tr->GetSQLObjectCount(), 0);
        EXPECT_FALSE(tr->InTransaction());
        EXPECT_EQ(tr->GetDatabaseCount(), 0);
        EXPECT_EQ(tr->DefaultDatabase(), nullptr);
    }
    // Transaction first.
    {
        auto db = MakeDatabase(testDb.Path());
        auto tr = std::make_unique<TIBTransaction>();
        tr->SetDefaultDatabase(db.get());
        // Made the default explicitly, so that the clearing of this pointer can be checked after
        // the transaction is gone.
        db->SetDefaultTransaction(tr.get());
        TIBBase base(nullptr);
        base.SetTransaction(tr.get());
        int freed = 0;
        base.OnTransactionFree = [&](QObject*) { ++freed; };
        tr.reset();
        EXPECT_EQ(freed, 1);
        EXPECT_EQ(base.Transaction(), nullptr);
        EXPECT_EQ(base.Database(), db.get());
        EXPECT_EQ(db->DefaultTransaction(), nullptr);
        EXPECT_EQ(db->GetTransactionCount(), 1); // the internal transaction only
    }
    // Binding first.
    {
        auto db = MakeDatabase(testDb.Path());
        TIBTransaction tr;
        tr.SetDefaultDatabase(db.get());
        auto base = std::make_unique<TIBBase>(nullptr);
        base->SetDatabase(db.get());
        // A binding that goes takes itself out of both lists, the one in the database and the one
        // in the transaction.
        base.reset();
        EXPECT_EQ(db->GetSQLObjectCount(), 0);
        EXPECT_EQ(tr.GetSQLObjectCount(), 0);
    }
}

TEST_F(Database, OwnerFreesConnectionAndTransactionInEitherOrder) {
    for (bool databaseFirst : {true, false}) {
        SCOPED_TRACE(databaseFirst);
        auto owner = std::make_unique<QObject>();
        TIBDatabase* db = nullptr;
        TIBTransaction* tr = nullptr;
        // QObject deletes its children in the order they were added, so the order of creation
        // decides which of the two goes first.
        if (databaseFirst) {
            // The owner deletes the object, so the unique_ptr has to give it up; otherwise both
            // would delete it.
            db = MakeDatabase(testDb.Path(), {}, owner.get()).release();
            tr = new TIBTransaction(owner.get());
        } else {
            tr = new TIBTransaction(owner.get());
            db = MakeDatabase(testDb.Path(), {}, owner.get()).release();
        }
        tr->SetDefaultDatabase(db);
        db->Open();
        tr->StartTransaction();
        ExecSQL(*db, *tr, "INSERT INTO FBA_ROWS (ID) VALUES (1)");
        // The transaction is still active here. The inserted row has to survive, so whichever
        // object goes first must see to the commit before the connection is lost.
        owner.reset();
        // DefaultAction commit, whichever went first.
        EXPECT_EQ(CountRowsElsewhere(testDb), 1);
        // Empties the table, so the second round can expect a count of 1 again.
        testDb.Isql("DELETE FROM FBA_ROWS; COMMIT;");
    }
}

// Run by the case below in a process of its own: when it fails it never ends.
TEST_F(Database, DetachesWithAnInterruptedCallLeftInErrno) {
    if (!qEnvironmentVariableIsSet("VEX_STALE_EINTR"))
        GTEST_SKIP() << "runs in the process of DatabaseProcess.AStaleEintrDoesNotStopTheDetach";
    auto db = MakeDatabase(testDb.Path());
    db->Open();
    // What a signal handled while the thread waited in the event loop leaves behind.
    errno = EINTR;
    // Close follows the assignment directly, because any library call in between could change
    // errno.
    db->Close();
    EXPECT_FALSE(db->Connected());
}

// Mended: the embedded engine spun for ever in the detach (a SIGTERM to the program, whose
// handler interrupted the event loop, kept it from ending).
TEST(DatabaseProcess, AStaleEintrDoesNotStopTheDetach) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable reaches only the child process; in an ordinary run of the suite the case finds
    // it unset and skips itself.
    env.insert(QStringLiteral("VEX_STALE_EINTR"), QStringLiteral("1"));
    QString output;
    EXPECT_TRUE(RunOwnCases(QStringLiteral("Database.DetachesWithAnInterruptedCallLeftInErrno"),
                            env, 60000, output))
        << "the detach did not return, or failed\n"
        << output.toStdString();
    // A run in which the case was skipped or not found also ends without a failure, so the output
    // has to show that one test really passed.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
}

} // namespace

#include "database_test.moc"
