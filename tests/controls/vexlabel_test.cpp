/*
 * Checks how a label bound to an edit is placed and captioned. The fixture binds one label to one
 * edit on a shown form, and the tests then move or resize either widget and compare positions.
 * Captions travel from the edit's key and text list to the label through the label's key. A label
 * with another parent takes captions but no placement.
 */
#include "controls/vexdbedit.h"
#include "platform/forms/TForm.h"
#include "tests/support/widgets/widgettest.h"

#include <QFont>

#include <gtest/gtest.h>

namespace {

// An edit at (200, 40) with a label bound to it, on a shown form.
class LabelTest : public ::testing::Test {
protected:
    // The edit gets its font and geometry before the label is bound, so binding has final values
    // to work from. A constructor cannot use ASSERT macros, hence EXPECT_TRUE.
    LabelTest() {
        form.resize(500, 300);
        QFont font = edit->font();
        font.setPointSize(13);
        edit->setFont(font);
        edit->setGeometry(200, 40, 150, 26);
        label->SetVexDBEdit(edit);
        EXPECT_TRUE(ShowActive(&form));
    }

    // Must stay first: the two initialisers below take its address as their parent.
    TForm form;
    TVexDBEdit* edit = new TVexDBEdit(&form);
    TVexLabel* label = new TVexLabel(&form);
};

TEST_F(LabelTest, PlacedBesideItsControl) {
    EXPECT_TRUE(label->EsLabelMio());
    // Offsets are label minus edit: 77 - 200 = -123 and 46 - 40 = 6. The label's right side, 77 +
    // 120 = 197, leaves 3 pixels before the edit.
    EXPECT_EQ(label->OffsetX(), -123);
    EXPECT_EQ(label->OffsetY(), 6);
    EXPECT_EQ(label->geometry(), QRect(77, 46, 120, 20));
    EXPECT_EQ(label->font().pointSize(), 13);
    EXPECT_EQ(edit->VexLabels()->Count(), 1);
    EXPECT_EQ(edit->VexLabels()->Items(0)->VexLabel(), label);

    edit->move(250, 100);
    EXPECT_EQ(label->pos(), QPoint(127, 106)) << "a moved edit moves its labels";

    label->move(100, 90);
    EXPECT_EQ(label->OffsetX(), -150) << "a moved label keeps its new place";
    EXPECT_EQ(label->OffsetY(), -10);
    edit->move(260, 100);
    EXPECT_EQ(label->pos(), QPoint(110, 90));

    // The right side is at 110 + 120 = 230, so a width of 80 puts the left at 150.
    label->SetWidth(80);
    EXPECT_EQ(label->geometry(), QRect(150, 90, 80, 20)) << "the right edge stays";
}

TEST_F(LabelTest, CaptionFromTheEdit) {
    edit->LabelCaptions()->SetValues("FieldName", "Nombre");
    label->SetDBEditCaption("FieldName");
    EXPECT_EQ(label->Caption(), "Nombre" + TVexLabel::DotLeader());
    EXPECT_EQ(TVexLabel::DotLeader().size(), 82);
    EXPECT_TRUE(TVexLabel::DotLeader().startsWith(".  .  ."));
    EXPECT_EQ(label->width(), 120) << "the leader is cut by the width, not elided";

    label->SetWordWrap(true);
    EXPECT_EQ(label->Caption(), "Nombre");

    // The doubled backslash stores a backslash and an n, which the label turns into a line break.
    edit->LabelCaptions()->SetValues("Doble", "Primera\\nSegunda");
    label->SetDBEditCaption("Doble");
    EXPECT_EQ(label->Caption(), "Primera\r\nSegunda");
    EXPECT_EQ(label->text(), "Primera\nSegunda");

    label->SetDBEditCaption(QString());
    label->SetCaption("Propio");
    label->ActualizarCaption();
    EXPECT_EQ(label->Caption(), "Propio") << "without a key the label keeps its own";
}

TEST_F(LabelTest, LabelOnAnotherParentOnlyTakesCaptions) {
    QWidget panel(&form);
    auto* far = new TVexLabel(&panel);
    far->setGeometry(5, 5, 60, 20);
    far->SetVexDBEdit(edit);
    EXPECT_FALSE(far->EsLabelMio());
    EXPECT_EQ(far->geometry(), QRect(5, 5, 60, 20));
    edit->LabelCaptions()->SetValues("FieldName", "Código");
    far->SetDBEditCaption("FieldName");
    EXPECT_EQ(far->Caption(), "Código") << "no leader for a label the edit does not place";

    far->SetVexDBEdit(nullptr);
    EXPECT_EQ(edit->VexLabels()->Count(), 1);
}

} // namespace
