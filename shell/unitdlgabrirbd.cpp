/*
 * Finds credentials that open a database, trying those given and asking the user until a trial
 * connection succeeds or the dialog is cancelled. AbrirBaseDeDatos runs that loop: ProbarConexion
 * makes the trial, and PedirCredenciales shows the dialog and brings back what was typed. Inside
 * the dialog the values live in one row of the memory table MTCab, to which the edits are bound.
 * CrearDlgAbrirBD fills that row before the dialog shows, and it is read again after OK.
 */
#include "shell/unitdlgabrirbd.h"

#include "base/exception.h"
#include "base/stringlist.h"
#include "controls/vexbuttons.h"
#include "controls/vexdbedit.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBDatabase.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPanel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextCursor>

namespace {

constexpr int kLabelLeft = 8;
constexpr int kEditLeft = 80;
constexpr int kFirstRow = 10;
constexpr int kRowPitch = 28;
constexpr int kMemoHeight = 70;

// Bits to be added up in SoloLectura: 3 locks the connection and the user, 8 only the password.
enum TCampoBD { cbConexion = 1, cbUsuario = 2, cbGrupo = 4, cbClave = 8 };

const QString kConnection = QStringLiteral("Connection");
const QString kUsuario = QStringLiteral("Usuario");
const QString kGrupo = QStringLiteral("Grupo");
const QString kClave = QStringLiteral("Clave");

// A static inside a function exists from its first use, so a reader can be set however early. It
// is returned by reference for SetKeyboardModifiersReader to exchange.
TKeyboardModifiersReader& ModifiersReader() {
    static TKeyboardModifiersReader reader;
    return reader;
}

bool Editable(const TVexDBEdit* edit) {
    return !edit->ReadOnly() && edit->isEnabled();
}

// Holds references to the strings of AbrirBaseDeDatos's caller: assigning to a member changes the
// caller's string, even through a const TCredenciales, and the struct must not outlive them.
struct TCredenciales {
    QString& Conexion;
    QString& Usuario;
    QString& Grupo;
    QString& Contrasena;

    // The group is not asked for: ProbarConexion simply leaves the role out when it is empty.
    bool Completas() const {
        return !Conexion.isEmpty() && !Usuario.isEmpty() && !Contrasena.isEmpty();
    }
};

// Connects and disconnects at once; on failure the server's text.
bool ProbarConexion(TIBDatabase& prueba, const TCredenciales& c, QString& fallo) {
    prueba.SetDatabaseName(c.Conexion);
    TStringList* params = prueba.Params();
    // The same database object serves every attempt, so the lines of the last one, its password
    // among them, must go first.
    params->Clear();
    params->Add(QStringLiteral("user_name=") + c.Usuario);
    if (!c.Grupo.isEmpty())
        params->Add(QStringLiteral("role_name=") + c.Grupo);
    params->Add(QStringLiteral("password=") + c.Contrasena);
    // Only a test: the connection is closed again, and true means no more than that these values
    // opened it. An error while closing counts as a failure too.
    try {
        prueba.Open();
        prueba.Close();
        return true;
    } catch (const std::exception& e) {
        fallo = MessageOf(e);
        return false;
    }
}

// Shows the dialog with the reason; on OK the four values come back.
bool PedirCredenciales(const QString& motivo, int soloLectura, const TCredenciales& c) {
    const TDialogGuard<TDlgAbrirBD> dlg(
        CrearDlgAbrirBD(motivo, soloLectura, c.Conexion, c.Usuario, c.Grupo, c.Contrasena));
    // On cancel the caller's strings keep the values they had before this dialog.
    if (dlg->ShowModal() != mrOk)
        return false;
    TVexMemoryTable* table = dlg->MTCab;
    c.Conexion = table->FieldByName(kConnection)->AsString();
    c.Usuario = table->FieldByName(kUsuario)->AsString();
    c.Grupo = table->FieldByName(kGrupo)->AsString();
    c.Contrasena = table->FieldByName(kClave)->AsString();
    return true;
}

} // namespace

