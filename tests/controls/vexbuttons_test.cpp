/*
 * Tests the speed button's layout arithmetic, its glyph cache and painting, and the key handling
 * of the bit button. CalcularDistribucion is fed plain input records and a counting fake for text
 * measurement, so its rectangles can be checked without fonts or a window. The widget tests then
 * render real buttons into images and read back pixels, sizes and the count of glyph preparations.
 * The bit button tests send keys to an active form and look at its modal result.
 */
#include "controls/vexbuttons.h"

#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TForm.h"
#include "tests/support/tracecapture.h"
#include "tests/support/widgets/widgettest.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// 32 x 16, column x coloured (x * 7, 0, 255 - x * 7): each column tells where it came from.
QImage StripedPicture() {
    QImage image(32, 16, QImage::Format_ARGB32);
    // The last column gives 31 * 7 = 217, so red and blue stay within 0 to 255 and no two columns
    // look alike.
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 16; ++y)
            image.setPixelColor(x, y, QColor(x * 7, 0, 255 - x * 7));
    return image;
}

// The measure function reports no text at all, so the glyph has the whole square. Members not set
// here keep their defaults, and tests change the copy they get.
TSpeedButtonLayoutInput PictureOnly(TBtnGlyphStyle style) {
    TSpeedButtonLayoutInput in;
    in.rect = QRect(0, 0, 20, 20);
    in.glyphStyle = style;
    in.sourceSize = QSize(32, 16);
    in.measure = [](const QSize&) { return QSize(0, 0); };
    return in;
}

// A caption 6 pixels a letter and 13 a line that fills the box's width line after line.
struct FakeCaption {
    int letters;
    // A pointer, so that copies of this object made by the layout still count in the test's
    // variable, which has to outlive them.
    int* calls;
    QSize operator()(const QSize& box) const {
        ++*calls;
        const int width = letters * 6;
        // A width of zero or less means no limit, and the caption then stays on one line.
        if (box.width() <= 0 || width <= box.width())
            return QSize(width, 13);
        // The division rounds up to whole lines: 60 letters are 360 pixels, which in a box of 198
        // make 2 lines and a height of 26.
        return QSize(box.width(), (width + box.width() - 1) / box.width() * 13);
    }
};

} // namespace

// The picture is 32 x 16. gsNone and gsCrop give the same rectangle, full width and 16 high,
// centred at (20 - 16) / 2 = 2; they differ in the columns drawn. gsShrink keeps the proportions,
// 20 * 16 / 32 = 10 high and so 5 from the top, while gsFit stretches to the full square.
TEST(SpeedButtonLayout, GlyphStylesInATwentyPixelSquare) {
    struct Case {
        TBtnGlyphStyle style;
        QRect glyph;
    } cases[] = {
        {gsNone, QRect(0, 2, 20, 16)},
        {gsCrop, QRect(0, 2, 20, 16)},
        {gsShrink, QRect(0, 5, 20, 10)},
        {gsFit, QRect(0, 0, 20, 20)},
    };
    for (const Case& c : cases) {
        const TSpeedButtonLayout out = CalcularDistribucion(PictureOnly(c.style));
        EXPECT_EQ(out.glyph, c.glyph) << "style " << c.style;
        EXPECT_EQ(out.caption.size(), QSize(0, 0));
        EXPECT_EQ(out.result, QRect(0, 0, 20, 20));
    }
}

TEST(SpeedButtonLayout, MarginOfHalfTheAreaLeavesNoRoom) {
    TSpeedButtonLayoutInput in = PictureOnly(gsFit);
    int calls = 0;
    in.hasCaption = true;
    in.measure = FakeCaption{5, &calls};
    // A margin counts on both sides: 10 leaves 20 - 20 = 0 pixels and 15 would leave -10. Both
    // must come out as zero sizes, not negative ones.
    for (int margin : {10, 15}) {
        in.margin = margin;
        const TSpeedButtonLayout out = CalcularDistribucion(in);
        EXPECT_EQ(out.glyph.size(), QSize(0, 0)) << margin;
        EXPECT_EQ(out.caption.size(), QSize(0, 0)) << margin;
    }
}

