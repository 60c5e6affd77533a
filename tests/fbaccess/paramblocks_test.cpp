/*
 * Compares, byte for byte, the connection block (DPB) and the transaction block (TPB) built from
 * lists of "name=value" lines with the bytes expected. One table of cases drives each builder, and
 * a third sends refused lines to either of them and checks the error raised. The closing tests
 * cover text encoding and values that are not numbers. The builders take plain lists and a code
 * page, so nothing here needs an open connection.
 */
#include "fbaccess/IB.h"
#include "fbaccess/IBParamBlocks.h"
#include "tests/support/bytes.h"

#include <gtest/gtest.h>

namespace {

// Appends the characters without their closing zero, because QByteArray stops at it; a block holds
// a length byte instead of a terminator.
QByteArray WithText(QByteArray head, const char* text) {
    return head + QByteArray(text);
}

// One row serves both builders; expected is the whole block, its leading version byte included.
struct BlockCase {
    const char* name;
    QStringList lines;
    QByteArray expected;
};

// googletest finds this overload through the argument's namespace; without it a failing case would
// be printed as a dump of the struct's bytes.
void PrintTo(const BlockCase& c, std::ostream* os) {
    *os << c.name;
}

class DPBBytes : public ::testing::TestWithParam<BlockCase> {};

TEST_P(DPBBytes, MatchTheClientLayout) {
    // Hex with blanks on both sides makes a wrong tag or length visible in the failure text, where
    // raw bytes would be unreadable.
    EXPECT_EQ(BuildDPB(GetParam().lines, 1252).toHex(' '), GetParam().expected.toHex(' '));
}

// After the leading 1 an item is tag, length, value: "user_name=SYSDBA" gives 28, 6 and the six
// letters. Numbers differ in width: num_buffers keeps one byte, so 300 travels as 44, while
// sweep_interval takes four, 20000 being 32 + 78 * 256. Names match without prefix or case, but a
// blank after '=' belongs to the value and counts in its length.
INSTANTIATE_TEST_SUITE_P(
    Lines, DPBBytes,
    ::testing::Values(
        BlockCase{"empty", {}, Bytes({1})},
        BlockCase{"user", {"user_name=SYSDBA"}, WithText(Bytes({1, 28, 6}), "SYSDBA")},
        BlockCase{"prefix and case", {"ISC_DPB_Password=pw"}, WithText(Bytes({1, 29, 2}), "pw")},
        BlockCase{"value keeps its blanks",
                  {"lc_ctype= WIN1252"},
                  WithText(Bytes({1, 48, 8}), " WIN1252")},
        BlockCase{"sql_dialect travels as a number", {"sql_dialect=3"}, Bytes({1, 63, 1, 3})},
        BlockCase{"role", {"sql_role_name=R"}, WithText(Bytes({1, 60, 1}), "R")},
        BlockCase{"role_name is the role too", {"role_name=R"}, WithText(Bytes({1, 60, 1}), "R")},
        BlockCase{"one-byte number", {"num_buffers=300"}, Bytes({1, 5, 1, 300 & 0xFF})},
        BlockCase{"force_write", {"force_write=1"}, Bytes({1, 24, 1, 1})},
        BlockCase{"sweep ignores its value", {"sweep=99"}, Bytes({1, 10, 1, 2})},
        BlockCase{"sweep_interval, least significant byte first",
                  {"sweep_interval=20000"},
                  Bytes({1, 22, 4, 32, 78, 0, 0})},
        BlockCase{"switch", {"activate_shadow=x"}, Bytes({1, 21, 1, 0})},
        BlockCase{
            "blank name and lines without '=' are skipped", {"", "  =x", "user_name"}, Bytes({1})},
        BlockCase{"several lines in order",
                  {"user_name=A", "password=B", "lc_ctype=NONE"},
                  WithText(WithText(WithText(Bytes({1, 28, 1}), "A") + Bytes({29, 1}), "B") +
                               Bytes({48, 4}),
                           "NONE")}));

// A separate fixture class, since sharing DPBBytes would run both builders on both tables.
class TPBBytes : public ::testing::TestWithParam<BlockCase> {};

TEST_P(TPBBytes, MatchTheClientLayout) {
    EXPECT_EQ(BuildTPB(GetParam().lines, 1252).toHex(' '), GetParam().expected.toHex(' '));
}

// An empty list gives no bytes, yet a single blank line gives the version byte 3. The one-byte
// codes carry no length, and what follows '=' is dropped for them: "wait=ignored" adds just 6. The
// lock lines do carry a value: "lock_write=TABLA" becomes 11, 5 and the five letters.
INSTANTIATE_TEST_SUITE_P(
    Lines, TPBBytes,
    ::testing::Values(
        BlockCase{"no lines: no block at all", {}, QByteArray()},
        BlockCase{"the read-only list",
                  {"read", "read_committed", "rec_version", "nowait"},
                  Bytes({3, 8, 15, 17, 7})},
        BlockCase{"the read-write list",
                  {"write", "read_committed", "rec_version", "nowait"},
                  Bytes({3, 9, 15, 17, 7})},
        BlockCase{
            "prefix, case and '='", {"isc_tpb_CONCURRENCY", "wait=ignored"}, Bytes({3, 2, 6})},
        BlockCase{"a blank line adds nothing", {"read", "  ", "nowait"}, Bytes({3, 8, 7})},
        BlockCase{"only blank lines: the version byte", {""}, Bytes({3})},
        BlockCase{"lock_write names its table",
                  {"lock_write=TABLA"},
                  WithText(Bytes({3, 11, 5}), "TABLA")},
        BlockCase{"lock_read", {"lock_read=T"}, WithText(Bytes({3, 10, 1}), "T")},
        BlockCase{
            "the remaining one-byte codes",
            {"consistency", "shared", "protected", "exclusive", "ignore_limbo", "no_rec_version"},
            Bytes({3, 1, 3, 4, 5, 14, 18})}));

struct RefusedCase {
    const char* name;
    // True sends the line to BuildDPB, false to BuildTPB.
    bool dpb;
    QString line;
    TIBClientError code;
    QString message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedParams : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedParams, RaiseTheErrorThatNamesThem) {
    const RefusedCase& c = GetParam();
    try {
        if (c.dpb)
            BuildDPB({c.line}, 1252);
        else
            BuildTPB({c.line}, 1252);
        // Reached only when the builder accepted the line; FAIL records the failure and returns,
        // so the handler below cannot hide it.
        FAIL() << "no error";
    } catch (const EIBClientError& e) {
        EXPECT_EQ(e.Message(), c.message);
        // The client's own error number is reported as the SQL code, and the server code stays 0.
        EXPECT_EQ(e.SQLCode(), int(c.code));
        EXPECT_EQ(e.IBErrorCode(), 0);
    }
}

// An unknown name is quoted as typed, prefix and case included, whereas an unsupported one is
// quoted as the full constant: "page_size" is reported as isc_dpb_page_size. Blanks around a name
// are part of it, so "lc_ctype " is unknown. 256 characters is the first length that one length
// byte, at most 255, cannot hold.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedParams,
    ::testing::Values(
        RefusedCase{"dpb unknown", true, "colour=red", ibeDPBConstantUnknownEx,
                    "DPB Constant (colour) is unknown"},
        RefusedCase{"dpb blank before '=' is part of the name", true, "lc_ctype =WIN1252",
                    ibeDPBConstantUnknownEx, "DPB Constant (lc_ctype ) is unknown"},
        RefusedCase{"dpb unknown keeps the name as written", true, "ISC_DPB_Colour=1",
                    ibeDPBConstantUnknownEx, "DPB Constant (ISC_DPB_Colour) is unknown"},
        RefusedCase{"dpb unsupported", true, "page_size=8192", ibeDPBConstantNotSupported,
                    "DPB Constant (isc_dpb_page_size) is unsupported"},
        RefusedCase{"dpb unsupported, prefix removed", true, "isc_dpb_set_db_sql_dialect=1",
                    ibeDPBConstantNotSupported,
                    "DPB Constant (isc_dpb_set_db_sql_dialect) is unsupported"},
        RefusedCase{"tpb unknown", false, "readonly", ibeTPBConstantUnknownEx,
                    "TPB Constant (readonly) is unknown"},
        RefusedCase{"tpb unknown, name part only", false, "Colour=red", ibeTPBConstantUnknownEx,
                    "TPB Constant (Colour) is unknown"},
        RefusedCase{"tpb leading blank", false, " read", ibeTPBConstantUnknownEx,
                    "TPB Constant ( read) is unknown"},
        RefusedCase{"tpb unsupported", false, "isc_tpb_autocommit", ibeTPBConstantNotSupported,
                    "TPB Constant (isc_tpb_autocommit) is unsupported"},
        RefusedCase{"tpb verb_time", false, "verb_time", ibeTPBConstantNotSupported,
                    "TPB Constant (isc_tpb_verb_time) is unsupported"},
        RefusedCase{"dpb value too long", true, "user_name=" + QString(256, 'u'), ibeNotSupported,
                    "DPB value of user_name is longer than 255 bytes"},
        RefusedCase{"tpb table name too long", false, "lock_read=" + QString(256, 't'),
                    ibeNotSupported, "TPB value of lock_read is longer than 255 bytes"}));

TEST(ParamBlocks, TextValuesTravelInTheConnectionCodePage) {
    // The length byte counts encoded bytes, not characters: four here, five in UTF-8 (65001),
    // where the ñ takes two. The literal is split because a hex escape would otherwise swallow the
    // following "a" as another digit.
    EXPECT_EQ(BuildDPB({QStringLiteral("user_name=Peña")}, 1252),
              Bytes({1, 28, 4}) + QByteArray("Pe\xF1"
                                             "a"));
    EXPECT_EQ(BuildDPB({QStringLiteral("user_name=Peña")}, 65001),
              Bytes({1, 28, 5}) + QByteArray("Pe\xC3\xB1"
                                             "a"));
    // Code page 1252 has no check mark; the builder must raise instead of sending a substitute
    // character.
    EXPECT_THROW(BuildDPB({QStringLiteral("user_name=✓")}, 1252), EConvertError);
}

TEST(ParamBlocks, NumbersThatAreNotNumbersRaise) {
    EXPECT_THROW(BuildDPB({QStringLiteral("num_buffers=many")}, 1252), EConvertError);
}

} // namespace
