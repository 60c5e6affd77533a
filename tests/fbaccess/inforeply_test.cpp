/*
 * Feeds hand-made bytes to the parsers of information replies, with no client call. Apart from
 * one-byte marks, a reply is made of items: a tag byte, a two-byte length with the low byte first,
 * and that many data bytes. Outcome turns a parse into one integer, either the value read or
 * kRefused, so that valid and malformed replies share a table.
 */
#include "fbaccess/IB.h"
#include "fbaccess/IBInfoReply.h"
#include "tests/support/errors.h"

#include <gtest/gtest.h>

#include <ibase.h>

namespace {

template <std::size_t N> QByteArray Bytes(const char (&bytes)[N]) {
    return QByteArray(bytes, N - 1);
}

// Differs from -1, which InfoRecordCount returns when the count is absent.
constexpr int kRefused = -2; // the case raises "Unexpected Output buffer value"

template <class Read> int Outcome(Read read) {
    try {
        return read();
    } catch (const EIBClientError& e) {
        // A client error with another text fails the test here; other exception types are not
        // caught.
        EXPECT_EQ(e.Message(), QStringLiteral("Unexpected Output buffer value"));
        return kRefused;
    }
}

// Replies to a statement's records request, among them inputs found by fuzzing.
TEST(InfoRecordCount, ReadsTheCountAndRefusesLengthsPastTheReply) {
    // In the update count case the outer length 15 covers two items of 7 bytes and the end mark;
    // the walk skips the first item and reads 7 from the second. Length 0xFFFD is -3 as a signed
    // 16-bit number: with the three header bytes it gives a step of 0, so a signed reading would
    // never move on.
    const struct {
        const char* name;
        QByteArray reply;
        int count;
    } cases[] = {
        {"update count",
         Bytes("\x17\x0f\x00\x0d\x04\x00\x02\x00\x00\x00\x0e\x04\x00\x07\x00\x00"
               "\x00\x01"),
         7},
        {"count absent", Bytes("\x17\x07\x00\x0d\x04\x00\x02\x00\x00\x00\x01"), -1},
        {"another reply", Bytes("\x02\x01"), -1},
        {"empty reply", QByteArray(), -1},
        {"outer length past the end", Bytes("\x17\xff\x00\x0e\x04\x00\x07\x00\x00\x00"), kRefused},
        {"fuzz: inner length 0xFFFD", Bytes("\x17\x07\x00\x0d\xfd\xff\x02\x00\x00\x00\x01"),
         kRefused},
        {"fuzz: inner length -3 in 16 bits", Bytes("\x17\x06\x00\x0d\xfd\xff\x0e\x04\x00\x01"),
         kRefused},
        {"fuzz: outer length 0xFFFD", Bytes("\x17\xfd\xff\x0e\x04\x00\x07\x00\x00\x00"), kRefused},
        {"count of 9 bytes", Bytes("\x17\x0c\x00\x0e\x09\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00"),
         kRefused},
        {"truncation mark ends the walk", Bytes("\x17\x04\x00\x02\x0e\x04\x00"), -1},
        {"items cut short end the walk", Bytes("\x17\x02\x00\x0e\x04"), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            Outcome([&] { return InfoRecordCount(c.reply, char(isc_info_req_insert_count)); }),
            c.count)
            << c.name;
}

// Bytes run from low to high: 00 20 is 0x2000, or 8192. A set top bit in the last byte makes the
// value negative.
TEST(TIBInfoReply, IntegersTakeTheSignOfTheirLastByte) {
    const struct {
        QByteArray reply;
        qint64 value;
    } cases[] = {
        {Bytes("\x04\x01\x00\x7f"), 127},
        {Bytes("\x04\x01\x00\xff"), -1},
        {Bytes("\x04\x02\x00\x00\x20"), 8192},
        {Bytes("\x04\x04\x00\xfe\xff\xff\xff"), -2},
        {Bytes("\x04\x08\x00\x01\x00\x00\x00\x01\x00\x00\x00"), 0x100000001LL},
    };
    for (const auto& c : cases) {
        TIBInfoReply items(c.reply);
        // An item must be current before Integer is read, so a failure here ends the test.
        ASSERT_TRUE(items.Next());
        EXPECT_EQ(items.Integer(), c.value);
        EXPECT_FALSE(items.Next());
    }
}

// Blob information: sizes are checked before anything is allocated by them.
TEST(ParseBlobInfo, ReadsTheSizesAndRefusesWhatTheBlobCannotHold) {
    // The total may not exceed the segment count times the largest segment: 3 x 16384 = 49152
    // admits 0x9000 (36864), while 1 x 16 rules out 0x7FFFFFFF.
    const struct {
        const char* name;
        QByteArray reply;
        qint64 total;
    } cases[] = {
        {"three segments",
         Bytes("\x04\x04\x00\x03\x00\x00\x00\x05\x02\x00\x00\x40\x06\x04\x00"
               "\x00\x90\x00\x00\x07\x01\x00\x00\x01"),
         0x9000},
        {"empty blob",
         Bytes("\x04\x04\x00\x00\x00\x00\x00\x05\x02\x00\x00\x00\x06\x04\x00\x00\x00"
               "\x00\x00\x01"),
         0},
        {"fuzz: total claims 2 GiB",
         Bytes("\x04\x04\x00\x01\x00\x00\x00\x05\x02\x00\x10\x00\x06"
               "\x04\x00\xff\xff\xff\x7f\x01"),
         kRefused},
        {"total claims 2^60",
         Bytes("\x04\x04\x00\x01\x00\x00\x00\x05\x02\x00\x10\x00\x06\x08\x00"
               "\x00\x00\x00\x00\x00\x00\x00\x10\x01"),
         kRefused},
        {"negative total", Bytes("\x06\x04\x00\xff\xff\xff\xff\x01"), kRefused},
        {"negative segment count", Bytes("\x04\x04\x00\xff\xff\xff\xff\x01"), kRefused},
        {"total without segments", Bytes("\x06\x04\x00\x10\x00\x00\x00\x01"), kRefused},
        {"length past the reply", Bytes("\x06\x40\x00\x10\x00\x00\x00"), kRefused},
        {"fuzz: length 0xFFFD", Bytes("\x06\xfd\xff\x10\x00\x00\x00\x01"), kRefused},
        {"zero-length value", Bytes("\x06\x00\x00\x01"), kRefused},
    };
    // The cast to int keeps the accepted totals intact, and 2^60 would become 0, so a missed
    // refusal still differs from kRefused.
    for (const auto& c : cases)
        EXPECT_EQ(Outcome([&] { return int(ParseBlobInfo(c.reply).TotalLength); }), c.total)
            << c.name;
}

} // namespace