TEST(SpeedButtonLayout, GlyphCenterIgnoresSpacingAndTitleMargin) {
    TSpeedButtonLayoutInput in = PictureOnly(gsNone);
    int calls = 0;
    in.rect = QRect(0, 0, 80, 40);
    in.hasCaption = true;
    in.measure = FakeCaption{4, &calls};
    in.layoutGlyphCenter = true;
    in.spacing = 30;
    in.titleMargin = 12;
    // Glyph and caption share one centre, so neither the spacing nor the title margin has a place,
    // and both come back as 0. The glyph lands at (80 - 32) / 2 = 24 and (40 - 16) / 2 = 12.
    // Centres of whole-pixel rectangles round, hence the tolerance of 1 below.
    const TSpeedButtonLayout out = CalcularDistribucion(in);
    EXPECT_EQ(out.spacing, 0);
    EXPECT_EQ(out.titleMargin, 0);
    EXPECT_EQ(out.glyph, QRect(24, 12, 32, 16));
    EXPECT_EQ(out.caption.size(), QSize(24, 13));
    EXPECT_NEAR(out.glyph.center().x(), out.caption.center().x(), 1);
    EXPECT_NEAR(out.glyph.center().y(), out.caption.center().y(), 1);
}

TEST(SpeedButtonLayout, MeasuredWidthOfACaptionOnlyButton) {
    TSpeedButtonLayoutInput in;
    int calls = 0;
    in.rect = QRect(0, 0, 200, 30);
    in.fixedWidth = false;
    in.margin = 3;
    in.titleMargin = 5;
    in.hasCaption = true;
    in.measure = FakeCaption{7, &calls};
    const TSpeedButtonLayout out = CalcularDistribucion(in);
    // The caption is 7 * 6 = 42 wide, so the button measures 58 and the 200 of the given rectangle
    // is ignored. The height is kept.
    EXPECT_EQ(out.result.width(), 2 * 3 + 2 * 5 + 42);
    EXPECT_EQ(out.result.height(), 30);
}

TEST(SpeedButtonLayout, CaptionSearchMeasuresAFewTimesOnly) {
    // A glyph beside a long caption: the box widens 10 pixels a pass while the text is too
    // high, up to 90 % of the room.
    TSpeedButtonLayoutInput in = PictureOnly(gsFit);
    int calls = 0;
    in.rect = QRect(0, 0, 400, 20);
    in.hasCaption = true;
    in.measure = FakeCaption{60, &calls};
    const TSpeedButtonLayout out = CalcularDistribucion(in);
    // The 4 is the gap between glyph and caption, which leaves 396. The search starts at 198 and
    // ends at 356. At 360 pixels the caption needs two lines, 26 high, at each of those widths,
    // too much for 20, so it runs to the maximum. That leaves the glyph 400 - 356 - 4 = 40, and
    // the measuring may take at most 1 + 15 + 2 = 18 calls.
    const int room = 400 - 4;
    const int maxW = room * 90 / 100, start = room * 50 / 100;
    EXPECT_LE(calls, 1 + (maxW - start) / 10 + 2); // the first fitting measure, then the search
    EXPECT_EQ(out.caption.size(), QSize(maxW, 20));
    EXPECT_EQ(out.glyph.size(), QSize(400 - maxW - 4, 20));
    EXPECT_EQ(out.glyph.left(), 0);
    EXPECT_EQ(out.caption.left(), out.glyph.width() + 4);
}

