#include "base/asciicase.h"

#include <gtest/gtest.h>

namespace {

// Only a-z and A-Z change: letters with accents, ñ, ß and the Turkish i keep their form,
// as the run-time library's UpperCase and LowerCase leave them.
TEST(AsciiCase, OnlyAsciiLettersChange) {
    struct Case {
        const char* text;
        const char* upper;
        const char* lower;
    };
    const Case cases[] = {
        {"Año niño", "AñO NIñO", "año niño"},
        {"ÁÉÍÓÚ Ñ áéíóú", "ÁÉÍÓÚ Ñ áéíóú", "ÁÉÍÓÚ Ñ áéíóú"},
        {"straße İı", "STRAßE İı", "straße İı"},
        {"@[`{ azAZ 09", "@[`{ AZAZ 09", "@[`{ azaz 09"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(UpperCaseAscii(text), QString::fromUtf8(c.upper)) << c.text;
        EXPECT_EQ(LowerCaseAscii(text), QString::fromUtf8(c.lower)) << c.text;
    }
}

TEST(AsciiCase, SameTextIgnoresAsciiCaseOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"WIN1252", "win1252", true}, {"Aviso", "AVISO", true}, {"año", "AÑO", false},
        {"año", "AñO", true},         {"abc", "abcd", false},   {"", "", true},
        {"Straße", "STRASSE", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameTextAscii(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same)
            << c.a << " / " << c.b;
}

} // namespace
