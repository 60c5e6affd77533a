/*
 * Checks how query windows get opened: directly through GenFormConsulta, from a menu command run
 * by the module, and from the print command of a data window. The direct tests follow the
 * arguments into the new window: the code text, the report code, the parameter values, the
 * dictionary and the disabling of the opener. The other two have no pointer to the result, so they
 * look for the window among the screen's forms and depend on no other query window being open.
 */
#include "data/vexdb.h"
#include "data/vexdbdic.h"
#include "data/vexmemorytable.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TScreen.h"
#include "shell/unitformcablindet.h"
#include "shell/vexappmenus.h"
#include "tests/formconsulta/fixture.h"
#include "tests/support/errors.h"

#include <QCoreApplication>
#include <QTest>

namespace {

// Keeps the code the opener gave, before the window rebuilds it.
class CodeRecorder : public TFormConsulta {
    Q_OBJECT

public:
    using TFormConsulta::TFormConsulta;
    QString given;
    void SetCode(const QString& text) override {
        given = text;
        TFormConsulta::SetCode(text);
    }
};

// Takes over the class name TFormConsulta, so the opener, which creates its window by that name,
// produces a CodeRecorder. Has to run before the first GenFormConsulta call, or the casts to
// CodeRecorder give null.
void RegisterRecorder() {
    RegisterFormClass(TFormClass{QStringLiteral("TFormConsulta"), [](QWidget* owner) -> TForm* {
                                     return CreateForm<CodeRecorder>(owner);
                                 }});
}

// Finds windows through the screen's list of forms, for the cases where the opening call does not
// hand the window back. Subclasses are included.
QList<TFormConsulta*> QueryWindows() {
    QList<TFormConsulta*> found;
    for (TForm* form : Screen()->Forms())
        if (auto* consulta = qobject_cast<TFormConsulta*>(form))
            found << consulta;
    return found;
}

using OpeningTest = ConsultaTest;

// Only a known name in first place is rewritten, and its case is kept: co_cliente;P_X=1 becomes
// NOMBRE_TABLA=co_cliente;P_X=1. In X=1;CO_VENTAS the name comes second, and NADA is no object of
// the database, so both pass through unchanged. A report code goes in front as INFORME.
TEST_F(OpeningTest, ABareTableViewOrProcedureNameBecomesTheTableOfTheCode) {
    RegisterRecorder();
    const struct {
        const char* informe;
        const char* text;
        const char* code;
    } cases[] = {
        {"", "co_ventas", "NOMBRE_TABLA=co_ventas"},
        {"", "co_cliente;P_X=1", "NOMBRE_TABLA=co_cliente;P_X=1"},
        {"", "Co_Vista", "NOMBRE_TABLA=Co_Vista"},
        {"", "X=1;CO_VENTAS", "X=1;CO_VENTAS"},
        {"", "NADA;P=1", "NADA;P=1"},
        {"R1", "co_ventas", "INFORME=R1;NOMBRE_TABLA=co_ventas"},
    };
    TFormBase* opener = Opener();
    for (const auto& c : cases) {
        auto* form = qobject_cast<CodeRecorder*>(GenFormConsulta(
            opener, QString::fromUtf8(c.informe), QString::fromUtf8(c.text), {}, false, nullptr));
        ASSERT_NE(form, nullptr) << c.text;
        EXPECT_EQ(form->given, QString::fromUtf8(c.code)) << c.text;
        EXPECT_EQ(form->Id(), 0);
        delete form;
    }
}

TEST_F(OpeningTest, AReportCodeWithSeparatorsReadsBackWhole) {
    // Both codes contain the pair separator, and the second has quotes as well. Put in unquoted,
    // A;B would read back as A and leave B as a stray piece, so the table is checked too.
    for (const QString& informe : {QStringLiteral("A;B"), QStringLiteral("\"Q\";x")}) {
        auto* form = qobject_cast<TFormConsulta*>(
            GenFormConsulta(Opener(), informe, QStringLiteral("CO_TODO"), {}, false, nullptr));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->ParesCodigo.Values(QStringLiteral("INFORME")), informe);
        EXPECT_EQ(form->Comando()->NombreTabla(), QStringLiteral("CO_TODO"));
    }
}

TEST_F(OpeningTest, AnOpenerWithoutCompanyModuleIsRefused) {
    // Of the right kind to be an opener, but its DataModule is never assigned, unlike in the print
    // test below.
    auto* bare = new TFormCabLinDet(nullptr);
    FinishFormCreation(bare);
    TForm plain;
    // Three ways of having no module: no owner, a form of an unrelated class, and a data window
    // without one. The casts give the list a single element type.
    for (TForm* owner : {static_cast<TForm*>(nullptr), &plain, static_cast<TForm*>(bare)}) {
        try {
            GenFormConsulta(owner, QString(), QStringLiteral("CO_TODO"), {}, false, nullptr);
            // Reached only when the call returned normally, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(MessageOf(e), QStringLiteral("unitformconsulta.GenFormConsulta error "
                                                   "interno: No se puede averiguar el "
                                                   "datamodule."));
        }
    }
    // The refusal must not leave a half-made window on the screen.
    EXPECT_TRUE(QueryWindows().isEmpty());
}

