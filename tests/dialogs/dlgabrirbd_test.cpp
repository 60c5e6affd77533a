/*
 * Drives AbrirBaseDeDatos against a Firebird test database and checks when the credentials dialog
 * appears, what it says, where the focus lands and what the caller's strings hold afterwards. The
 * fixture keeps the four credentials as members; Run passes them in, snapshots each showing of the
 * dialog and then answers it with the next step. The tests check the answer, the snapshots and the
 * strings. One database serves the whole suite, while the strings and the keyboard modifiers
 * reader are set anew for each test.
 */
#include "controls/vexbuttons.h"
#include "controls/vexdbedit.h"
#include "shell/unitdlgabrirbd.h"
#include "tests/dialogs/dialogtest.h"
#include "tests/support/firebird_fixture.h"

#include <QPlainTextEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The first three texts are compared with the dialog's whole message; kError only with its
// beginning, because more text follows it.
const QString kMissing =
    QStringLiteral("Faltan datos obligatorios para acceder a la base de datos.");
const QString kForzado = QStringLiteral("Por favor, introduzca sus credenciales.");
const QString kCtrl = QStringLiteral(
    "Se ha presionado la tecla <Ctrl>. Mostrar dialogo para meter los credenciales.");
const QString kError = QStringLiteral("Error al abrir la base de datos.");

// What one showing of the credentials dialog looked like.
struct Shown {
    QString reason;
    // Object name of the focused widget, empty when none has the focus.
    QString focus;
    // Object names of the edits that accept typing, in the order Look visits them: connection,
    // user, group, password.
    QStringList editable;
};

// Reads the live widgets, so it must run before a step types or clicks. The result holds copies
// and outlives the dialog.
Shown Look(TDlgAbrirBD* dlg) {
    Shown shown;
    shown.reason = dlg->MemoMsg->toPlainText();
    if (QWidget* focus = QApplication::focusWidget())
        shown.focus = focus->objectName();
    for (TVexDBEdit* edit : {dlg->EdConnection, dlg->EdUsuario, dlg->EdGrupo, dlg->EdClave})
        if (!edit->ReadOnly())
            shown.editable << edit->objectName();
    return shown;
}

