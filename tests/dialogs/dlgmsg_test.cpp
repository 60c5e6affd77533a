/*
 * Tests the base dialog's keys, frame and placement, and the message boxes built with TDlgMsg:
 * DlgAviso, DlgMensaje, DlgError and DlgConfirmar. The base dialog is created directly and run or
 * shown by the test. The message routines block until answered, so a WhenModal handler is armed
 * before each call; it inspects the box, then closes it with a key or a click. Values needed after
 * the box has gone are copied into locals. Several tests measure the box against its text and the
 * screen, so they compare relations between sizes rather than fixed numbers.
 */
#include "controls/vexbuttons.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TScrollBox.h"
#include "shell/unitdlgmsg.h"
#include "tests/dialogs/dialogtest.h"
#include "tests/support/shell/startup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <climits>

#include <gtest/gtest.h>

namespace {

using DlgBase = DialogTest;
using DlgConfirmarTest = DialogTest;
using DlgMsg = DialogTest;

// The values index the targets array in the key test, so the order here and there must match.
enum class Focus { Edit, Memo, Cancelar, OtherButton };

struct BaseKeyCase {
    const char* name;
    Focus focus;
    int key;
    Qt::KeyboardModifiers modifiers;
    TModalResult expected; // mrAbort: the dialog stayed open
    // Clicks expected on the extra button, which show that Enter reached it instead of accepting
    // the dialog.
    int otherClicks;
};

TEST_F(DlgBase, KeysCancelAcceptOrStayWithTheControl) {
    const BaseKeyCase cases[] = {
        {"Esc in an edit cancels", Focus::Edit, Qt::Key_Escape, Qt::NoModifier, mrCancel, 0},
        {"Enter in an edit accepts", Focus::Edit, Qt::Key_Return, Qt::NoModifier, mrOk, 0},
        {"keypad Enter accepts", Focus::Edit, Qt::Key_Enter, Qt::KeypadModifier, mrOk, 0},
        {"Enter on Cancelar cancels", Focus::Cancelar, Qt::Key_Return, Qt::NoModifier, mrCancel, 0},
        {"Enter on another button clicks it", Focus::OtherButton, Qt::Key_Return, Qt::NoModifier,
         mrAbort, 1},
        {"Enter in a memo stays with the memo", Focus::Memo, Qt::Key_Return, Qt::NoModifier,
         mrAbort, 0},
        {"Esc in a memo cancels", Focus::Memo, Qt::Key_Escape, Qt::NoModifier, mrCancel, 0},
        {"Shift+Enter does not accept", Focus::Edit, Qt::Key_Return, Qt::ShiftModifier, mrAbort, 0},
    };
    for (const BaseKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked at the end of each row, so an error is reported under the name of the case that
        // caused it.
        CaughtErrors errors;
        QPointer<TDlgBase> dlg = CreateForm<TDlgBase>(nullptr);
        auto* edit = new QLineEdit(dlg->PanelCenter);
        auto* memo = new QPlainTextEdit(dlg->PanelCenter);
        memo->move(0, 40);
        auto* other = new QPushButton(QStringLiteral("Otro"), dlg->PanelCenter);
        other->move(0, 120);
        int otherClicks = 0;
        QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
        QWidget* targets[] = {edit, memo, dlg->BtnCancelar, other};
        // Focus::Edit is 0 and picks the edit, Focus::OtherButton is 3 and picks the last entry.
        QWidget* target = targets[int(c.focus)];
        const TModalResult result = RunModal(dlg, [&] {
            target->setFocus();
            QTest::keyClick(target, Qt::Key(c.key), c.modifiers);
            // The key left the dialog open, so it has to be ended here or RunModal would not
            // return. mrAbort serves as the mark because none of the keys tried is expected to
            // produce it.
            if (dlg->ModalResult() == mrNone)
                dlg->SetModalResult(mrAbort);
        });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(otherClicks, c.otherClicks);
        EXPECT_TRUE(errors.Errors().isEmpty()) << errors.Errors().join('\n').toStdString();
        // A new line in the empty memo makes two blocks, which proves that the memo received the
        // key and that it was not merely swallowed.
        if (c.focus == Focus::Memo && c.key == Qt::Key_Return) {
            EXPECT_EQ(memo->blockCount(), 2);
        }
        delete dlg.data();
    }
}

TEST_F(DlgBase, FrameAndButtonBar) {
    QPointer<TDlgBase> dlg = CreateForm<TDlgBase>(nullptr);
    ASSERT_TRUE(ShowActive(dlg));
    EXPECT_EQ(dlg->Caption(), QStringLiteral("DlgBase"));
    EXPECT_EQ(dlg->PanelTop->height(), 56);
    EXPECT_EQ(dlg->PanelBottom->height(), 47);
    EXPECT_EQ(dlg->PanelLeft->width(), 56);
    EXPECT_EQ(dlg->PanelRight->width(), 56);
    EXPECT_EQ(dlg->BtnAceptar->text(), QStringLiteral("Acep&tar"));
    EXPECT_EQ(dlg->BtnCancelar->text(), QStringLiteral("Cance&lar"));
    // Both buttons are cast to their common base so that one loop can hold them.
    for (QPushButton* button : {static_cast<QPushButton*>(dlg->BtnAceptar),
                                static_cast<QPushButton*>(dlg->BtnCancelar)}) {
        EXPECT_EQ(button->size(), QSize(89, 31));
        EXPECT_TRUE(button->font().bold());
        // Tab passes over the two buttons and moves among the controls in the centre.
        EXPECT_FALSE(button->focusPolicy() & Qt::TabFocus);
    }
    // Top right of the bar, Aceptar left of Cancelar.
    EXPECT_EQ(dlg->BtnCancelar->geometry().right(), dlg->PanelBottom->width() - 9);
    EXPECT_LT(dlg->BtnAceptar->geometry().right(), dlg->BtnCancelar->geometry().left());
    // The centre takes whatever the four panels leave: 56 on each side makes 112, and 56 above
    // with 47 below makes 103. A dialog of 560 by 260 would have a centre of 448 by 157.
    EXPECT_EQ(dlg->PanelCenter->geometry(),
              QRect(56, 56, dlg->width() - 112, dlg->height() - 56 - 47));
    dlg->Close();
    // A deferred deletion waits for the event loop, which does not run here, so it is delivered by
    // hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull()) << "a closed dialog frees itself";
}

TEST_F(DlgBase, OpensCentredOnItsOwner) {
    TForm owner;
    owner.setGeometry(100, 80, 800, 600);
    ASSERT_TRUE(ShowActive(&owner));
    QPointer<TDlgBase> dlg = CreateForm<TDlgBase>(&owner);
    dlg->show();
    const QPoint dialogCentre = dlg->frameGeometry().center();
    const QPoint ownerCentre = owner.frameGeometry().center();
    // The two pixels, added over both axes, allow for the rounding of centres to whole pixels.
    EXPECT_LE((dialogCentre - ownerCentre).manhattanLength(), 2);
    // Deleted before the owner, a local that is destroyed when the test ends.
    delete dlg.data();
}

struct ConfirmCase {
    const char* name;
    int key;
    QString text;
    bool expected;
};

TEST_F(DlgConfirmarTest, AnswersFromTheKeyboard) {
    const ConfirmCase cases[] = {
        {"Enter", Qt::Key_Return, QString(), true},   {"S", Qt::Key_S, QStringLiteral("S"), true},
        {"s", Qt::Key_S, QStringLiteral("s"), true},  {"Esc", Qt::Key_Escape, QString(), false},
        {"N", Qt::Key_N, QStringLiteral("N"), false}, {"n", Qt::Key_N, QStringLiteral("n"), false},
    };
    for (const ConfirmCase& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList seen;
        // One watch for each row, as every row opens a box of its own.
        const ModalWatch watch = WhenModal<TDlgMsg>([&](TDlgMsg* dlg) {
            seen << dlg->BtnAceptar->text() << dlg->BtnCancelar->text();
            // Visibility has to be read while the box is open, so it is noted as a word and
            // compared after the call.
            seen << (dlg->BtnCancelar->isVisible() ? "both" : "one");
            QTest::keyClick(KeyTarget(dlg), Qt::Key(c.key), Qt::NoModifier);
        });
        EXPECT_EQ(DlgConfirmar(QStringLiteral("¿Seguro?")), c.expected);
        EXPECT_EQ(seen, QStringList({"Si", "No", "both"}));
    }
}

TEST_F(DlgConfirmarTest, ShiftedLettersDoNotAnswer) {
    const ModalWatch watch = WhenModal<TDlgMsg>([](TDlgMsg* dlg) {
        QTest::keyClick(KeyTarget(dlg), Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(KeyTarget(dlg), Qt::Key_N, Qt::AltModifier);
        // Checked after both keys, so either of them answering the question would show here; the
        // click that follows then closes the box.
        EXPECT_EQ(dlg->ModalResult(), mrNone);
        dlg->BtnCancelar->click();
    });
    EXPECT_FALSE(DlgConfirmar(QStringLiteral("¿Seguro?")));
}

struct KindCase {
    // The three message routines share this signature, so one loop can call them all; DlgConfirmar
    // returns an answer and has tests of its own.
    void (*routine)(const QString&);
    int tipo;
    const char* caption;
    // The style's standard icon expected in the box, taken from the dialog's own style so that the
    // test holds under any theme.
    QStyle::StandardPixmap picture;
};

TEST_F(DlgMsg, EachKindHasItsTitlePictureAndOnlyAceptar) {
    const KindCase cases[] = {
        {&DlgAviso, 1, "Aviso", QStyle::SP_MessageBoxWarning},
        {&DlgMensaje, 2, "Información", QStyle::SP_MessageBoxInformation},
        {&DlgError, 3, "Error", QStyle::SP_MessageBoxCritical},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.caption);
        const ModalWatch watch = WhenModal<TDlgMsg>([&](TDlgMsg* dlg) {
            EXPECT_EQ(dlg->Tipo(), c.tipo);
            EXPECT_EQ(dlg->Caption(), QString::fromUtf8(c.caption));
            // Compared as images because QPixmap offers no comparison of its contents.
            EXPECT_EQ(dlg->Imagen->pixmap().toImage(),
                      dlg->style()->standardIcon(c.picture).pixmap(48, 48).toImage());
            EXPECT_EQ(dlg->LblMsg->text(), QStringLiteral("Hecho."));
            // A short text keeps the box's own size.
            EXPECT_EQ(dlg->size(), QSize(560, 260));
            EXPECT_EQ(dlg->LblMsg->font(), dlg->font());
            EXPECT_FALSE(dlg->BtnCancelar->isVisible());
            EXPECT_EQ(dlg->BtnAceptar->text(), QStringLiteral("Acep&tar"));
            EXPECT_TRUE(dlg->BtnAceptar->isVisible());
            // Enter alone must be enough to dismiss a box that has only Aceptar; the routine
            // returns after it.
            QTest::keyClick(KeyTarget(dlg), Qt::Key_Return);
        });
        c.routine(QStringLiteral("Hecho."));
    }
}

TEST_F(DlgMsg, AQuestionAsksConfirmar) {
    const ModalWatch watch = WhenModal<TDlgMsg>([](TDlgMsg* dlg) {
        EXPECT_EQ(dlg->Caption(), QStringLiteral("Confirmar"));
        EXPECT_EQ(
            dlg->Imagen->pixmap().toImage(),
            dlg->style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48).toImage());
        dlg->BtnAceptar->click();
    });
    // The click on Aceptar comes back as true, the same answer that Enter and S give.
    EXPECT_TRUE(DlgConfirmar(QStringLiteral("¿Seguro?")));
}

