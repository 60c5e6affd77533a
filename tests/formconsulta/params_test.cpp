/*
 * Checks how a query window builds its parameter tables from the text given to SetCode, and which
 * value ends in each parameter. Cases open a window with Abrir, or with Prepare, SetCode and
 * Settle when something must be in place before the text arrives. They then read the tables
 * through ParamTable and Param, and compare form->runs to see whether complete values started the
 * query. The simulation level lives in the shared modulo, so a case that needs it sets it before
 * opening its window.
 */
#include "controls/vexmessages.h"
#include "data/vexdatasource.h"
#include "data/vexdbdic.h"
#include "data/vexmemorytable.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "shell/unitformprincipal.h"
#include "tests/formconsulta/fixture.h"
#include "tests/support/errors.h"

#include <QDate>

namespace {

class ParamsTest : public ConsultaTest {
protected:
    QStringList FieldNames(TDataSet* table) {
        QStringList names;
        for (TField* field : table->Fields())
            names << field->FieldName();
        return names;
    }
    // The index picks one of the form's parameter tables, the first by default. Null can mean that
    // the table is absent or that it has no such field.
    TField* Param(TFormConsulta* form, const char* name, int table = 0) {
        TVexMemoryTable* params = ParamTable(form, table);
        return params ? params->FindField(QString::fromLatin1(name)) : nullptr;
    }
};

TEST_F(ParamsTest, AProcedureGivesAQueryOfLevelOneAndATableOfItsParameters) {
    // Set before any window opens, because P_SIM is expected to hold this level as soon as the
    // window is ready.
    modulo->SimulacionConexion = 3;
    // A level named in the text never moves the query out of the lines.
    for (const QString& code : {QStringLiteral("NOMBRE_TABLA=CO_VENTAS"),
                                QStringLiteral("NOMBRE_TABLA=CO_VENTAS;NIVEL=2")}) {
        auto* form = Abrir<RecordingConsulta>(code);
        TDataSet* query = QueryDataSet(form);
        ASSERT_NE(query, nullptr) << code.toStdString();
        EXPECT_EQ(query->objectName(), QStringLiteral("LinDatos"));
        EXPECT_EQ(form->GetNivel(query), 1);
        // Asserted, not just expected, because the lines below use the first table without testing
        // the pointer.
        ASSERT_EQ(form->TablasParametros().size(), 1);
        TVexMemoryTable* params = ParamTable(form);
        EXPECT_EQ(params->objectName(), QStringLiteral("LinParams"));
        // Parameters sit one level above the query: 0 against 1, also for the text that says
        // NIVEL=2.
        EXPECT_EQ(params->Level(), 0);
        EXPECT_EQ(form->FuentesParametros()[0]->objectName(), QStringLiteral("DSLinParams"));
        EXPECT_EQ(form->FuentesParametros()[0]->DataSet(), params);
        EXPECT_EQ(FieldNames(params),
                  (QStringList{QStringLiteral("P_DESDE"), QStringLiteral("P_HASTA"),
                               QStringLiteral("P_SIM")}));
        // P_SIM is hidden and takes its 3 from the connection, while the dates stay visible for
        // the user to fill.
        EXPECT_FALSE(Param(form, "P_SIM")->Visible());
        EXPECT_EQ(Param(form, "P_SIM")->AsInteger(), 3);
        EXPECT_TRUE(Param(form, "P_DESDE")->Visible());
        // The dates are missing: nothing runs by itself.
        EXPECT_EQ(form->runs, 0);
        delete form;
    }
}

TEST_F(ParamsTest, TwoQueriesOfAFormTakeTheOpenersValuesByPosition) {
    auto* form = new RecordingConsulta(nullptr);
    Prepare(form);
    // Given before SetCode, which builds and fills the tables. The list is read from its start for
    // each table: the 2 reaches P_CLIENTE in both, and the date reaches P_DESDE in the second.
    form->SetValoresParametros({2, QDate(2024, 1, 1)});
    form->SetCode(QStringLiteral("FORM=INF_VENTAS"));
    Settle();
    ASSERT_EQ(form->TablasParametros().size(), 2);
    // The catalogue's order.
    EXPECT_EQ(ParamTable(form, 0)->objectName(), QStringLiteral("COBROSParams"));
    EXPECT_EQ(ParamTable(form, 1)->objectName(), QStringLiteral("VENTAS_Params"));
    EXPECT_EQ(Param(form, "P_CLIENTE", 0)->AsInteger(), 2);
    EXPECT_EQ(Param(form, "P_CLIENTE", 1)->AsInteger(), 2);
    EXPECT_EQ(Param(form, "P_DESDE", 1)->AsVariant().toDate(), QDate(2024, 1, 1));
    // Each complete table asks for a run.
    EXPECT_EQ(form->runs, 2);
    EXPECT_EQ(Rows(QueryDataSet(form, 0)), 1);
    EXPECT_EQ(Rows(QueryDataSet(form, 1)), 2);
}

TEST_F(ParamsTest, CodePairsDefaultsAndTheSimulationLevelFillTheParameters) {
    modulo->SimulacionConexion = 3;
    const QString pHasta = ParCodigo(QStringLiteral("P_HASTA"), QStringLiteral("31/12/2024"));
    // An empty QDate stands for a parameter left null. Dates in the text are read day first, so
    // 01/02/2024 is 1 February. Square brackets make the field read-only, even when they enclose
    // nothing. In the second row the empty P_HASTA takes the default of 30 June, which completes
    // the values and gives one run; the third row has the same text but no default, so nothing
    // runs.
    const struct {
        QString code;
        bool withDefault;
        QDate desde;
        bool desdeReadOnly;
        QDate hasta;
        int runs;
    } cases[] = {
        {QStringLiteral("P_DESDE=[2024-01-01]"), false, {2024, 1, 1}, true, {}, 0},
        {QStringLiteral("P_DESDE=01/02/2024;P_HASTA="),
         true,
         {2024, 2, 1},
         false,
         {2024, 6, 30},
         1},
        {QStringLiteral("P_DESDE=01/02/2024;P_HASTA="), false, {2024, 2, 1}, false, {}, 0},
        {QStringLiteral("P_DESDE=[];") + pHasta, false, {}, true, {2024, 12, 31}, 0},
    };
    for (const auto& c : cases) {
        auto* form = new RecordingConsulta(nullptr);
        Prepare(form);
        // The default goes into the form's dictionary before SetCode, since the parameters get
        // their values during that call.
        if (c.withDefault) {
            TCampo* campo = form->Diccionario()->Add();
            campo->SetCampo(QStringLiteral("P_HASTA"));
            campo->RDBFieldType = 12; // DATE, as the database describes it
            campo->SetValorDefecto(QDate(2024, 6, 30));
        }
        form->SetCode(QStringLiteral("NOMBRE_TABLA=CO_VENTAS;") + c.code);
        Settle();
        // The second and third rows share their text, so the suffix tells their failures apart.
        const std::string label = c.code.toStdString() + (c.withDefault ? " +default" : "");
        EXPECT_EQ(Param(form, "P_DESDE")->AsVariant().toDate(), c.desde) << label;
        EXPECT_EQ(Param(form, "P_DESDE")->ReadOnly(), c.desdeReadOnly) << label;
        EXPECT_EQ(Param(form, "P_HASTA")->AsVariant().toDate(), c.hasta) << label;
        EXPECT_EQ(Param(form, "P_SIM")->AsInteger(), 3) << label;
        EXPECT_EQ(form->runs, c.runs) << label;
        delete form;
    }
}

TEST_F(ParamsTest, OnlyAHiddenSimulationParameterTakesTheConnectionsLevel) {
    modulo->SimulacionConexion = 3;
    // This query has two simulation parameters. The hidden P_SIM gets the 3; the visible
    // SIMULACION stays null, which leaves the values incomplete and the query not run.
    auto* form = Abrir<RecordingConsulta>(QStringLiteral("NOMBRE_TABLA=CO_SIM;X=1"));
    EXPECT_FALSE(Param(form, "P_SIM")->Visible());
    EXPECT_EQ(Param(form, "P_SIM")->AsInteger(), 3);
    EXPECT_TRUE(Param(form, "SIMULACION")->Visible());
    EXPECT_TRUE(Param(form, "SIMULACION")->IsNull());
    EXPECT_EQ(form->runs, 0);
}

TEST_F(ParamsTest, AValueTheFieldCannotReadRaisesAfterThePost) {
    auto* form = new RecordingConsulta(nullptr);
    Prepare(form);
    // "nada" is no date, so SetCode raises. The form stays usable afterwards, and the checks below
    // read what the call had stored by then.
    EXPECT_ANY_THROW(
        form->SetCode(QStringLiteral("NOMBRE_TABLA=CO_VENTAS;P_DESDE=01/02/2024;P_HASTA=nada")));
    Settle();
    TVexMemoryTable* params = ParamTable(form);
    ASSERT_NE(params, nullptr);
    // The record was posted, not left in edit, and the readable P_DESDE was kept although P_HASTA
    // failed.
    EXPECT_EQ(params->State(), dsBrowse);
    EXPECT_EQ(Param(form, "P_DESDE")->AsVariant().toDate(), QDate(2024, 2, 1));
    EXPECT_EQ(form->runs, 0);
}

TEST_F(ParamsTest, AQueryWithoutParametersMakesNoTableAndDoesNotRun) {
    // Runs are asked for by a completed parameter table. With no table nothing asks, so the query
    // is created but waits.
    auto* form = Abrir<RecordingConsulta>(QStringLiteral("NOMBRE_TABLA=CO_TODO"));
    EXPECT_TRUE(form->TablasParametros().isEmpty());
    TDataSet* query = QueryDataSet(form);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->objectName(), QStringLiteral("LinDatos"));
    EXPECT_EQ(form->runs, 0);
}

TEST_F(ParamsTest, ManyParametersWidenTheWindowAndHeightenTheHeader) {
    // Both windows stay open together and are compared with each other, so no pixel size is fixed
    // here.
    auto* few = Abrir(QStringLiteral("NOMBRE_TABLA=CO_SIM"));
    auto* many = Abrir(QStringLiteral("NOMBRE_TABLA=CO_MUCHOS"));
    // The columns of input fields widen the window; the header takes their height.
    EXPECT_GT(many->width(), few->width());
    EXPECT_GT(many->PanelCab->height(), few->PanelCab->height());
}

} // namespace
