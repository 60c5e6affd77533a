#include "base/exception.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "tests/support/widgets/widgettest.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// An edit whose F2 handling fails, as a control's key code may.
class FailingEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        Guard(this, [&] {
            if (event->key() == Qt::Key_F2)
                throw Exception(QStringLiteral("No hay búsqueda para este campo"));
            QLineEdit::keyPressEvent(event);
        });
    }
};

TEST(Application, ARaisingKeyHandlerReachesTheHookOnceAndTheFormStaysUsable) {
    CaughtErrors caught;
    TForm form;
    auto* edit = new FailingEdit(&form);
    ASSERT_TRUE(ShowActive(&form));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(caught.Errors(), QStringList({QStringLiteral("No hay búsqueda para este campo")}));
    QTest::keyClicks(edit, QStringLiteral("abc"));
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    EXPECT_EQ(caught.Errors().size(), 1);
}

TEST(Application, GuardTakesEveryKindOfErrorAndAFailingHookIsOnlyTraced) {
    QStringList seen;
    Application()->OnException = [&](QObject* sender, const std::exception& error) {
        seen.append(sender->objectName() + ':' + QString::fromUtf8(error.what()));
        throw Exception(QStringLiteral("the hook fails too"));
    };
    QObject sender;
    sender.setObjectName(QStringLiteral("S"));
    Guard(&sender, [] { throw std::runtime_error("plain"); });
    Guard(&sender, [] { throw 42; });
    Guard(&sender, [] {});
    Application()->OnException = nullptr;
    EXPECT_EQ(seen,
              QStringList({QStringLiteral("S:plain"), QStringLiteral("S:Error desconocido")}));
}

TEST(Application, BusyCursorComesBackAfterARaisingOperation) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    try {
        TBusyCursor busy;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        throw Exception(QStringLiteral("fallo"));
    } catch (const Exception&) {
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Application, MessagesAndMainForm) {
    CaughtErrors caught;
    Application()->ShowMessage(QStringLiteral("Proceso terminado"));
    EXPECT_EQ(caught.Messages(), QStringList({QStringLiteral("Proceso terminado")}));
    {
        TForm main;
        Application()->SetMainForm(&main);
        EXPECT_EQ(Application()->MainForm(), &main);
    }
    EXPECT_EQ(Application()->MainForm(), nullptr); // a freed main form is no longer named
}

// Notes, each time it hides, whether its window is the application's main form.
class MainFormWatcher : public QWidget {
public:
    MainFormWatcher(QWidget* window, QList<bool>& seen) : QWidget(window), seen_(seen) {}

protected:
    void hideEvent(QHideEvent*) override { seen_ << (Application()->MainForm() == parentWidget()); }

private:
    QList<bool>& seen_;
};

// The main form's controls hide while it is being freed, when it is no longer a TForm, and
// some of them ask for the main form then (data-aware controls ask it for look-ups).
TEST(Application, AMainFormBeingFreedIsNoLongerTheMainFormForItsControls) {
    auto* main = new TForm;
    QList<bool> seen;
    new MainFormWatcher(main, seen);
    Application()->SetMainForm(main);
    main->show();
    main->hide();
    main->show();
    delete main;
    EXPECT_EQ(seen, (QList<bool>{true, false}));
    EXPECT_EQ(Application()->MainForm(), nullptr);
}

} // namespace