// queryKeyboardModifiers asks for the state of the keys now, not as of the last event handled, so
// a key held down counts even if no event for it has arrived.
Qt::KeyboardModifiers CurrentKeyboardModifiers() {
    const TKeyboardModifiersReader& reader = ModifiersReader();
    return reader ? reader() : QGuiApplication::queryKeyboardModifiers();
}

// Returns the reader set before, so that a caller can put it back; an empty one brings back the
// real keyboard.
TKeyboardModifiersReader SetKeyboardModifiersReader(TKeyboardModifiersReader reader) {
    return std::exchange(ModifiersReader(), std::move(reader));
}

TDlgAbrirBD::TDlgAbrirBD(QWidget* owner) : TDlgInput(owner) {
    SetCaption(QStringLiteral("Conectar..."));
    SetPosition(poScreenCenter);
    resize(620, 290);
    PanelTop->setFixedHeight(1);
    PanelTop->show();
    MemoMsg->setFixedHeight(kMemoHeight);
    MemoMsg->setReadOnly(true);
    BtnAceptar->SetModalResult(mrOk);
    BtnCancelar->SetModalResult(mrCancel);

    // The sizes are repeated as the length limits given to NewEdit below; change both together.
    MTCab->FieldDefs().Add(kConnection, ftString, 254);
    MTCab->FieldDefs().Add(kUsuario, ftString, 60);
    MTCab->FieldDefs().Add(kGrupo, ftString, 60);
    MTCab->FieldDefs().Add(kClave, ftString, 60);
    for (int i = 0; i < MTCab->FieldDefs().Count(); ++i)
        MTCab->FieldDefs()[i]->CreateField(MTCab);

    EdConnection = NewEdit(kConnection, QStringLiteral("Conexión"), 254, 347, 0, LblConnection);
    EdUsuario = NewEdit(kUsuario, kUsuario, 60, 241, 1, LblUsuario);
    EdGrupo = NewEdit(kGrupo, kGrupo, 60, 241, 2, LblGrupo);
    EdClave = NewEdit(kClave, kClave, 60, 239, 3, LblClave);
    EdClave->setEchoMode(QLineEdit::Password);

    Imagen = new QLabel(PanelCenter);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    Imagen->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(48, 48));
    // Right of the widest edit: 80 + 347 + 16 = 443.
    Imagen->setGeometry(kEditLeft + 347 + 16, kFirstRow, 48, 48);
}

TDlgAbrirBD::~TDlgAbrirBD() {
    ReleaseData();
}

// Creates the edit with its label, which is handed back through the last parameter. Rows count
// from 0: row 3 starts at 10 + 3 * 28 = 94.
TVexDBEdit* TDlgAbrirBD::NewEdit(const QString& field, const QString& caption, int size, int width,
                                 int row, TVexLabel*& label) {
    auto* edit = new TVexDBEdit(PanelCenter);
    edit->setObjectName(QStringLiteral("Ed") + field);
    edit->SetDataSource(DSCab);
    edit->SetDataField(field);
    edit->setMaxLength(size);
    const int top = kFirstRow + row * kRowPitch;
    edit->setGeometry(kEditLeft, top, width, edit->sizeHint().height());
    label = new TVexLabel(PanelCenter);
    label->setObjectName(QStringLiteral("Lbl") + field);
    label->SetCaption(caption);
    label->setGeometry(kLabelLeft, top + 3, kEditLeft - kLabelLeft - 4, 17);
    return edit;
}

// Prefers the first empty field the user can fill in, then the first one that can be edited at
// all; null when all three are locked. With connection and user filled in, it is the password. The
// group is left out, being optional.
TVexDBEdit* TDlgAbrirBD::PrimerControl() const {
    const QList<TVexDBEdit*> order{EdConnection, EdUsuario, EdClave};
    for (TVexDBEdit* edit : order)
        if (Editable(edit) && edit->text().isEmpty())
            return edit;
    for (TVexDBEdit* edit : order)
        if (Editable(edit))
            return edit;
    return nullptr;
}