// Replaces the content through key events, as a user would. Delete comes first so that an empty
// text also clears the edit: keyClicks with no characters sends nothing.
void Type(TVexDBEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

class AbrirBaseDeDatosTest : public DialogTest {
protected:
    static void SetUpTestSuite() { db_ = std::make_unique<TestDatabase>(QStringList()); }
    static void TearDownTestSuite() { db_.reset(); }
    void SetUp() override {
        // Ctrl makes AbrirBaseDeDatos show the dialog, so a key really held during the run would
        // change the results. The former reader is kept for TearDown.
        previous_ = SetKeyboardModifiersReader([] { return Qt::KeyboardModifiers(); });
        conexion = db_->Path();
        usuario = QString::fromLatin1(TestDatabase::kUser);
        contrasena = QString::fromLatin1(TestDatabase::kPassword);
    }
    void TearDown() override {
        // This override has to call the base version itself, or errors gathered in caught_ would
        // no longer fail the test.
        SetKeyboardModifiersReader(previous_);
        DialogTest::TearDown();
    }

    // Runs AbrirBaseDeDatos with a step for each showing of the dialog, in turn; a showing
    // beyond them is cancelled.
    bool Run(bool forzar, int soloLectura, QList<std::function<void(TDlgAbrirBD*)>> steps) {
        // Shared by the handlers of all showings, so a step taken at one is gone at the next;
        // separate copies would each start again with the first step.
        auto remaining = std::make_shared<QList<std::function<void(TDlgAbrirBD*)>>>(steps);
        std::function<ModalWatch()> arm;
        std::unique_ptr<ModalWatch> watch;
        arm = [&, remaining]() {
            return WhenModal<TDlgAbrirBD>([&, remaining](TDlgAbrirBD* dlg) {
                shown.append(Look(dlg));
                // The next watch is armed before the step acts: an Aceptar that fails brings up
                // another showing, which needs a handler of its own.
                watch = std::make_unique<ModalWatch>(arm());
                if (remaining->isEmpty()) {
                    dlg->BtnCancelar->click();
                    return;
                }
                remaining->takeFirst()(dlg);
            });
        };
        watch = std::make_unique<ModalWatch>(arm());
        return AbrirBaseDeDatos(conexion, usuario, grupo, contrasena, forzar, soloLectura);
    }

    static std::unique_ptr<TestDatabase> db_;
    TKeyboardModifiersReader previous_;
    // Passed to AbrirBaseDeDatos by Run; an accepted dialog writes its texts back here, a
    // cancelled one leaves them alone.
    QString conexion, usuario, grupo, contrasena;
    // One entry for each showing, in order. Run only appends, so a test calling it repeatedly must
    // clear the list.
    QList<Shown> shown;
};

std::unique_ptr<TestDatabase> AbrirBaseDeDatosTest::db_;

TEST_F(AbrirBaseDeDatosTest, CompleteCredentialsConnectWithoutAWindow) {
    // With no steps, a dialog appearing by mistake would be cancelled and recorded, failing both
    // checks.
    EXPECT_TRUE(Run(false, 0, {}));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(AbrirBaseDeDatosTest, AMissingFileShowsTheServersTextAndACorrectedPathConnects) {
    conexion = db_->Path() + QStringLiteral(".missing");
    const bool answer = Run(false, 0, {[&](TDlgAbrirBD* dlg) {
                                Type(dlg->EdConnection, db_->Path());
                                dlg->BtnAceptar->click();
                            }});
    EXPECT_TRUE(answer);
    ASSERT_EQ(shown.size(), 1);
    // Runs of line breaks count as one, so lines[1] is the first text after the heading even when
    // a CRLF or a blank line lies between.
    const QStringList lines = shown[0].reason.split(QRegularExpression("[\r\n]+"));
    ASSERT_GE(lines.size(), 2) << shown[0].reason.toStdString();
    EXPECT_EQ(lines[0], kError);
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_FALSE(shown[0].reason.contains(contrasena)) << "the password never shows";
    EXPECT_EQ(conexion, db_->Path());
    EXPECT_EQ(usuario, QString::fromLatin1(TestDatabase::kUser));
}

TEST_F(AbrirBaseDeDatosTest, CancelLeavesTheTextsUnchanged) {
    // Gives the group a value too, so that none of the four strings compared below is empty.
    grupo = QStringLiteral("ROL");
    const bool answer = Run(true, 0, {[](TDlgAbrirBD* dlg) {
                                Type(dlg->EdUsuario, QStringLiteral("OTRO"));
                                Type(dlg->EdClave, QStringLiteral("otra"));
                                dlg->BtnCancelar->click();
                            }});
    EXPECT_FALSE(answer);
    EXPECT_EQ(QStringList({conexion, usuario, grupo, contrasena}),
              QStringList({db_->Path(), "SYSDBA", "ROL", "masterkey"}));
}

TEST_F(AbrirBaseDeDatosTest, ReasonsAndFocus) {
    const struct {
        const char* name;
        QString conexion, usuario, contrasena;
        bool forzar;
        // A sum of flags: 1 fixes the connection and 2 the user; 14 = 2 + 4 + 8, used further
        // down, leaves only the connection editable.
        int soloLectura;
        QString reason, focus;
    } cases[] = {
        {"no connection", "", "SYSDBA", "masterkey", false, 0, kMissing, "EdConnection"},
        {"no user", db_->Path(), "", "masterkey", false, 0, kMissing, "EdUsuario"},
        {"no password", db_->Path(), "SYSDBA", "", false, 0, kMissing, "EdClave"},
        {"forced, all given", db_->Path(), "SYSDBA", "masterkey", true, 0, kForzado,
         "EdConnection"},
        {"forced, connection fixed", db_->Path(), "SYSDBA", "masterkey", true, 1, kForzado,
         "EdUsuario"},
        {"no user, user fixed", db_->Path(), "", "", false, 2, kMissing, "EdClave"},
    };
    // Focus goes to the first missing text that can be edited, or to the first editable edit when
    // nothing is missing. In the last row user and password are both empty, but flag 2 fixes the
    // user, so EdClave gets the focus. The group is empty in every row and does not count as
    // missing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        conexion = c.conexion;
        usuario = c.usuario;
        contrasena = c.contrasena;
        EXPECT_FALSE(Run(c.forzar, c.soloLectura, {}));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].reason, c.reason);
        EXPECT_EQ(shown[0].focus, c.focus);
    }
}

TEST_F(AbrirBaseDeDatosTest, CtrlHeldAsksEvenWithCompleteCredentials) {
    auto ctrl = std::make_shared<bool>(true);
    // std::exchange reports Ctrl at the first reading and no modifier afterwards. TearDown still
    // restores the original reader, since previous_ is not touched here.
    SetKeyboardModifiersReader(
        [ctrl] { return std::exchange(*ctrl, false) ? Qt::ControlModifier : Qt::NoModifier; });
    EXPECT_TRUE(Run(false, 0, {[](TDlgAbrirBD* dlg) { dlg->BtnAceptar->click(); }}));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].reason, kCtrl);
}

TEST_F(AbrirBaseDeDatosTest, ReadOnlyEditsStayReadOnlyAfterAFailure) {
    conexion = db_->Path() + QStringLiteral(".missing");
    // One step gives two showings: the complete credentials fail at once on the missing file, the
    // step accepts the first dialog unchanged, that fails again, and Run cancels the second.
    EXPECT_FALSE(Run(false, 14, {[](TDlgAbrirBD* dlg) { dlg->BtnAceptar->click(); }}));
    ASSERT_EQ(shown.size(), 2);
    for (const Shown& s : shown) {
        EXPECT_EQ(s.editable, QStringList({"EdConnection"}));
        EXPECT_EQ(s.focus, QStringLiteral("EdConnection"));
        EXPECT_TRUE(s.reason.startsWith(kError));
    }
}

TEST_F(AbrirBaseDeDatosTest, EnterAcceptsAndThePasswordIsHidden) {
    // Starts as Normal so that the check below fails if the step never runs.
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    EXPECT_TRUE(Run(true, 0, {[&](TDlgAbrirBD* dlg) {
                        echo = dlg->EdClave->echoMode();
                        QTest::keyClick(KeyTarget(dlg), Qt::Key_Return);
                    }}));
    EXPECT_EQ(echo, QLineEdit::Password);
}

} // namespace
