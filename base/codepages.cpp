/*
 * Turns text into bytes and back by code-page number. Both directions first replace CP_ACP by the
 * default page and then choose a route: UTF-8 goes to Qt's direct functions, Windows-1252, Latin-1
 * and NONE are mapped one byte per character, and the rest go through a Qt converter whose name
 * comes from the table. When encoding by the last two routes, a character the page lacks ends in
 * Unmapped, which gives "?" or raises as the caller's policy asks.
 */
#include "base/codepages.h"

#include "base/exception.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace {

struct CodePageEntry {
    quint16 number;
    const char* name;
};

// Searched from the start by CodePageName, so the order carries no meaning. An entry alone does
// not make a page convertible: Qt must also have a converter of that name, or encoding and
// decoding raise.
constexpr CodePageEntry kCodePages[] = {
    {437, "IBM437"},        {850, "IBM850"},        {852, "IBM852"},        {866, "IBM866"},
    {874, "windows-874"},   {932, "Shift_JIS"},     {936, "GBK"},           {949, "windows-949"},
    {950, "Big5"},          {1200, "UTF-16LE"},     {1250, "windows-1250"}, {1251, "windows-1251"},
    {1252, "windows-1252"}, {1253, "windows-1253"}, {1254, "windows-1254"}, {1255, "windows-1255"},
    {1256, "windows-1256"}, {1257, "windows-1257"}, {1258, "windows-1258"}, {20127, "US-ASCII"},
    {20866, "KOI8-R"},      {21866, "KOI8-U"},      {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},
    {28595, "ISO-8859-5"},  {28597, "ISO-8859-7"},  {28605, "ISO-8859-15"}, {65001, "UTF-8"},
};

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five bytes it leaves undefined
// map to the C1 controls of the same value, so every byte round-trips.
constexpr std::array<char16_t, 32> kWin1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The next character of the text: a surrogate pair is one character.
char32_t NextCodePoint(const QString& text, qsizetype* i) {
    // Leaves *i after what was read, one or two units further on. An unpaired surrogate comes back
    // as its own value, so the loops that call this still advance.
    const QChar c = text[(*i)++];
    if (c.isHighSurrogate() && *i < text.size() && text[*i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[(*i)++]);
    return c.unicode();
}

[[noreturn]] void CannotHold(char32_t c, quint16 codePage) {
    throw EConvertError(
        QStringLiteral("El carácter \"%1\" (U+%2) no se puede representar en la página de "
                       "códigos %3.")
            .arg(QString::fromUcs4(&c, 1),
                 QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')),
                 QString::number(codePage)));
}

// What stands for a character the code page cannot hold, unless the caller wants an error.
char Unmapped(char32_t c, quint16 codePage, Unmappable policy) {
    if (policy == Unmappable::Raise)
        CannotHold(c, codePage);
    return '?';
}

// Gives -1 when no byte fits. U+20AC is found at index 0 of the table and becomes 0x80; U+0081 is
// found at index 1 and becomes 0x81; U+0080 is in neither range nor table and gives -1.
int Win1252Byte(char32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<int>(u);
    for (int i = 0; i < 32; ++i)
        if (kWin1252High[i] == u)
            return 0x80 + i;
    return -1;
}

QByteArray EncodeSingleByte(const QString& text, quint16 codePage, Unmappable policy) {
    QByteArray out;
    // An upper bound: each character gives one byte, and a surrogate pair takes two units of the
    // text for its single byte.
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const char32_t u = NextCodePoint(text, &i);
        int b = -1;
        if (codePage == CP_WIN1252)
            b = Win1252Byte(u);
        else if (u <= 0xFF)
            b = static_cast<int>(u);
        out.append(b < 0 ? Unmapped(u, codePage, policy) : static_cast<char>(b));
    }
    return out;
}

[[noreturn]] void RaiseUnknownCodePage(quint16 codePage) {
    throw EConvertError(QStringLiteral("Página de códigos %1 desconocida.").arg(codePage));
}

// The name a Qt converter goes by; raises for a code page the table does not know.
QByteArray ConverterName(quint16 codePage) {
    const QString name = CodePageName(codePage);
    if (name.isEmpty())
        RaiseUnknownCodePage(codePage);
    return name.toLatin1();
}

QByteArray EncodeWithConverter(const QString& text, quint16 codePage, Unmappable policy) {
    const QByteArray name = ConverterName(codePage);
    // Stateless makes each call stand alone: an incomplete sequence counts as an error at once
    // instead of being kept for a next call.
    QStringEncoder encoder(name.constData(), QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        RaiseUnknownCodePage(codePage);
    QByteArray out = encoder.encode(text);
    if (!encoder.hasError())
        return out;
    // The converter puts its own substitute (0x1A, 0x7F, ...) for what it cannot hold: go
    // again a character at a time, only on this path.
    out.clear();
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        const char32_t u = NextCodePoint(text, &i);
        // A new encoder per character, because the error mark stays set once raised and would
        // blame every later character too.
        QStringEncoder one(name.constData(), QStringConverter::Flag::Stateless);
        // The slice covers both halves of a surrogate pair, so the encoder sees a whole character.
        const QByteArray bytes = one.encode(QStringView(text).sliced(start, i - start));
        if (one.hasError())
            out.append(Unmapped(u, codePage, policy));
        else
            out.append(bytes);
    }
    return out;
}

} // namespace

QString CodePageName(quint16 codePage) {
    const quint16 cp = ResolveCodePage(codePage);
    // NONE has no row in the table and would otherwise count as unknown.
    if (cp == CP_NONE)
        return QStringLiteral("NONE");
    for (const auto& e : kCodePages)
        if (e.number == cp)
            return QString::fromLatin1(e.name);
    return QString();
}

bool IsKnownCodePage(quint16 codePage) {
    return !CodePageName(codePage).isEmpty();
}

QByteArray EncodeText(const QString& text, quint16 codePage, Unmappable policy) {
    const quint16 cp = ResolveCodePage(codePage);
    if (cp == CP_UTF8)
        return text.toUtf8();
    // NONE is encoded like Latin-1: values up to 0xFF become the byte of the same value, and
    // anything above follows the policy.
    if (cp == CP_WIN1252 || cp == CP_LATIN1 || cp == CP_NONE)
        return EncodeSingleByte(text, cp, policy);
    return EncodeWithConverter(text, cp, policy);
}

QString DecodeText(const char* data, qsizetype size, quint16 codePage) {
    const quint16 cp = ResolveCodePage(codePage);
    if (cp == CP_UTF8)
        return QString::fromUtf8(data, size);
    if (cp == CP_LATIN1 || cp == CP_NONE)
        return QString::fromLatin1(data, size);
    if (cp == CP_WIN1252) {
        // One byte gives one character here, so the size is exact. The loop must fill every place,
        // since the string starts uninitialised.
        QString out(size, Qt::Uninitialized);
        QChar* q = out.data();
        for (qsizetype i = 0; i < size; ++i) {
            const auto b = static_cast<unsigned char>(data[i]);
            *q++ = QChar(b >= 0x80 && b < 0xA0 ? kWin1252High[b - 0x80] : char16_t(b));
        }
        return out;
    }
    // ConverterName raises for a number outside the table, before any decoder is built.
    QStringDecoder decoder(ConverterName(cp).constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) // an invalid decoder gives empty text: never lose it silently
        RaiseUnknownCodePage(cp);
    return decoder.decode(QByteArrayView(data, size));
}

QString DecodeText(const QByteArray& bytes, quint16 codePage) {
    return DecodeText(bytes.constData(), bytes.size(), codePage);
}