TEST_F(OpeningTest, DisablingKeepsTheOpenerDisabledUntilTheWindowCloses) {
    TFormBase* opener = Opener();
    ASSERT_TRUE(ShowActive(opener));
    TForm* form = GenFormConsulta(opener, QString(), QStringLiteral("CO_TODO"), {}, true, nullptr);
    EXPECT_FALSE(opener->isEnabled());
    EXPECT_TRUE(form->isEnabled());
    form->close();
    // The opener may be enabled again only after close has returned, so the check runs the event
    // loop until that happens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener->isEnabled(); }));
}

TEST_F(OpeningTest, ValuesAndACopyOfTheDictionaryReachTheWindow) {
    auto dic = std::make_unique<TDicInterno>();
    TCampo* campo = dic->Add();
    // Named after the second parameter, since the first takes the positional value below. Each
    // parameter then has exactly one source.
    campo->SetCampo(QStringLiteral("P_HASTA"));
    campo->RDBFieldType = 12; // DATE, as the database describes it
    campo->SetValorDefecto(QDate(2024, 12, 31));
    // One value for two parameters: position 0 is P_DESDE, and P_HASTA is left to its default.
    const QList<QVariant> values{QDate(2024, 1, 1)};
    auto* form = qobject_cast<TFormConsulta*>(GenFormConsulta(
        Opener(), QString(), QStringLiteral("CO_VENTAS"), values, false, dic.get()));
    ASSERT_NE(form, nullptr);
    // Destroyed before the checks, so the window can pass them only with a dictionary of its own.
    dic.reset();
    EXPECT_EQ(form->ValoresParametros(), values);
    const TCampo* copied = form->Diccionario()->FindCampo(QStringLiteral("P_HASTA"));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->ValorDefecto(), QVariant(QDate(2024, 12, 31)));
    // Both reached the parameters: the value by position, the default by name.
    TVexMemoryTable* params = ParamTable(form);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->FieldByName(QStringLiteral("P_DESDE"))->AsVariant().toDate(),
              QDate(2024, 1, 1));
    EXPECT_EQ(params->FieldByName(QStringLiteral("P_HASTA"))->AsVariant().toDate(),
              QDate(2024, 12, 31));
}

TEST_F(OpeningTest, AReportMenuCommandOpensTheQueryWindow) {
    // The catalogue's report command 680 names CO_VENTAS; the connection's row says which
    // application's commands load.
    TVexQuery* rw = modulo->VexDB->DefaultRWQuery();
    rw->SQL()->SetText(QStringLiteral("insert into Z_CONEXION (ID_CONEXION, COD_APLICACION) "
                                      "values (CURRENT_CONNECTION, 'KUZ')"));
    rw->ExecSQL();
    // Committed before the catalogue is built below, which takes its commands according to this
    // row.
    rw->Transaction()->Commit();
    TFormBase* opener = Opener();
    auto* sender = new QObject(opener);
    TVexAppMenus catalogue(modulo->VexDB, QStringLiteral("KUZ"));
    modulo->Menus = &catalogue;
    // Three spellings of the same request: explicit pairs, the G: prefix, and a catalogue command
    // that itself names the table. Each must end in one window over CO_VENTAS.
    for (const QString& command :
         {QStringLiteral("NOMBRE_TABLA=CO_VENTAS;FORM_TIPO=1"), QStringLiteral("G:CO_VENTAS"),
          QStringLiteral("ID_COMANDO=680")}) {
        modulo->EjecutarComando(sender, command);
        const QList<TFormConsulta*> opened = QueryWindows();
        ASSERT_EQ(opened.size(), 1) << command.toStdString();
        EXPECT_NE(ParamTable(opened[0]), nullptr) << command.toStdString();
        EXPECT_EQ(QueryDataSet(opened[0])->objectName(), QStringLiteral("LinDatos"));
        // Deleted in each round, so the next command can again expect exactly one window.
        delete opened[0];
    }
    // The module deletes the catalogue it holds, and this one is a local object, so the pointer is
    // cleared before the module is torn down.
    modulo->Menus = nullptr;
}

TEST_F(OpeningTest, ThePrintCommandOfADataWindowOpensTheQueryWindow) {
    // The data window reaches the query window through this static hook, so printing depends on it
    // being set.
    ASSERT_TRUE(TFormCabLinDet::GenFormConsulta);
    auto* facturas = new TFormCabLinDet(nullptr);
    // Both modules are assigned before creation is finished and the code is set, since those steps
    // and the later opening work with them.
    facturas->DataModule = modulo.get();
    facturas->DMPrincipal = principal.get();
    FinishFormCreation(facturas);
    facturas->SetCode(QStringLiteral("FORM=FACTURAS"));
    // In place before printing, because the error arises during the preview and is not thrown to
    // the caller.
    CaughtErrors printing;
    facturas->Imprimir(false);
    const QList<TFormConsulta*> opened = QueryWindows();
    ASSERT_EQ(opened.size(), 1);
    // The data window passes its own select as SQL in place of a table name.
    EXPECT_TRUE(opened[0]->ParesCodigo.Values(QStringLiteral("SQL")).contains("CL_FACTURA"));
    // Every value was given: the run previews at once, and the new report has no design.
    Settle();
    EXPECT_EQ(printing.Errors(), QStringList{QString::fromUtf8(
                                     "No se ha definido ningún diseño para el informe actual.")});
}

} // namespace

#include "opening_test.moc"
