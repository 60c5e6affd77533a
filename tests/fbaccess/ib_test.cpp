/*
 * Tests the error, identifier, number and buffer helpers of the access layer without a server.
 * Client errors are raised from a table and compared by ordinal and text. The status vector tests
 * put hand-made entries in the shared StatusVector(); RaisedWith also installs a client table with
 * a fake message reader and SQL code, raises through IBDataBaseError and returns the caught error
 * for inspection. Identifier cases pair a routine with a dialect, an input and the expected text.
 */
#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// ---- client errors

struct ClientErrorCase {
    TIBClientError code;
    // Written as a number apart from the enumerator, so that inserting or reordering enum values
    // makes the test fail.
    int ordinal;
    QVariantList args;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// struct would be shown as raw bytes.
void PrintTo(const ClientErrorCase& c, std::ostream* os) {
    *os << "ordinal " << c.ordinal;
}

class ClientErrors : public ::testing::TestWithParam<ClientErrorCase> {};

TEST_P(ClientErrors, CarryTheirTextAndOrdinal) {
    const ClientErrorCase& c = GetParam();
    EXPECT_EQ(int(c.code), c.ordinal);
    try {
        IBError(c.code, c.args);
        FAIL() << "no error";
    } catch (const EIBClientError& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        // A client error carries its ordinal as the SQL code and leaves the server code at 0,
        // since no server call failed.
        EXPECT_EQ(e.SQLCode(), c.ordinal);
        EXPECT_EQ(e.IBErrorCode(), 0);
    }
}

// Every client error the connection, transaction, blob and information classes raise,
// plus the formatted ones.
INSTANTIATE_TEST_SUITE_P(
    Table, ClientErrors,
    ::testing::Values(
        ClientErrorCase{ibeInterBaseMissing,
                        1,
                        {},
                        "Firebird library not found in the path. Please install Firebird to "
                        "use this functionality"},
        ClientErrorCase{ibeIB60feature,
                        3,
                        {"isc_rollback_retaining"},
                        "isc_rollback_retaining is an InterBase 6 function. Please upgrade to "
                        "InterBase 6 to use this functonality"},
        ClientErrorCase{ibeNotSupported, 4, {}, "Unsupported feature"},
        ClientErrorCase{ibeOperationCancelled, 10, {}, "Operation cancelled at user's request"},
        ClientErrorCase{ibeDPBConstantNotSupported,
                        11,
                        {"page_size"},
                        "DPB Constant (isc_dpb_page_size) is unsupported"},
        ClientErrorCase{ibeTPBConstantNotSupported,
                        13,
                        {"autocommit"},
                        "TPB Constant (isc_tpb_autocommit) is unsupported"},
        ClientErrorCase{ibeDatabaseClosed, 15, {}, "Cannot perform operation -- DB is not open"},
        ClientErrorCase{
            ibeDatabaseOpen, 16, {}, "Cannot perform operation -- DB is currently open"},
        ClientErrorCase{ibeDatabaseNameMissing, 17, {}, "Database name is missing"},
        ClientErrorCase{ibeNotInTransaction, 18, {}, "Transaction is not active"},
        ClientErrorCase{ibeInTransaction, 19, {}, "Transaction is active"},
        ClientErrorCase{ibeTimeoutNegative, 20, {}, "Timeout values cannot be negative"},
        ClientErrorCase{ibeNoDatabasesInTransaction,
                        21,
                        {},
                        "No databases are listed in transaction component"},
        ClientErrorCase{ibeDatabaseNotAssigned, 24, {}, "Database not assigned"},
        ClientErrorCase{ibeTransactionNotAssigned, 25, {}, "Transaction not assigned"},
        ClientErrorCase{ibeUnknownSQLDataType, 35, {7}, "Unknown SQL Data type (7)"},
        ClientErrorCase{ibeBlobCannotBeRead, 40, {}, "Blob stream cannot be read"},
        ClientErrorCase{ibeBlobCannotBeWritten, 41, {}, "Blob stream cannot be written"},
        ClientErrorCase{ibeFieldNotFound, 46, {"NOMBRE"}, "Field \"NOMBRE\" not found"},
        ClientErrorCase{ibeSQLParseError, 55, {"x"}, "SQL Parse Error:\r\n\r\nx"},
        ClientErrorCase{ibeCantEndSharedTransaction,
                        62,
                        {},
                        "Can't end a shared transaction unless it is forced and equal to the "
                        "transaction's TimeoutAction"},
        ClientErrorCase{ibeSQLDialectInvalid, 87, {}, "SQL Dialect Invalid"},
        ClientErrorCase{
            ibeServiceActive, 90, {}, "Cannot perform operation -- service is not attached"},
        ClientErrorCase{ibeOutputParsingError, 95, {}, "Unexpected Output buffer value"},
        ClientErrorCase{ibeDPBConstantUnknownEx, 114, {"x"}, "DPB Constant (x) is unknown"},
        ClientErrorCase{ibeTPBConstantUnknownEx, 115, {"y"}, "TPB Constant (y) is unknown"},
        ClientErrorCase{
            ibeThreadFailed, 117, {"Reader", "boom"}, "Reader Thread failed with Exception: boom"},
        ClientErrorCase{
            ibeFieldSizeError, 118, {"F"}, "Field F is too small to receive the data"}));

TEST(ClientErrorTable, HasOneHundredNineteenValuesAndNamesTheSilentOnes) {
    // Ordinals 0 to 118 make 119 values; 118 is the highest in the table above.
    EXPECT_EQ(IBClientErrorCount, 119);
    EXPECT_EQ(IBClientErrorText(ibeSuccess), QStringLiteral("ibeSuccess"));
    EXPECT_EQ(int(ibeNoOptionsSet), 105);
    EXPECT_EQ(IBClientErrorText(ibeUnknownError), QStringLiteral("Unknown error"));
}

TEST(ClientErrorTable, ErrorsAreCaughtAsTheirFamily) {
    EXPECT_THROW(IBError(ibeDatabaseOpen), EIBError);
    EXPECT_THROW(IBError(ibeDatabaseOpen), Exception);
}

// ---- status vectors

// A client stand-in that reads two messages out of any status vector.
const char* fakeLines[3];
// Index of the next line FakeInterpret hands out. It is shared state, so RaisedWith must reset it
// before each error.
int fakeLine;
// Follows the fb_interpret protocol: one message per call, and 0 when none is left. The messages
// come from fakeLines and not from the vector, so the single code set by RaisedWith can yield two
// lines. The cursor moves by two, the size of a tag and its value.
ISC_LONG FakeInterpret(ISC_SCHAR* buffer, unsigned int size, const ISC_STATUS** cursor) {
    if (!fakeLines[fakeLine])
        return 0;
    std::strncpy(buffer, fakeLines[fakeLine++], size);
    *cursor += 2;
    return ISC_LONG(std::strlen(buffer));
}
ISC_LONG FakeSqlCode(const ISC_STATUS*) {
    return -902;
}

// Only the two entries needed to build the error are filled in. The lines and the status vector
// must be ready before IBDataBaseError runs. A null second line gives a single message.
EIBInterBaseError RaisedWith(const char* first, const char* second, quint16 codePage) {
    TIBClientAPI api;
    api.fb_interpret = &FakeInterpret;
    api.isc_sqlcode = &FakeSqlCode;
    TIBClientOverride client(api);
    fakeLines[0] = first;
    fakeLines[1] = second;
    fakeLines[2] = nullptr;
    fakeLine = 0;
    ISC_STATUS* status = StatusVector();
    status[0] = isc_arg_gds;
    status[1] = 335544344;
    status[2] = isc_arg_end;
    try {
        IBDataBaseError(codePage, "isc_attach_database");
    } catch (const EIBInterBaseError& e) {
        return e;
    }
    // Reached only if nothing was raised; the empty error then fails the caller's expectations.
    return EIBInterBaseError(0, 0, QString());
}

TEST(StatusVector, MessagesJoinWithCRLFAndLoseOnlyTheLastFullStop) {
    // The full stop after "file" stays because another message follows it; the one after "trying"
    // ends the joined text and goes.
    const EIBInterBaseError e = RaisedWith("I/O error for file.", "Error while trying.", 65535);
    EXPECT_EQ(e.Message(), QStringLiteral("I/O error for file.\r\nError while trying"));
    EXPECT_EQ(e.IBErrorCode(), 335544344);
    EXPECT_EQ(e.SQLCode(), -902);
    EXPECT_EQ(e.FailedCall(), QStringLiteral("isc_attach_database"));
}

TEST(StatusVector, ServerTextIsDecodedWithTheConnectionCodePage) {
    EXPECT_EQ(RaisedWith("a\xF1o", nullptr, 1252).Message(), QStringLiteral("año"));
    // One byte shows the difference between code pages: 0x80 is the euro sign in 1252, while 65535
    // maps it unchanged to U+0080.
    EXPECT_EQ(RaisedWith("\x80", nullptr, 1252).Message(), QStringLiteral("€"));
    EXPECT_EQ(RaisedWith("\x80", nullptr, 65535).Message(), QString(QChar(0x80)));
}

TEST(StatusVector, HasCodeLooksAfterErrorAndNumberEntriesOnly) {
    ISC_STATUS* status = StatusVector();
    // Entries are tag and value pairs, except cstring, which takes three: tag, length and pointer.
    // The walk must step by those sizes to reach isc_arg_number, and must pass over 335544367
    // because a warning tag precedes it.
    const ISC_STATUS vector[] = {
        isc_arg_gds,    335544366, isc_arg_cstring, 3,         0,          isc_arg_string, 0,
        isc_arg_number, 335544577, isc_arg_warning, 335544367, isc_arg_end};
    std::memcpy(status, vector, sizeof vector);
    EXPECT_TRUE(StatusVectorHasCode({1, 335544366}));
    EXPECT_TRUE(StatusVectorHasCode({335544577}));
    EXPECT_FALSE(StatusVectorHasCode({335544367}));
    // 3 is a cstring length, 0 its pointer: not codes.
    EXPECT_FALSE(StatusVectorHasCode({3}));
    EXPECT_FALSE(StatusVectorHasCode({335544000}));
    // A zero tag is isc_arg_end, so the vector now counts as empty and even a search for 0 finds
    // nothing.
    status[0] = 0;
    EXPECT_FALSE(StatusVectorHasCode({0}));
}

// ---- identifiers and numbers

struct IdentifierCase {
    QString (*routine)(int, const QString&);
    int dialect;
    QString name;
    QString expected;
};

class Identifiers : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(Identifiers, AreWrittenForTheDialect) {
    const IdentifierCase& c = GetParam();
    EXPECT_EQ(c.routine(c.dialect, c.name), c.expected);
}

// In dialect 1 names are trimmed and upper-cased, and quotes are ordinary characters. In dialect 3
// QuoteIdentifier keeps blanks and case and doubles inner quotes, so a"b becomes "a""b";
// UnquoteIdentifier undoes such quoting after trimming, and turns an unquoted abc into ABC.
INSTANTIATE_TEST_SUITE_P(
    Table, Identifiers,
    ::testing::Values(IdentifierCase{FormatIdentifier, 1, " \"Abc\" ", "\"ABC\""},
                      IdentifierCase{FormatIdentifier, 3, " name ", "NAME"},
                      IdentifierCase{FormatIdentifier, 3, "\"Mixed\"", "\"\"\"Mixed\"\"\""},
                      IdentifierCase{UnquoteIdentifier, 3, " \"A\"\"b\" ", "A\"b"},
                      IdentifierCase{UnquoteIdentifier, 3, "abc", "ABC"},
                      IdentifierCase{UnquoteIdentifier, 1, "\"abc\"", "\"ABC\""},
                      IdentifierCase{QuoteIdentifier, 1, " abc ", "ABC"},
                      IdentifierCase{QuoteIdentifier, 3, " abc ", "\" abc \""},
                      IdentifierCase{QuoteIdentifier, 3, "a\"b", "\"a\"\"b\""}));

TEST(Numbers, RandomDigitsHaveTheLengthAskedFor) {
    // 0 must give an empty string, and 10 or 25 digits go beyond what one 32-bit integer can
    // always supply.
    for (int length : {0, 1, 9, 10, 25}) {
        const QString digits = RandomDigits(length);
        EXPECT_EQ(digits.size(), length);
        for (QChar c : digits)
            EXPECT_TRUE(c.isDigit());
    }
    for (int i = 0; i < 100; ++i) {
        // The upper bound is exclusive: the allowed results are 5, 6 and 7.
        const int value = RandomInRange(5, 8);
        EXPECT_GE(value, 5);
        EXPECT_LT(value, 8);
    }
}

TEST(Buffers, ReallocZeroFillClearsOnlyTheGrowth) {
    QByteArray buffer("abc");
    ReallocZeroFill(buffer, 6);
    // The explicit 6 is needed because a QByteArray built from the literal alone would stop at the
    // first null.
    EXPECT_EQ(buffer, QByteArray("abc\0\0\0", 6));
    ReallocZeroFill(buffer, 2);
    EXPECT_EQ(buffer, QByteArray("ab"));
}

} // namespace
