/*
 * Checks the conversion between QString and bytes by code page number, in both directions. Small
 * helpers build the expected bytes, which are compared with what EncodeText and DecodeText return,
 * both for pages that have a constant and for plain numbers such as 1251 and 850. The last tests
 * cover what cannot be converted: a character the page lacks becomes a question mark or raises, as
 * the caller chooses, and an unknown page number raises EConvertError.
 */
#include "base/codepages.h"
#include "base/exception.h"

#include <gtest/gtest.h>

#include <QStringDecoder>

namespace {

// The list holds unsigned char so that values above 0x7F, such as 0xF1, can be written in braces
// without a narrowing error where char is signed.
QByteArray Bytes(std::initializer_list<unsigned char> bytes) {
    QByteArray out;
    for (unsigned char b : bytes)
        out.append(static_cast<char>(b));
    return out;
}

QByteArray AllBytes() {
    QByteArray out;
    // The counter is an int: an unsigned char would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b)
        out.append(static_cast<char>(b));
    return out;
}

TEST(CodePages, EveryByteRoundTripsThroughWindows1252AsTheConverterReadsIt) {
    const QByteArray all = AllBytes();
    const QString text = DecodeText(all, CP_WIN1252);
    ASSERT_EQ(text.size(), 256);
    // The fast path agrees with the named converter, the five undefined bytes included.
    QStringDecoder icu("windows-1252");
    EXPECT_EQ(text, QString(icu.decode(all)));
    // Raise makes a character with no byte of its own fail the test by an exception, rather than
    // slip through as a question mark.
    EXPECT_EQ(EncodeText(text, CP_WIN1252, Unmappable::Raise), all);
    EXPECT_EQ(CodePageName(CP_WIN1252), QStringLiteral("windows-1252"));
}

TEST(CodePages, SpanishTextAndTheEuroThroughWindows1252) {
    const QString text = QStringLiteral("ñ á €");
    const QByteArray bytes = Bytes({0xF1, 0x20, 0xE1, 0x20, 0x80});
    EXPECT_EQ(EncodeText(text, CP_WIN1252, Unmappable::Raise), bytes);
    EXPECT_EQ(DecodeText(bytes, CP_WIN1252), text);
}

TEST(CodePages, NonePassesBytesOneToOne) {
    const QByteArray all = AllBytes();
    const QString text = DecodeText(all, CP_NONE);
    // A shorter text would make the indexing below run past its end, so a wrong size stops the
    // test here.
    ASSERT_EQ(text.size(), 256);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(text[b].unicode(), b);
    EXPECT_EQ(EncodeText(text, CP_NONE, Unmappable::Raise), all);
    // 0x80 is the byte 0x80 here, not the euro sign.
    EXPECT_EQ(EncodeText(QStringLiteral("€"), CP_NONE), QByteArray("?"));
}

TEST(CodePages, Utf8AndTheDefaultCodePage) {
    // The accented letters take two bytes in UTF-8, the euro sign three and the emoji four; in the
    // QString the emoji is a surrogate pair.
    const QString text = QStringLiteral("Compañía € 😀");
    EXPECT_EQ(EncodeText(text, CP_UTF8, Unmappable::Raise), text.toUtf8());
    EXPECT_EQ(DecodeText(text.toUtf8(), CP_UTF8), text);
    EXPECT_EQ(CodePageName(CP_ACP), QStringLiteral("UTF-8"));
    EXPECT_EQ(EncodeText(text, CP_ACP), text.toUtf8());
    EXPECT_EQ(DecodeText(text.toUtf8(), CP_ACP), text);
}

TEST(CodePages, CodePagesOutsideTheFastPathGoThroughTheConverter) {
    const QString cyrillic = QStringLiteral("Привет");
    const QByteArray cp1251 = Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2});
    EXPECT_EQ(EncodeText(cyrillic, 1251, Unmappable::Raise), cp1251);
    EXPECT_EQ(DecodeText(cp1251, 1251), cyrillic);

    // Code page 850 puts ñ at 0xA4, while windows-1252 has it at 0xF1, so using the wrong table
    // would show.
    const QString spanish = QStringLiteral("ñá");
    const QByteArray cp850 = Bytes({0xA4, 0xA0});
    EXPECT_EQ(EncodeText(spanish, 850, Unmappable::Raise), cp850);
    EXPECT_EQ(DecodeText(cp850, 850), spanish);
}

struct UnmappableCase {
    quint16 codePage;
    QString text;
    QByteArray replaced;
    QString character; // as the error names it
    QString codePoint;
};

TEST(CodePages, UnmappableCharactersBecomeAQuestionMarkOrRaiseNamingThem) {
    // An emoji is two UTF-16 units but one character: "a😀b" must give a single question mark, and
    // the error must name U+1F600 rather than half of the pair.
    const UnmappableCase cases[] = {
        {CP_WIN1252, QStringLiteral("aΩb"), "a?b", QStringLiteral("Ω"), QStringLiteral("U+03A9")},
        {CP_WIN1252, QStringLiteral("a😀b"), "a?b", QStringLiteral("😀"), QStringLiteral("U+1F600")},
        {CP_LATIN1, QStringLiteral("x€"), "x?", QStringLiteral("€"), QStringLiteral("U+20AC")},
        {1251, QStringLiteral("añb"), "a?b", QStringLiteral("ñ"), QStringLiteral("U+00F1")},
        {850, QStringLiteral("a€b"), "a?b", QStringLiteral("€"), QStringLiteral("U+20AC")},
        {850, QStringLiteral("😀ñ"), Bytes({'?', 0xA4}), QStringLiteral("😀"),
         QStringLiteral("U+1F600")},
    };
    for (const UnmappableCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << " " << c.text.toStdString());
        EXPECT_EQ(EncodeText(c.text, c.codePage, Unmappable::Replace), c.replaced);
        try {
            EncodeText(c.text, c.codePage, Unmappable::Raise);
            ADD_FAILURE() << "no error raised";
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1Char('"') + c.character + QLatin1Char('"')))
                << e.what();
            EXPECT_TRUE(e.Message().contains(c.codePoint)) << e.what();
            EXPECT_TRUE(e.Message().contains(QString::number(c.codePage))) << e.what();
        }
    }
}

TEST(CodePages, UnknownCodePagesRaise) {
    EXPECT_FALSE(IsKnownCodePage(12345));
    EXPECT_TRUE(CodePageName(12345).isEmpty());
    // The letter would be the same byte in any ASCII-based page, so it is the page number alone
    // that makes this raise.
    EXPECT_THROW(EncodeText(QStringLiteral("a"), 12345), EConvertError);
    EXPECT_THROW(DecodeText(QByteArray("a"), 12345), EConvertError);
    EXPECT_TRUE(IsKnownCodePage(CP_NONE));
    EXPECT_TRUE(IsKnownCodePage(1251));
}

} // namespace
