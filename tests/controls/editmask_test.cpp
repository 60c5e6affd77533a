/*
 * Checks how TEditMaskInfo turns a mask of up to three sections into a Qt input mask, and how it
 * reduces the displayed text to the value.
 */
#include "controls/vexdbedit/editmask.h"

#include <gtest/gtest.h>

namespace {

TEST(EditMask, ComponentLibraryMasksBecomeQtMasks) {
    struct Case {
        const char* mask;
        const char* qt;
        bool saveLiterals;
    };
    // The digit codes swap: 9 is optional in the source and becomes 0, while 0 is required and
    // becomes 9. The second section gives only the flag, 1 for true and 0 for false.
    const Case cases[] = {
        {"!90/90/0000;1;_", "09/09/9999;_", true}, // optional and required digits
        {"LL-000;0;_", "AA-999;_", false},         // letters; literals not kept
        {">LLL;1; ", ">AAA; ", true},              // upper case
        {"<>Aa;1;*", "!Nn;*", true},               // case off; letters or digits
        {"Cc\\A#;1;_", "Xx\\A#;_", true},          // any character; an escaped literal
        {"(999) a", "(000) n; ", true},            // no sections: keep, blank
    };
    for (const Case& c : cases) {
        const TEditMaskInfo info{QString::fromLatin1(c.mask)};
        EXPECT_EQ(info.InputMask(), QString::fromLatin1(c.qt)) << c.mask;
        EXPECT_EQ(info.SaveLiterals(), c.saveLiterals) << c.mask;
    }
    EXPECT_TRUE(TEditMaskInfo(QString()).IsEmpty());
}

TEST(EditMask, ValueTextFromTheDisplayedText) {
    const TEditMaskInfo kept(QStringLiteral("LL-000;1;_"));
    EXPECT_EQ(kept.ValueText(QStringLiteral("XY-123")), "XY-123");
    // Unfilled blanks at the end are cut off.
    EXPECT_EQ(kept.ValueText(QStringLiteral("XY-1__")), "XY-1");
    // The dash belongs to the mask and does not count as input.
    EXPECT_TRUE(kept.NothingEntered(QStringLiteral("__-___")));
    EXPECT_EQ(kept.ValueText(QStringLiteral("__-___")), "") << "nothing entered: no value";

    const TEditMaskInfo dropped(QStringLiteral("00/00/0000;0;_"));
    // Section 0 drops the slashes: 05/03/2026 gives 05032026.
    EXPECT_EQ(dropped.ValueText(QStringLiteral("05/03/2026")), "05032026");
    EXPECT_FALSE(dropped.NothingEntered(QStringLiteral("0_/__/____")));
}

} // namespace