void TDlgAbrirBD::showEvent(QShowEvent* event) {
    // The base class goes first, so that the control chosen here is the last one set.
    TDlgInput::showEvent(event);
    if (TVexDBEdit* edit = PrimerControl())
        SetActiveControl(edit);
}

// Returns the dialog filled in but not shown. It is created without an owner, so the caller must
// free it.
TDlgAbrirBD* CrearDlgAbrirBD(const QString& Motivo, int SoloLectura, const QString& Conexion,
                             const QString& Usuario, const QString& Grupo,
                             const QString& Contrasena) {
    TDlgAbrirBD* dlg = CreateForm<TDlgAbrirBD>(nullptr);
    // Nothing else holds the dialog yet, so an error while filling it must delete it here.
    try {
        dlg->EdConnection->SetReadOnly(SoloLectura & cbConexion);
        dlg->EdUsuario->SetReadOnly(SoloLectura & cbUsuario);
        dlg->EdGrupo->SetReadOnly(SoloLectura & cbGrupo);
        dlg->EdClave->SetReadOnly(SoloLectura & cbClave);
        // From its first line: the Spanish line leads, the server's longer text follows.
        dlg->MemoMsg->setPlainText(Motivo);
        dlg->MemoMsg->moveCursor(QTextCursor::Start);
        TVexMemoryTable* table = dlg->MTCab;
        table->Open();
        // The one row the edits show; PedirCredenciales reads the same row after OK.
        table->Insert();
        table->FieldByName(kConnection)->SetAsString(Conexion);
        table->FieldByName(kUsuario)->SetAsString(Usuario);
        table->FieldByName(kGrupo)->SetAsString(Grupo);
        table->FieldByName(kClave)->SetAsString(Contrasena);
        table->Post();
    } catch (...) {
        delete dlg;
        throw;
    }
    return dlg;
}

// Returns true with the values that worked in the four strings, false once the user cancels. The
// strings take what was typed at each OK, so after a later cancel they may differ from those
// passed in. Fallo may be null.
bool AbrirBaseDeDatos(QString& Conexion, QString& Usuario, QString& Grupo, QString& Contrasena,
                      bool Forzar, int SoloLectura, QString* Fallo) {
    const TCredenciales c{Conexion, Usuario, Grupo, Contrasena};
    TIBDatabase prueba;
    // Keeps the database object from asking for a login of its own; asking is the dialog's task.
    prueba.LoginPrompt = false;
    for (;;) {
        QString motivo;
        QString fallo;
        // Tested first in every round, so with Ctrl held down the dialog comes up even when
        // complete values are at hand, and no connection is tried.
        if (CurrentKeyboardModifiers().testFlag(Qt::ControlModifier))
            motivo = QStringLiteral("Se ha presionado la tecla <Ctrl>. Mostrar dialogo para meter "
                                    "los credenciales.");
        else if (!Forzar && c.Completas()) {
            if (ProbarConexion(prueba, c, fallo))
                return true;
            motivo = QStringLiteral("Error al abrir la base de datos.\r\n") + fallo;
        } else if (Forzar)
            motivo = QStringLiteral("Por favor, introduzca sus credenciales.");
        else
            motivo = QStringLiteral("Faltan datos obligatorios para acceder a la base de datos.");
        if (!PedirCredenciales(motivo, SoloLectura, c)) {
            // The server's text if this round tried to connect, otherwise the reason shown in the
            // dialog.
            if (Fallo)
                *Fallo = fallo.isEmpty() ? motivo : fallo;
            return false;
        }
        // Forzar counts only until the first OK: with complete values the first round asks and the
        // second tries them. Left true, it would ask again after every OK and never connect.
        Forzar = false;
    }
}