TEST(SpeedButtonLayout, ShrinkWithAPictureNarrowerThanItsCells) {
    TSpeedButtonLayoutInput in = PictureOnly(gsShrink);
    // Three pixels shared by four glyphs make a cell 0 wide. There is no proportion to keep, so
    // the glyph must come out empty.
    in.sourceSize = QSize(3, 16);
    in.numGlyphs = 4;
    const TSpeedButtonLayout out = CalcularDistribucion(in);
    EXPECT_EQ(out.glyph.size(), QSize(0, 0));
}

class SpeedButtonTest : public ::testing::Test {
protected:
    // The member initialisers run first, so the button already exists when it receives its
    // picture.
    SpeedButtonTest() { button->Picture().SetImage(StripedPicture()); }

    TForm form;
    TVexSpeedButton* button = new TVexSpeedButton(&form);
};

TEST_F(SpeedButtonTest, NewButtonIsFortySquareAndTakesNoFocus) {
    TVexSpeedButton plain;
    EXPECT_EQ(plain.size(), QSize(40, 40));
    EXPECT_EQ(plain.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(plain.GlyphStyle(), gsNone);
    EXPECT_EQ(plain.TitleMargin(), -1);
    EXPECT_EQ(plain.BackgroundColor(), clBtnFace);
}

TEST_F(SpeedButtonTest, GlyphCellsShowTheRightColumns) {
    // The cache is filled by this call and emptied by a change of style, so it has to be prepared
    // again before more pixels are read.
    button->PrepararGlyph(20, 16);
    const QImage& g = button->GlyphCache();
    ASSERT_EQ(g.size(), QSize(20, 16));
    // gsNone: the middle 20 columns, 6 to 25, at their own scale.
    EXPECT_EQ(g.pixelColor(0, 8), QColor(6 * 7, 0, 255 - 6 * 7));
    EXPECT_EQ(g.pixelColor(19, 8), QColor(25 * 7, 0, 255 - 25 * 7));

    button->SetGlyphStyle(gsCrop);
    EXPECT_TRUE(button->GlyphCache().isNull()) << "a new style empties the cache";
    button->PrepararGlyph(20, 16);
    // The whole picture squeezed: the edges show its first and last columns.
    EXPECT_LE(button->GlyphCache().pixelColor(0, 8).red(), 14);
    EXPECT_GE(button->GlyphCache().pixelColor(19, 8).red(), 29 * 7);
}

TEST_F(SpeedButtonTest, CacheIsReusedAtAnUnchangedSize) {
    button->SetGlyphStyle(gsFit);
    form.resize(100, 100);
    button->setGeometry(0, 0, 60, 30);
    QImage canvas(60, 30, QImage::Format_ARGB32);
    for (int i = 0; i < 3; ++i)
        button->render(&canvas);
    // Three paintings at one size prepare the glyph once. A new size adds one preparation, and a
    // new picture empties the cache at once, without waiting for a painting.
    EXPECT_EQ(button->GlyphPreparations(), 1);
    button->resize(80, 40);
    button->render(&canvas);
    EXPECT_EQ(button->GlyphPreparations(), 2);
    button->Picture().SetImage(StripedPicture().mirrored(true, false));
    EXPECT_TRUE(button->GlyphCache().isNull());
}

TEST_F(SpeedButtonTest, GlyphCenterResetsTitleMarginAtEveryPainting) {
    button->SetCaption("Abrir");
    button->SetTitleMargin(6);
    button->SetLayoutGlyphCenter(true);
    QImage canvas(40, 40, QImage::Format_ARGB32);
    button->render(&canvas);
    // Painting writes to the property itself, so the 6 set above is lost. The property goes to -1,
    // its initial value, although the layout result reports 0.
    EXPECT_EQ(button->TitleMargin(), -1);
}

TEST_F(SpeedButtonTest, BackgroundColourFillsTheContentArea) {
    button->Picture().Clear();
    button->resize(40, 40);
    // The canvas starts white, so the pixel read back shows what the button painted. The picture
    // was cleared above, or the glyph could cover the centre.
    const auto centre = [&] {
        QImage canvas(40, 40, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        button->render(&canvas);
        return canvas.pixelColor(20, 20);
    };
    const QColor themed = centre();
    button->SetBackgroundColor(RGBColor(0, 200, 0));
    EXPECT_EQ(centre(), QColor(0, 200, 0));
    button->SetBackgroundColor(clBtnFace);
    // clBtnFace does not paint a fixed colour but brings back the themed look measured first.
    EXPECT_EQ(centre(), themed);
}

TEST_F(SpeedButtonTest, PreferredWidthFollowsTheCaptionUnlessAlignedAcross) {
    button->Picture().Clear();
    button->SetCaption("&Guardar && salir");
    button->SetMargin(2);
    button->SetTitleMargin(3);
    const int text =
        button->fontMetrics().boundingRect(QRect(), Qt::AlignCenter, "Guardar & salir").width();
    EXPECT_EQ(button->sizeHint().width(), 2 * 2 + 2 * 3 + text);
    SetAlign(button, alTop);
    button->resize(150, 40);
    // Aligned to the top, the width belongs to the parent's layout, so the hint gives the present
    // width instead of the caption's.
    EXPECT_EQ(button->sizeHint().width(), 150);
}

TEST_F(SpeedButtonTest, GroupedButtonsStayDownOneAtATime) {
    auto* other = new TVexSpeedButton(&form);
    button->SetGroupIndex(1);
    other->SetGroupIndex(1);
    button->click();
    EXPECT_TRUE(button->Down());
    button->click();
    EXPECT_TRUE(button->Down()) << "without AllowAllUp the down button stays down";
    other->click();
    EXPECT_TRUE(other->Down());
    EXPECT_FALSE(button->Down());
    // With AllowAllUp the group may have no button down, so a click on the pressed one releases
    // it.
    other->SetAllowAllUp(true);
    other->click();
    EXPECT_FALSE(other->Down());
}

TEST(BitBtn, KeysAreTracedAndEnterStillClicks) {
    CaughtErrors caught;
    TraceCapture trace;
    TForm form;
    auto* ok = new TVexBitBtn(&form);
    ok->setText("Aceptar");
    ok->SetModalResult(mrOk);
    int clicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
    ASSERT_TRUE(ShowActive(&form));
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    QTest::keyClick(ok, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(clicks, 2) << "Qt's push button takes Enter with Alt too";
    EXPECT_EQ(form.ModalResult(), mrOk);
    const QString text = trace.Text();
    // The trace shows the key message's two parameters in hexadecimal: 0D is the Enter key, and
    // the second holds a repeat count of 1. With Alt held, bit 29 is set as well, which gives
    // 20000001.
    EXPECT_TRUE(text.contains("BTN CN_KEYDOWN(0000000D,00000001)")) << qPrintable(text);
    EXPECT_TRUE(text.contains("BTN CN_KEYDOWN(0000000D,20000001)")) << qPrintable(text);
}

TEST(BitBtn, DefaultAndCancelAnswerTheirKeysInTheWindow) {
    CaughtErrors caught;
    TForm form;
    auto* other = new TVexBitBtn(&form);
    auto* ok = new TVexBitBtn(&form);
    auto* cancel = new TVexBitBtn(&form);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    ASSERT_TRUE(ShowActive(&form));
    // The focus goes to the form itself, so a button can answer only through its default or cancel
    // role. The button created first has neither role and must not take Enter.
    form.setFocus();
    QTest::keyClick(&form, Qt::Key_Escape);
    // The button's answer may come after the key event has returned, so the event loop runs for a
    // while before the result is read.
    QTest::qWait(300);
    EXPECT_EQ(form.ModalResult(), mrCancel);
    // Cleared so that the second check can't pass or fail on the result left by Escape.
    form.SetModalResult(mrNone);
    QTest::keyClick(&form, Qt::Key_Return);
    QTest::qWait(300);
    EXPECT_EQ(form.ModalResult(), mrOk);
    Q_UNUSED(other);
}