TEST_F(DlgMsg, APictureStandsInsideTheFrame) {
    const ModalWatch watch = WhenModal<TDlgMsg>([](TDlgMsg* dlg) {
        // Where the label draws the picture, in the framed panel.
        const QRect drawn = QStyle::alignedRect(Qt::LeftToRight, dlg->Imagen->alignment(),
                                                QSize(48, 48), dlg->Imagen->contentsRect());
        // The rectangle is in the label's coordinates and is moved into the panel's, since the
        // margin is measured from the panel's edge.
        const QRect picture(dlg->Imagen->mapTo(dlg->PanelCenter, drawn.topLeft()), drawn.size());
        EXPECT_GE(picture.left(), 10);
        EXPECT_GE(picture.top(), 10);
        dlg->BtnAceptar->click();
    });
    DlgMensaje(QStringLiteral("Hecho."));
}

struct WrapCase {
    const char* name;
    QString text;
};

// Long lines wrap within half the screen's available width (the box's own 560 pixels at the
// least) and the whole text stays in sight. Mended: a provider's error of two long lines made
// a box as wide as its longest line, up to 80% of the screen.
TEST_F(DlgMsg, LongLinesWrapWithinHalfTheScreen) {
    // The first text has spaces to wrap at and a line break of its own. The path is 14 + 286 = 300
    // characters without a space, so it can only fit by being broken inside the word.
    const WrapCase cases[] = {
        {"a provider's error of two long lines",
         QStringLiteral("El proveedor rechazó el documento FV1001: el NIT del adquiriente no "
                        "coincide con el registrado en la DIAN para la resolución de facturación "
                        "vigente.\nRegla FAK24: el dígito de verificación del adquiriente no "
                        "corresponde al NIT informado; corrija el tercero y vuelva a enviar el "
                        "documento.")},
        {"a long path", QStringLiteral("/home/usuario/") + QString(286, QLatin1Char('x'))},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ModalWatch watch = WhenModal<TDlgMsg>([&](TDlgMsg* dlg) {
            const int available = dlg->screen()->availableGeometry().width();
            // With 1920 pixels available the limit is 960; with 800 the half is 400, so the box's
            // own 560 applies.
            EXPECT_LE(dlg->width(), std::max(560, available / 2));
            // AreaTexto gives the part of the label that the text covers, in the label's
            // coordinates; it is mapped to the panel and to the viewport below.
            const QRect text = dlg->LblMsg->AreaTexto();
            // More than three lines high shows that wrapping took place: the provider's error has
            // only two lines of its own and the path one.
            EXPECT_GT(text.height(), 3 * dlg->LblMsg->fontMetrics().lineSpacing());
            // Inside the framed panel, clear of its border, and nothing left to scroll to.
            const QRect inPanel(dlg->LblMsg->mapTo(dlg->PanelCenter, text.topLeft()), text.size());
            EXPECT_TRUE(dlg->PanelCenter->rect().adjusted(1, 1, -1, -1).contains(inPanel))
                << inPanel.right() << " " << dlg->PanelCenter->width();
            // Lying inside the panel is not enough, because the scroll box could still clip the
            // text, so its viewport is checked too.
            EXPECT_TRUE(dlg->SBCenter->viewport()->rect().contains(
                QRect(dlg->LblMsg->mapTo(dlg->SBCenter->viewport(), text.topLeft()), text.size())));
            EXPECT_EQ(dlg->SBCenter->verticalScrollBar()->maximum(), 0);
            dlg->BtnAceptar->click();
        });
        DlgError(c.text);
    }
}

