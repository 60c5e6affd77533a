/*
 * Turns the text typed in the memo into one of two outcomes: a command string handed to a window
 * class, or a statement executed on a query. Interpretar classifies the text and returns an Orden
 * that never has both strings filled in; the accept handler then opens the window, or asks for
 * confirmation and runs the statement. One borrowed query serves both to count parameters and to
 * execute, so it is handed back only after both steps.
 */
#include "shell/unitformconsultasql.h"

#include "controls/vexbuttons/TVexBitBtn.h"
#include "data/vexdb.h"
#include "data/vexdbutils/metadata.h"
#include "fbaccess/IBQuery.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitdm.h"
#include "shell/vexappmenus/command.h"

#include <QPlainTextEdit>

namespace {

// What the text asks for: a window to open with a command, or a statement to run.
struct Orden {
    QString comando;
    bool consulta = false; // the query window rather than the generic one
    QString ejecutar;
};

// Loads the text into the borrowed query, prepares it and counts its parameters. The SQL is
// cleared before returning, so whoever executes later must set the text again, as BtnAceptarClick
// does.
bool TieneParametros(TIBQuery* query, const QString& sql) {
    query->SQL()->SetText(sql);
    query->Prepare();
    const bool tiene = query->ParamCount() > 0;
    query->SQL()->Clear();
    return tiene;
}

// A single word: the table, view or procedure of that name.
Orden OrdenDeNombre(TIBDatabase* database, const QString& nombre) {
    const TIBFBTable tabla(database, nombre);
    Orden orden;
    TVexComando comando(nullptr);
    if (tabla.TabOProc == 1) {
        comando.SetNombreTabla(nombre);
        comando.AddOtroPar(QStringLiteral("TIPO_FORM=REJILLA"));
        comando.SetMostrarTodo(true);
    } else if (tabla.TabOProc == 2) {
        // Parameters send a procedure to the query window. With result fields it opens by name;
        // with parameters only, by its execute text; with neither, that text is returned for
        // execution and comando stays empty.
        orden.consulta = tabla.ParamCount() > 0;
        if (tabla.FieldCount() > 0) {
            comando.SetNombreTabla(nombre);
            comando.SetMostrarTodo(true);
        } else if (orden.consulta) {
            comando.SetSQL(tabla.ExecuteProcedureSQLText());
        } else {
            orden.ejecutar = tabla.ExecuteProcedureSQLText();
            return orden;
        }
    } else {
        throw Exception(QStringLiteral("No se reconoce el tipo (tabla o proc.) de ") + nombre);
    }
    orden.comando = comando.GetTextoLargo();
    return orden;
}

Orden Interpretar(const QString& texto, TIBQuery* query) {
    // Only the tests use this copy; the commands carry the original text. Line breaks and tabs
    // become blanks so that "select", a line break and "* from X" still yields SELECT as its first
    // word.
    QString mayusculas = texto;
    for (QChar blanco : {u'\r', u'\n', u'\t'})
        mayusculas.replace(blanco, u' ');
    mayusculas = mayusculas.toUpper();

    Orden orden;
    TVexComando comando(nullptr);
    if (mayusculas.startsWith(QLatin1String("G:")) || mayusculas.startsWith(QLatin1String("T:"))) {
        orden.consulta = mayusculas.startsWith(u'G');
        comando.SetNombreTabla(texto.mid(2));
        if (!orden.consulta)
            comando.AddOtroPar(QStringLiteral("TIPO_FORM=REJILLA"));
    } else if (const qsizetype blanco = mayusculas.indexOf(u' '); blanco >= 0) {
        const QString palabra = mayusculas.left(blanco);
        const bool select = palabra == QLatin1String("SELECT");
        // SELECT opens a window with or without parameters. EXECUTE opens one only when it has
        // parameters, and any other first word, such as UPDATE, goes straight to execution.
        if (!select && palabra != QLatin1String("EXECUTE")) {
            // Never prepared: the statement is the user's, run after the confirmation.
            orden.ejecutar = texto;
            return orden;
        }
        orden.consulta = TieneParametros(query, texto);
        if (!select && !orden.consulta) {
            orden.ejecutar = texto;
            return orden;
        }
        comando.SetSQL(texto);
        comando.AddOtroPar(QStringLiteral("TIPO_FORM=REJILLA"));
        comando.SetMostrarTodo(true);
    } else {
        return OrdenDeNombre(query->Transaction()->DefaultDatabase(), texto);
    }
    orden.comando = comando.GetTextoLargo();
    return orden;
}

} // namespace

TFormConsultaSQL::TFormConsultaSQL(QWidget* owner) : TFormCabLinDet(owner) {
    setObjectName(QStringLiteral("FormConsultaSQL"));
    SetTitulo(QStringLiteral("Consultas SQL"));
    SetAlign(PanelCab, alClient);
    MemoSql = new QPlainTextEdit(TSCabGeneral);
    MemoSql->setObjectName(QStringLiteral("MemoSql"));
    SetAlign(MemoSql, alClient);
    PanelBottom->show();
    disconnect(BtnAceptar, &QPushButton::clicked, this, nullptr);
    connect(BtnAceptar, &QPushButton::clicked, this,
            [this] { Guard(this, [this] { BtnAceptarClick(BtnAceptar); }); });
}

TFormConsultaSQL::~TFormConsultaSQL() {
    ReleaseData();
}

void TFormConsultaSQL::FormCreate() {
    TFormCabLinDet::FormCreate();
    // Set after the base call, so that nothing done there can overwrite it.
    ListaPermitida = false;
}

void TFormConsultaSQL::BtnAceptarClick(QObject*) {
    TDM* dm = GetDM();
    if (!dm || !dm->VexDB)
        return;
    TVexDB* db = dm->VexDB;
    TIBTransaction* transaccion = IBT;
    TIBQuery* query = db->GetROQueryTr(transaccion);
    // Gives the query back on every way out, including an exception from an unrecognised name or
    // from the execution itself.
    struct Devolver {
        TVexDB* db;
        TIBQuery* query;
        ~Devolver() { db->FreeROQueryTr(query); }
    } devolver{db, query};

    // Trimming matters: "CLIENTES" followed by a blank would count as a statement whose first word
    // is CLIENTES, not as a name.
    const Orden orden = Interpretar(MemoSql->toPlainText().trimmed(), query);
    if (!orden.comando.isEmpty()) {
        AbrirFormulario(this,
                        FindFormClass(orden.consulta ? QStringLiteral("TFormConsulta")
                                                     : QStringLiteral("TFormCabLinDet")),
                        0, orden.comando);
    } else if (!orden.ejecutar.isEmpty() &&
               DlgConfirmar(QString::fromUtf8("¿Quiere ejecutar la instrucción?"))) {
        query->SQL()->SetText(orden.ejecutar);
        // A transaction already open is reused, so the commit below also ends it and stores
        // whatever was pending in it.
        if (!IBT->InTransaction())
            IBT->StartTransaction();
        query->ExecSQL();
        IBT->Commit();
    }
}
