/*
 * Checks TIBDatabaseInfo in two ways: against the live engine, and against a client table whose
 * isc_database_info entry is replaced. The fixture opens a connection and hands it to the info
 * object, which sends its requests through it. Tests that need special replies install
 * AnswerCanned, which copies prepared bytes into the caller's buffer, or RefuseInformation, which
 * reports a server error. The replacement has to be in place before the request and live until it
 * returns.
 */
#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBDatabaseInfo.h"
#include "tests/fbaccess/fbtest.h"
#include "tests/support/errors.h"

#include <QFileInfo>

#include <cstring>

namespace {

// info is declared after db and so is destroyed first, which keeps its pointer to the connection
// valid; testDb, in the base class, outlives both.
class DatabaseInfo : public FbTest {
protected:
    DatabaseInfo() {
        db = MakeDatabase(testDb.Path());
        db->Open();
        info.SetDatabase(db.get());
    }
    std::unique_ptr<TIBDatabase> db;
    TIBDatabaseInfo info;
};

TEST_F(DatabaseInfo, PageSizeAndAllocationGiveTheFileSize) {
    EXPECT_EQ(info.GetPageSize(), 8192);
    // Pages still in the engine's cache reach the file when the last attachment goes.
    const qint64 allocated = qint64(info.GetAllocation()) * info.GetPageSize();
    db->Close();
    EXPECT_EQ(allocated, QFileInfo(testDb.Path()).size());
}

TEST_F(DatabaseInfo, DialectOfTheDatabase) {
    EXPECT_EQ(info.DBSQLDialect(), 3);
    EXPECT_EQ(GetObjectProp(&info, "Database"), db.get());
}

// Stands in for the server: every information request gets this reply.
QByteArray cannedReply;

ISC_STATUS AnswerCanned(ISC_STATUS* sv, isc_db_handle*, short, const ISC_SCHAR*, short length,
                        ISC_SCHAR* reply) {
    std::memset(reply, 0, size_t(length));
    // Copies no more than the caller's buffer holds; the zero fill above gives a shorter reply a
    // fixed tail.
    std::memcpy(reply, cannedReply.constData(),
                size_t(std::min<qsizetype>(cannedReply.size(), length)));
    sv[0] = isc_arg_gds;
    sv[1] = 0;
    sv[2] = isc_arg_end;
    return 0;
}

class CannedReply {
public:
    // N counts the literal's closing null, so N - 1 keeps just the written bytes, embedded zeros
    // included: a literal of one byte has N = 2.
    template <std::size_t N>
    explicit CannedReply(const char (&bytes)[N]) : client_(Table(QByteArray(bytes, N - 1))) {}

private:
    static TIBClientAPI Table(const QByteArray& reply) {
        cannedReply = reply;
        TIBClientAPI api = IBClient();
        api.isc_database_info = &AnswerCanned;
        return api;
    }
    TIBClientOverride client_;
};

void ExpectOutputParsingError(const std::function<void()>& request) {
    EXPECT_EQ(ErrorOf<EIBClientError>(request), QStringLiteral("Unexpected Output buffer value"));
}

// The server lists the users of the attachments it shares the database with. The test
// engine runs SuperClassic, where each attachment has the database to itself, so the real
// server shows one line; a reply in the server's layout shows the walk over several.
TEST_F(DatabaseInfo, OneUserNamePerAttachment) {
    EXPECT_EQ(info.GetUserNames()->ToQStringList(), QStringList({"SYSDBA"}));
    // Each entry is the item byte, a two-byte length with the low byte first, then a counted name:
    // length 7 is one count byte plus the six letters of SYSDBA. The literal is split before ANA
    // because A is a hex digit and would be absorbed into the \x04 escape.
    CannedReply reply("\x35\x07\x00\x06SYSDBA\x35\x05\x00\x04"
                      "ANA\xD1\x35\x07\x00\x06SYSDBA\x01");
    EXPECT_EQ(info.GetUserNames()->ToQStringList(),
              QStringList({"SYSDBA", QStringLiteral("ANAÑ"), "SYSDBA"}));
}

TEST_F(DatabaseInfo, AServerWithoutTheDialectItemMeansDialectOne) {
    CannedReply reply("\x01"); // the end mark only
    // A missing dialect item has a default; a missing page size does not.
    EXPECT_EQ(info.DBSQLDialect(), 1);
    ExpectOutputParsingError([&] { info.GetPageSize(); });
}

TEST_F(DatabaseInfo, ALengthPastTheReplyIsRefusedNotRead) {
    CannedReply reply("\x3E\xFF\x7F");
    ExpectOutputParsingError([&] { info.DBSQLDialect(); });
}

ISC_STATUS RefuseInformation(ISC_STATUS* sv, isc_db_handle*, short, const ISC_SCHAR*, short,
                             ISC_SCHAR*) {
    sv[0] = isc_arg_gds;
    sv[1] = isc_bad_db_handle;
    sv[2] = isc_arg_end;
    return sv[1];
}

TEST_F(DatabaseInfo, ServerErrorsRaiseForEveryItem) {
    TIBClientAPI api = IBClient();
    api.isc_database_info = &RefuseInformation;
    TIBClientOverride client(api);
    const std::function<void()> requests[] = {
        [&] { info.GetPageSize(); }, [&] { info.GetAllocation(); }, [&] { info.DBSQLDialect(); },
        [&] { info.GetUserNames(); }};
    for (const auto& request : requests) {
        try {
            request();
            // Not fatal, so the requests after this one still run.
            ADD_FAILURE() << "no error";
        } catch (const EIBInterBaseError& e) {
            EXPECT_EQ(e.IBErrorCode(), isc_bad_db_handle);
            EXPECT_EQ(e.FailedCall(), QStringLiteral("isc_database_info"));
            EXPECT_FALSE(e.Message().isEmpty());
        }
    }
}

TEST_F(DatabaseInfo, NeedsAConnectedDatabase) {
    TIBDatabaseInfo alone;
    EXPECT_THROW(alone.GetPageSize(), EIBClientError);
    // info still points at db after this, so the next request fails for another reason than alone,
    // which has no database at all.
    db->Close();
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { info.GetUserNames(); }),
              QStringLiteral("Cannot perform operation -- DB is not open"));
}

} // namespace