TEST_F(DlgMsg, OrdinaryWordsWrapWhole) {
    QStringList words;
    // 120 ordinary words, enough for several lines, joined by spaces that give a place to wrap
    // after each one.
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("dañado") << QStringLiteral("denegado");
    const QString text = words.join(QLatin1Char(' '));
    const ModalWatch watch = WhenModal<TDlgMsg>([&](TDlgMsg* dlg) {
        const QRect area = dlg->LblMsg->AreaTexto();
        // As many lines as wrapping between words alone gives: no word was cut.
        const QRect whole = dlg->LblMsg->fontMetrics().boundingRect(
            QRect(0, 0, dlg->LblMsg->contentsRect().width(), INT_MAX), Qt::TextWordWrap, text);
        // On a single line there would be no wrapping to compare, so the text must take more than
        // two.
        EXPECT_GT(whole.height(), 2 * dlg->LblMsg->fontMetrics().lineSpacing());
        // Cutting words would fill the lines differently and could change their number; one pixel
        // is left for rounding.
        EXPECT_NEAR(area.height(), whole.height(), 1);
        dlg->BtnAceptar->click();
    });
    DlgMensaje(text);
}

TEST_F(DlgMsg, OwnedByTheActiveForm) {
    TForm owner;
    owner.resize(400, 300);
    ASSERT_TRUE(ShowActive(&owner));
    QWidget* parent = nullptr;
    const ModalWatch watch = WhenModal<TDlgMsg>([&](TDlgMsg* dlg) {
        // Only the address is kept, to be compared with the owner once the box has closed.
        parent = dlg->parentWidget();
        dlg->BtnAceptar->click();
    });
    DlgAviso(QStringLiteral("Aviso"));
    EXPECT_EQ(parent, &owner);
}

