/*
 * Checks the translations between Qt's keys, shortcuts and colours and the numeric codes the forms
 * use. Tables of pairs are run in both directions, so a wrong entry on either side shows up.
 * Inputs without a counterpart are checked apart, as they have a fixed answer: 0, an empty
 * sequence or an invalid colour.
 */
#include "platform/forms/TColor.h"
#include "platform/forms/keycodes.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

TEST(KeyCodes, QtKeysMapToVirtualKeysAndBack) {
    const struct {
        int qt;
        int vk;
    } cases[] = {
        {Qt::Key_Return, VK_RETURN}, {Qt::Key_Escape, 0x1B},  {Qt::Key_F2, 0x71},
        {Qt::Key_F12, VK_F12},       {Qt::Key_A, 'A'},        {Qt::Key_5, '5'},
        {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_Down, VK_DOWN}, {Qt::Key_Delete, VK_DELETE},
        {Qt::Key_Tab, VK_TAB},
    };
    // Each pair must hold both ways, so only one-to-one keys belong in the table. Key_Enter stays
    // out: it also gives VK_RETURN, which maps back to Key_Return.
    for (const auto& c : cases) {
        EXPECT_EQ(VirtualKeyFromQt(c.qt), c.vk) << c.qt;
        EXPECT_EQ(QtKeyFromVirtualKey(c.vk), c.qt) << c.vk;
    }
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Enter), VK_RETURN); // the keypad's Enter too
    // Zero means no counterpart, in either direction.
    EXPECT_EQ(VirtualKeyFromQt(Qt::Key_Eacute), 0);
    EXPECT_EQ(QtKeyFromVirtualKey(0xFF), 0);
}

TEST(KeyCodes, ShortCutsCarryTheModifierBits) {
    const struct {
        const char* sequence;
        TShortCut shortCut;
    } cases[] = {
        {"F2", 0x71},
        {"Ctrl+F2", TShortCut(scCtrl | 0x71)},
        {"Shift+Alt+Return", TShortCut(scShift | scAlt | VK_RETURN)},
        {"Ctrl+Shift+A", TShortCut(scCtrl | scShift | 'A')},
    };
    for (const auto& c : cases) {
        const QKeySequence sequence(QString::fromLatin1(c.sequence));
        EXPECT_EQ(ShortCutFromKeySequence(sequence), c.shortCut) << c.sequence;
        EXPECT_EQ(KeySequenceFromShortCut(c.shortCut), sequence) << c.sequence;
    }
    EXPECT_EQ(ShortCutFromKeySequence(QKeySequence()), 0);
    EXPECT_TRUE(KeySequenceFromShortCut(0).isEmpty());
    // The keypad modifier has no bit in a shortcut and is dropped; only the scCtrl bit joins the
    // key.
    EXPECT_EQ(ShortCut(VK_ESCAPE, Qt::ControlModifier | Qt::KeypadModifier), scCtrl | VK_ESCAPE);
}

TEST(Colors, OwnSystemAndDefaultColours) {
    const QPalette palette = QApplication::palette();
    // Red sits in the low byte: 1 + (2 << 8) + (3 << 16) is 0x030201.
    EXPECT_EQ(RGBColor(1, 2, 3), 0x030201);
    EXPECT_EQ(ColorToQColor(clRed, palette), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(RGBColor(10, 20, 30), palette), QColor(10, 20, 30));
    EXPECT_EQ(ColorFromQColor(QColor(10, 20, 30)), RGBColor(10, 20, 30));
    // System colours are looked up in the palette passed in, so they follow the theme.
    EXPECT_EQ(ColorToQColor(clWindow, palette), palette.color(QPalette::Base));
    EXPECT_EQ(ColorToQColor(clBtnFace, palette), palette.color(QPalette::Button));
    EXPECT_TRUE(ColorToQColor(clInactiveBorder, palette).isValid());
    EXPECT_FALSE(ColorToQColor(clDefault, palette).isValid());
    EXPECT_FALSE(ColorToQColor(clNone, palette).isValid());
}

} // namespace
