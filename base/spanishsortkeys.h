#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <vector>

// The first sixteen bytes of a text's collation key (zeros past its end) as two numbers: two
// texts whose heads differ compare as their heads do; equal heads leave it open. Small enough
// to keep beside each text, so that most comparisons read no characters.
struct SpanishKeyHead {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    auto operator<=>(const SpanishKeyHead&) const = default;
};

// The collation keys of many texts in the string lists' order (Spanish collation, see
// CompareSpanishText), kept side by side in one block, so that sorting many records
// compares bytes in one place rather than following a chain of objects per text.
// Compare gives what SpanishTextKey::Compare gives.
class SpanishSortKeys {
public:
    explicit SpanishSortKeys(bool caseSensitive);

    // Adds a text's key; returns its number.
    int Add(const QString& text);
    int Compare(int a, int b) const;
    // The first sixteen bytes of a key: keys whose heads differ compare as their heads do.
    // Texts sharing a prefix of eight bytes are common (a word and a blank already fill
    // them), and a comparison the head leaves open reads the keys far apart in the block.
    SpanishKeyHead Head(int key) const;

private:
    const unsigned char* Bytes(int key) const { return bytes_.data() + starts_[key]; }

    bool caseSensitive_;
    std::vector<unsigned char> bytes_;  // every key with its closing zero byte
    std::vector<std::uint32_t> starts_; // where each key starts in bytes_
    std::vector<QString> texts_;        // for keys that tie
};

// The head of one text's key, without keeping the key.
SpanishKeyHead SpanishKeyHeadOf(const QString& text, bool caseSensitive);

// Collation ignores control characters and equates canonically equivalent forms; this
// breaks such ties (< 0, 0 or > 0) so that only texts the same under the case rule compare
// equal, which keeps the order total.
int BreakSpanishTie(const QString& a, const QString& b, bool caseSensitive);