// The boxes keep their window state in the options file; a large box before must not enlarge
// the next one.
TEST_F(DlgMsg, EachBoxIsSizedForItsOwnText) {
    // Declared first so that it lasts through all three boxes; its options file is read further
    // down.
    const TestStartUp startUp;
    // Shows the text as a question, answers it, and returns the size the box had while open.
    const auto shownSize = [](const QString& text) {
        QSize size;
        const ModalWatch watch = WhenModal<TDlgMsg>([&](TDlgMsg* dlg) {
            size = dlg->size();
            dlg->BtnAceptar->click();
        });
        DlgConfirmar(text);
        return size;
    };
    const QString question = QStringLiteral("¿Borrar el documento?\nNo podrá recuperarse.");
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines << QStringLiteral("No se ha podido enviar el documento FV10%1 al proveedor porque "
                                "la conexión con el servidor se terminó de forma anormal.")
                     .arg(i);
    // The order matters: the question alone gives the reference, the large box leaves its state
    // behind, and the question is then shown again under that influence.
    const QSize alone = shownSize(question);
    const QSize large = shownSize(lines.join(QLatin1Char('\n')));
    // If the large box were no higher than the small one, the final comparison would prove
    // nothing.
    ASSERT_GT(large.height(), alone.height());
    // Makes sure there was a stored height that could have been applied; without it the last check
    // would hold for the wrong reason.
    ASSERT_TRUE(startUp.ReadIni().contains("Height=\"" + QByteArray::number(large.height()) + '"'))
        << "the large box's state was stored";
    EXPECT_EQ(shownSize(question), alone);
}

