/*
 * Runs a table of Spanish tax ids through CheckSpanishTaxId, which returns the verdict and also
 * writes to both of its arguments. The id comes back upper-cased and, for the known shapes,
 * without dots and dashes; the second argument receives the id with the control character it ought
 * to have.
 */
#include "base/vexutilsbase.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckSpanishTaxIdTest, NifNieCifAndNormalisation) {
    // A marker no real id can equal: rows expecting it prove that the second argument was left
    // untouched.
    const char* unset = "<unset>";
    // An invalid id can still be normalized: 12345678 mod 23 is 14, which gives Z, so "12345678A"
    // fails but yields "12345678Z". "A1234567890" keeps its first seven digits, whose control
    // digit is 4.
    const struct {
        const char* id;
        bool valid;
        const char* cleaned;
        const char* normalized;
    } cases[] = {
        // NIF
        {"12345678Z", true, "12345678Z", "12345678Z"},
        {"12345678z", true, "12345678Z", "12345678Z"},
        {"12.345.678-z", true, "12345678Z", "12345678Z"},
        {"12345678A", false, "12345678A", "12345678Z"},
        {"1234567L", true, "1234567L", "1234567L"},
        {"123456", false, "123456", "0123456S"}, // padded to seven digits
        // NIE
        {"X-1234567-L", true, "X1234567L", "X1234567L"},
        {"Y1234567X", true, "Y1234567X", "Y1234567X"},
        {"Z1234567R", true, "Z1234567R", "Z1234567R"},
        {"Z1234567A", false, "Z1234567A", "Z1234567R"},
        // CIF
        {"B12345674", true, "B12345674", "B12345674"},
        {"b-1234567-d", true, "B1234567D", "B1234567D"}, // a typed letter asks for a letter
        {"P1234567D", true, "P1234567D", "P1234567D"},
        {"P12345674", false, "P12345674", "P1234567D"},
        {"Q0000000J", true, "Q0000000J", "Q0000000J"},
        {"A1234567890", false, "A1234567890", "A12345674"},
        // Foreign and VAT numbers are not checked
        {"ES12345678", true, "ES12345678", "ES12345678"},
        {"fr123", true, "FR123", "FR123"},
        // No known shape: the id is only upper-cased
        {"B123456", false, "B123456", unset},
        {"123456789", false, "123456789", unset},
        {"T1234567", false, "T1234567", unset},
        {"x", false, "X", unset}, // no digits: nothing to regroup
        {"", false, "", unset},
    };
    for (const auto& c : cases) {
        // Needs a fresh variable per row, since the call rewrites the id in place.
        QString id = QString::fromUtf8(c.id);
        QString normalized = QString::fromUtf8(unset);
        EXPECT_EQ(CheckSpanishTaxId(id, normalized), c.valid) << c.id;
        EXPECT_EQ(id, QString::fromUtf8(c.cleaned)) << c.id;
        EXPECT_EQ(normalized, QString::fromUtf8(c.normalized)) << c.id;
    }
}

} // namespace
