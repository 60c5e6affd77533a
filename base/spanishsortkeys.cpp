/*
 * Turns texts into ICU collation keys for Spanish, so that ordering texts becomes comparing bytes.
 * Add appends a key to one shared block and returns the number that Compare and Head take; Compare
 * falls back on the kept texts when two keys are equal. SpanishKeyHeadOf computes the same
 * sixteen-byte head for a single text without storing its key. Both ways take the calling thread's
 * collator for the wanted case mode.
 */
#include "base/spanishsortkeys.h"

#include "base/exception.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

// The collation the string lists use: Spanish; without case sensitivity, the secondary
// strength (accents count, case does not).
CollatorPtr OpenSpanishCollator(bool caseSensitive) {
    UErrorCode status = U_ZERO_ERROR;
    CollatorPtr collator(ucol_open("es_ES", &status));
    // Warnings, such as ICU falling back to a more general locale, do not count as failures here.
    if (U_FAILURE(status))
        throw Exception(QStringLiteral("Spanish collation not available: %1")
                            .arg(QString::fromLatin1(u_errorName(status))));
    if (!caseSensitive)
        ucol_setStrength(collator.get(), UCOL_SECONDARY);
    return collator;
}

// One per thread and case mode: a collator must not be shared across threads.
const UCollator* SpanishCollator(bool caseSensitive) {
    // Both collators open on a thread's first call, whichever mode it asks for. If opening throws,
    // the next call on that thread tries again.
    thread_local const CollatorPtr sensitive = OpenSpanishCollator(true);
    thread_local const CollatorPtr insensitive = OpenSpanishCollator(false);
    return caseSensitive ? sensitive.get() : insensitive.get();
}

int Sign(int r) {
    return (r > 0) - (r < 0);
}

// Eight bytes as one number, the first the most significant.
std::uint64_t BigEndian(const unsigned char* bytes) {
    std::uint64_t number = 0;
    // Bytes 01 02 followed by six zeros give 0x0102000000000000, so comparing the numbers agrees
    // with comparing the bytes.
    for (int i = 0; i < 8; ++i)
        number = (number << 8) | bytes[i];
    return number;
}

} // namespace

SpanishSortKeys::SpanishSortKeys(bool caseSensitive) : caseSensitive_(caseSensitive) {}

int SpanishSortKeys::Add(const QString& text) {
    const UCollator* collator = SpanishCollator(caseSensitive_);
    const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = static_cast<std::int32_t>(text.size());
    const std::size_t start = bytes_.size();
    // A first guess: ten characters get 104 bytes. When that is too small, ICU returns the size it
    // needs and the second round uses exactly that.
    std::size_t room = 64 + static_cast<std::size_t>(length) * 4;
    for (;;) {
        bytes_.resize(start + room);
        const std::int32_t needed = ucol_getSortKey(collator, chars, length, bytes_.data() + start,
                                                    static_cast<std::int32_t>(room));
        if (needed <= static_cast<std::int32_t>(room)) {
            // The size includes the closing zero, which Compare and Head rely on to find the key's
            // end.
            bytes_.resize(start + static_cast<std::size_t>(needed));
            break;
        }
        room = static_cast<std::size_t>(needed);
    }
    starts_.push_back(static_cast<std::uint32_t>(start));
    texts_.push_back(text);
    return static_cast<int>(starts_.size()) - 1;
}

int SpanishSortKeys::Compare(int a, int b) const {
    // A sort key holds no zero byte before its closing one, and strcmp compares bytes as unsigned,
    // so it gives the collation order.
    const int byKey = Sign(std::strcmp(reinterpret_cast<const char*>(Bytes(a)),
                                       reinterpret_cast<const char*>(Bytes(b))));
    if (byKey != 0)
        return byKey;
    // Equal keys: the string lists' own tie rule.
    return BreakSpanishTie(texts_[static_cast<std::size_t>(a)], texts_[static_cast<std::size_t>(b)],
                           caseSensitive_);
}

SpanishKeyHead SpanishSortKeys::Head(int key) const {
    unsigned char head[16] = {}; // a shorter key ends in zeros
    const unsigned char* bytes = Bytes(key);
    // Stopping at the closing zero keeps the next key's bytes out of the head.
    for (int i = 0; i < 16 && bytes[i] != 0; ++i)
        head[i] = bytes[i];
    return {BigEndian(head), BigEndian(head + 8)};
}

SpanishKeyHead SpanishKeyHeadOf(const QString& text, bool caseSensitive) {
    const UCollator* collator = SpanishCollator(caseSensitive);
    const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = static_cast<std::int32_t>(text.size());
    unsigned char key[128];
    std::vector<unsigned char> longKey;
    unsigned char* bytes = key;
    const std::int32_t needed = ucol_getSortKey(collator, chars, length, key, sizeof key);
    // The key did not fit on the stack, so it is made again in a buffer of the reported size.
    if (needed > static_cast<std::int32_t>(sizeof key)) {
        longKey.resize(static_cast<std::size_t>(needed));
        ucol_getSortKey(collator, chars, length, longKey.data(), needed);
        bytes = longKey.data();
    }
    unsigned char head[16] = {};
    // Bytes beyond the key are uninitialised and must not be copied: a five-byte key leaves eleven
    // zeros, as in Head.
    std::memcpy(head, bytes, std::min<std::size_t>(sizeof head, static_cast<std::size_t>(needed)));
    return {BigEndian(head), BigEndian(head + 8)};
}

int BreakSpanishTie(const QString& a, const QString& b, bool caseSensitive) {
    if (caseSensitive)
        return Sign(QString::compare(a, b));
    // Folding both sides makes texts that differ just in case tie at 0.
    return Sign(QString::compare(a.toCaseFolded(), b.toCaseFolded()));
}