TEST_F(DlgMsg, LongTextScrollsFromTheTop) {
    QStringList lines;
    // Taller than the box may grow (80% of the screen).
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("Línea %1 del mensaje").arg(i);
    struct Seen {
        Qt::Alignment alignment;
        // The label's full height, which exceeds viewHeight when only part of the text can be
        // seen.
        int labelHeight = 0;
        int viewHeight = 0;
        int scrollMaximum = 0;
        int height = 0;
        // The greatest height allowed to the box, 80% of the available screen height cut to a
        // whole number: 864 pixels out of 1080.
        int most = 0;
    };
    const auto show = [](const QString& text) {
        Seen seen;
        const ModalWatch watch = WhenModal<TDlgMsg>([&](TDlgMsg* dlg) {
            // Filled by position, so the values must stay in the order in which Seen declares its
            // members.
            seen = {dlg->LblMsg->alignment(),
                    dlg->LblMsg->height(),
                    dlg->SBCenter->viewport()->height(),
                    dlg->SBCenter->verticalScrollBar()->maximum(),
                    dlg->height(),
                    int(dlg->screen()->availableGeometry().height() * 0.8)};
            dlg->BtnAceptar->click();
        });
        DlgMensaje(text);
        return seen;
    };
    const Seen longOne = show(lines.join('\n'));
    // A long text must start at the top, so that its first line is in view when the box opens.
    EXPECT_TRUE(longOne.alignment & Qt::AlignTop);
    // The label keeps the full height of the text and the scroll box shows a part of it, which is
    // why the scroll bar has a range.
    EXPECT_GT(longOne.labelHeight, longOne.viewHeight);
    EXPECT_GT(longOne.scrollMaximum, 0);
    EXPECT_LE(longOne.height, longOne.most);
    const Seen shortOne = show(QStringLiteral("Corto"));
    // A text that fits is centred vertically instead, and leaves nothing to scroll.
    EXPECT_TRUE(shortOne.alignment & Qt::AlignVCenter);
    EXPECT_EQ(shortOne.scrollMaximum, 0);
}

} // namespace
