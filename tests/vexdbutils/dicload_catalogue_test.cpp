/*
 * Tests how a dataset's dictionary is loaded from the catalogue: captions, positions, filters,
 * defaults, form settings and primary key. A DicLoadTest case inserts the catalogue rows it needs,
 * calls Load, which gives the SELECT to the dataset and runs LeeDicInterno, and compares the
 * fields through ExpectSettings. Rows and load share the transaction tr, so the load sees the rows
 * before any commit and a rollback removes them. StatementLog shows which statements a load costs,
 * TraceCapture what it warns about. The last two tests build databases of their own that lack
 * parts of the catalogue.
 */
#include "base/stringlist.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils.h"
#include "data/vexibdataset.h"
#include "data/vexibquery.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/IBSQLMonitor.h"
#include "tests/base/printers.h"
#include "tests/support/db/dbsessiontest.h"
#include "tests/support/errors.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/tracecapture.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Records the statements prepared and executed, and the transaction ends, while it lives.
class StatementLog {
public:
    // Logging begins here, so what ran before is not in the lists. The writer holds a pointer to
    // this object, which is why the log can't be copied.
    explicit StatementLog(TIBDatabase* db) : db_(db) {
        db_->SetTraceFlags(AllTraceFlags);
        GetMonitorHook()->SetWriter([this](TTraceFlag flag, const QString& text) {
            // Keeps the bare statement without its plan. An executed statement is cut at its first
            // line break, so a part looked for in `executed` has to stand on the statement's first
            // line.
            if (flag == tfQPrepare)
                prepared << text.section("[Prepare] ", 1).section("\r\n  Plan:", 0, 0);
            else if (flag == tfQExecute)
                executed << text.section("[Execute] ", 1).section("\r\n", 0, 0);
            else if (flag == tfTransact)
                transactions << text;
        });
        GetMonitorHook()->SetEnabled(true);
    }
    ~StatementLog() {
        // Reports stop first, then the writer that points at this object is removed.
        GetMonitorHook()->SetEnabled(false);
        GetMonitorHook()->SetWriter({});
        db_->SetTraceFlags(0);
    }
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    // Counts the texts that contain the part, not its occurrences, so a statement naming it twice
    // counts once. Upper and lower case must match.
    static int Count(const QStringList& texts, const QString& part) {
        return static_cast<int>(texts.filter(part).size());
    }

    QStringList prepared;
    QStringList executed;
    QStringList transactions;

private:
    // Not owned: the connection has to outlive the log, whose destructor resets its flags.
    TIBDatabase* db_;
};

// A dataset publishing its own title, as the forms' datasets do.
class TitledDataSet : public TVexIBDataSet {
    Q_OBJECT
    Q_PROPERTY(QString Titulo MEMBER titulo)

public:
    QString titulo;
};

// The framework catalogue with the loader's test tables and rows; each test works in a
// started transaction that is rolled back, and reads the application code afresh.
class DicLoadTest : public DbSessionTest {
protected:
    DicLoadTest()
        : DbSessionTest(QStringLiteral("dicload"),
                        {QStringLiteral("framework.sql"), QStringLiteral("dsutils_test.sql"),
                         QStringLiteral("dicload_test.sql")}) {}
    void SetUp() override {
        // A code kept from an earlier test would hide the row that ConnectAsApp inserts.
        ForgetApplicationCode();
        DbSessionTest::SetUp();
        // The base class must have run first, since tr comes from it.
        tr->StartTransaction();
    }
    void TearDown() override {
        DbSessionTest::TearDown();
        ForgetApplicationCode();
    }

    void Exec(const QString& sql) { session->Exec(tr, sql); }

    // Loads the SELECT's dictionary into the dataset, which the form object may own.
    TDicInterno* Load(TIBCustomDataSet& ds, const QString& select) {
        // The dataset must be a TIBQuery or a TIBDataSet, as these take their SELECT through
        // different properties. It runs in tr, where it sees the test's uncommitted rows.
        ds.SetTransaction(tr);
        if (auto* query = qobject_cast<TIBQuery*>(&ds))
            query->SQL()->SetText(select);
        else
            qobject_cast<TIBDataSet*>(&ds)->SelectSQL()->SetText(select);
        LeeDicInterno(&ds, false);
        // Null if the dataset holds no dictionary of this class.
        return qobject_cast<TDicInterno*>(ds.DicInterno());
    }

    // Makes the connection's application code "APP".
    void ConnectAsApp() {
        // RDB$DATABASE has exactly one row, so the select inserts one row, bound to this
        // connection. It belongs to tr and goes when tr is rolled back.
        Exec("insert into Z_CONEXION (ID_CONEXION, COD_APLICACION) select CURRENT_CONNECTION, "
             "'APP' from RDB$DATABASE");
    }
};

// One expectation: the field to look up, the published property to read from it and the value it
// must have.
struct Setting {
    const char* field;
    const char* property;
    QVariant value;
};

void ExpectSettings(TDicInterno* dic, const std::vector<Setting>& settings) {
    for (const Setting& s : settings) {
        TCampo* campo = dic->FindCampo(s.field);
        // Ends this helper at the first missing field; the calling test goes on.
        ASSERT_NE(campo, nullptr) << s.field;
        // Compared as text, so a number or a boolean in the table matches whatever type the
        // property has. A null or invalid value reads as an empty text.
        EXPECT_EQ(campo->property(s.property).toString(), s.value.toString())
            << s.field << "." << s.property;
    }
}

TEST_F(DicLoadTest, EveryCatalogueColumnReachesItsField) {
    TVexIBDataSet ds;
    TDicInterno* dic = Load(ds, "select * from DL_TERCEROS");
    // NOTA has a value in nearly every catalogue column, while the other fields each show a few
    // rules. A position that is not given stays -1, as for CODIGO, and so does MinScale for SALDO.
    // A condition makes the difference between the two protected fields: DOCUMENTO has one and
    // stays writable, CLAVE has none and becomes read-only. The flags Codigo, Sino, Numerador and
    // Generador are checked in both directions, so that a field such as CONTADOR gets the one
    // meant for it and not another.
    ExpectSettings(dic, {
                            {"NOTA", "Advertencia", "Revise la nota antes de facturar"},
                            {"NOTA", "Etiqueta", "Nota"},
                            {"NOTA", "Descripcion", "Nota del tercero"},
                            {"NOTA", "Ayuda", "Escriba la nota"},
                            {"NOTA", "CampoEtiqueta", "ETQ"},
                            {"NOTA", "Anchura", 30},
                            {"NOTA", "Posicion", 2},
                            {"NOTA", "EsContrasena", true},
                            {"NOTA", "SoloLectura", false},
                            {"NOTA", "Visible", true}, // "N" leaves it visible
                            {"NOTA", "OjearTabla", "PAISES"},
                            {"NOTA", "OjearMultiSelDelim", ";"},
                            {"NOTA", "OjearCampo", "PAIS"},
                            {"NOTA", "OjearDescCampo", "NOMBRE"},
                            {"NOTA", "OjearDescAnchura", 0}, // "ancho" is no number
                            {"NOTA", "ValDefecto", "sin nota"},
                            {"NOTA", "Refrescar", true},
                            {"NOTA", "FiltroPorDefecto", ">0"},
                            {"NOTA", "MinScale", 4},
                            {"NOTA", "RDBFieldType", 37},
                            {"NOTA", "RDBFieldLength", 20},
                            {"NOTA", "WildCard", true},
                            {"SALDO", "SoloLectura", true},
                            {"SALDO", "Posicion", 5},
                            {"SALDO", "ValDefecto", ""}, // an empty default is not taken
                            {"SALDO", "RDBFieldPrecision", 15},
                            {"SALDO", "RDBFieldScale", 3},
                            {"SALDO", "MinScale", -1},
                            {"SALDO", "Etiqueta", ""},
                            {"PAIS", "OjearCampo", "PAIS"},
                            {"CLAVE", "ProtegerLectura", false},
                            {"CLAVE", "ProtegerEscritura", true},
                            {"CLAVE", "SoloLectura", true}, // write-protected without a condition
                            {"DOCUMENTO", "ProtegerLectura", true},
                            {"DOCUMENTO", "CondProteger", "CODIGO > 10"},
                            {"DOCUMENTO", "SoloLectura", false},
                            {"CODIGO", "Codigo", true},
                            {"CODIGO", "Posicion", -1},
                            {"NIT", "Codigo", true},
                            {"NIT", "CorregirCIF", true},
                            {"NIT", "EsCif", true},
                            {"CLAVE", "Codigo", true},
                            {"DOCUMENTO", "Codigo", true},
                            {"ACTIVO", "Sino", true},
                            {"ACTIVO", "Codigo", true},
                            {"BLOQUEADO", "Sino", true},
                            {"CONTADOR", "Numerador", true},
                            {"CONTADOR", "Codigo", false},
                            {"ID", "Generador", true},
                            {"SALDO", "Codigo", false},
                        });
    // The table above names only some of the fields; the count shows that `select *` made eleven
    // entries.
    EXPECT_EQ(dic->Count(), 11);
    EXPECT_TRUE(dic->TieneAdvertencias());
}

// Domains, defaults and refresh belong to editable datasets; a procedure's parameter name
// stands in for the domain.
TEST_F(DicLoadTest, DomainsAndDefaultsOnlyForADataSetOrTable) {
    struct Case {
        // A function and not an object, so each case starts with a fresh dataset of its own class.
        std::function<std::unique_ptr<TIBCustomDataSet>()> make;
        const char* select;
        std::vector<Setting> settings;
    };
    const auto dataSet = [] { return std::make_unique<TVexIBDataSet>(); };
    const auto query = [] { return std::make_unique<TVexIBQuery>(); };
    // The first two cases run the same SELECT and differ in the class of the dataset: the
    // TVexIBDataSet gets the code flag, the default and the refresh, the TVexIBQuery gets none of
    // these but keeps the caption. In the third case the columns come from a procedure, where
    // CODIGO is recognised and NOMBRE is not.
    const std::vector<Case> cases = {
        {dataSet,
         "select NIT, NOTA from DL_TERCEROS",
         {{"NIT", "Codigo", true},
          {"NOTA", "ValDefecto", "sin nota"},
          {"NOTA", "Refrescar", true},
          {"NOTA", "Etiqueta", "Nota"}}},
        {query,
         "select NIT, NOTA from DL_TERCEROS",
         {{"NIT", "Codigo", false},
          {"NIT", "EsCif", false},
          {"NOTA", "ValDefecto", ""},
          {"NOTA", "Refrescar", false},
          {"NOTA", "Etiqueta", "Nota"}}},
        {dataSet,
         "select CODIGO, NOMBRE from P_LISTA(1)",
         {{"CODIGO", "Codigo", true}, {"NOMBRE", "Codigo", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        auto ds = c.make();
        ExpectSettings(Load(*ds, c.select), c.settings);
    }
}

// The main table's own position only; another table's catalogue row still labels.
TEST_F(DicLoadTest, PositionOnlyForTheMainTable) {
    // PAISES comes second in the join, so PAIS takes its caption from the catalogue while its
    // position stays -1.
    TVexIBDataSet joined;
    ExpectSettings(
        Load(joined, "select T.NOTA, P.PAIS from DL_TERCEROS T join PAISES P on "
                     "P.PAIS = T.PAIS"),
        {{"NOTA", "Posicion", 2}, {"PAIS", "Posicion", -1}, {"PAIS", "Etiqueta", "País"}});
    // Read alone, PAISES is the main table, and the position 7 of the same column now applies.
    TVexIBDataSet alone;
    ExpectSettings(Load(alone, "select PAIS from PAISES"), {{"PAIS", "Posicion", 7}});
}

TEST_F(DicLoadTest, AMemoryTableLoadsEveryColumnOfItsTable) {
    Exec("insert into Z_DIC_CAMPOS (NOMBRE_TABLA, NOMBRE_CAMPO, ETIQUETA, ANCHURA) values "
         "('CLIENTES', 'NOMBRE', 'Razón social', 35)");
    TVexMemoryTable table;
    table.SetTableName("CLIENTES");
    table.SetIBTransaction(tr);
    // LeeDicInt fills a dictionary and a key list that the caller owns, where LeeDicInterno leaves
    // both in the dataset.
    TDicInterno dic;
    TStringList keys;
    LeeDicInt(&table, &dic, false, &keys);
    // NOMBRE alone gets a row above, yet all seven entries are made; NOMBRE_PAIS shows one with an
    // empty caption.
    EXPECT_EQ(dic.Count(), 7);
    EXPECT_EQ(dic.SelectedFieldCount(), 0); // no SELECT analysed
    ExpectSettings(&dic, {{"NOMBRE", "Etiqueta", "Razón social"},
                          {"NOMBRE", "Anchura", 35},
                          {"NOMBRE", "NombreTabla", "CLIENTES"},
                          {"NOMBRE_PAIS", "Etiqueta", ""}});
    EXPECT_EQ(keys.ToQStringList(), (QStringList{"CODIGO", "EMPRESA"}));
}

TEST_F(DicLoadTest, TemporaryTablesReadTheirMappedTable) {
    Exec("insert into Z_DIC_CAMPOS (NOMBRE_TABLA, NOMBRE_CAMPO, ETIQUETA) values "
         "('CLIENTES', 'NOMBRE', 'Cliente')");
    {
        // The block ends this trace capture before the second one starts.
        TVexMemoryTable table;
        table.SetTableName("W_CLIENTES");
        table.SetIBTransaction(tr);
        TDicInterno dic;
        TStringList keys;
        TraceCapture trace;
        LeeDicInt(&table, &dic, false, &keys);
        // The two entries are read by index below, so the test has to stop if they are missing.
        ASSERT_GE(dic.Count(), 2);
        // Two entries for the temporary table itself come first, with captions of their own; those
        // of the mapped table follow.
        EXPECT_EQ(dic.GetCampo(0)->Campo(), "NOMBRE_INSTALACION");
        EXPECT_EQ(dic.GetCampo(0)->Etiqueta, "Empresa");
        EXPECT_EQ(dic.GetCampo(1)->Campo(), "COD_USUARIO");
        EXPECT_EQ(dic.GetCampo(1)->Etiqueta, "Usuario");
        // The table was named W_CLIENTES, but its fields carry the name of the mapped table, and
        // the caption is the one stored for CLIENTES.
        ExpectSettings(&dic, {{"NOMBRE", "Etiqueta", "Cliente"},
                              {"NOMBRE", "NombreTabla", "CLIENTES"},
                              {"SALDO", "NombreTabla", "CLIENTES"}});
        EXPECT_EQ(keys.ToQStringList(), (QStringList{"CODIGO", "EMPRESA"}));
        EXPECT_TRUE(trace.Text().contains("  tabla temporal principal W_CLIENTES->CLIENTES\r\n"));
    }
    // The same mapping reached through a SELECT: only the selected column gets an entry, without
    // the two leading ones, and the key columns are found in the dataset's own list.
    TVexIBDataSet ds;
    TraceCapture trace;
    TDicInterno* dic = Load(ds, "select NOMBRE from W_CLIENTES");
    ASSERT_EQ(dic->Count(), 1);
    ExpectSettings(dic, {{"NOMBRE", "Etiqueta", "Cliente"}, {"NOMBRE", "NombreTabla", "CLIENTES"}});
    EXPECT_EQ(dic->GetSelectedTable(0)->ResolvedName, "CLIENTES");
    EXPECT_EQ(ds.PrimaryKeyFields()->ToQStringList(), (QStringList{"CODIGO", "EMPRESA"}));
    EXPECT_TRUE(trace.Text().contains("  tabla temporal W_CLIENTES->CLIENTES\r\n"));
}

TEST_F(DicLoadTest, CompanyColumnOfASplitTableFiltersOnTheCompany) {
    struct Case {
        const char* name;
        QString setUp;
        QString filter;
    };
    // The company column gets =@EMPRESA when nothing else is given, and a filter from either
    // catalogue table replaces it. The column is hidden in all three cases. NUMERO, from the same
    // table, shows that other columns are left alone.
    const std::vector<Case> cases = {
        {"no catalogue filter", QString(), "=@EMPRESA"},
        {"the catalogue's filter",
         "insert into Z_DIC_CAMPOS (NOMBRE_TABLA, NOMBRE_CAMPO, FILTRO_POR_DEFECTO) values "
         "('SO3_DOCUMENTOS', 'COD_EMPRESA', '=7')",
         "=7"},
        {"the extension's filter",
         "insert into Z_DIC_CAMPOS_EXT (NOMBRE_TABLA, NOMBRE_CAMPO, S_FILTRO_POR_DEFECTO) "
         "values ('SO3_DOCUMENTOS', 'COD_EMPRESA', '=9')",
         "=9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.setUp.isEmpty())
            Exec(c.setUp);
        TVexIBDataSet ds;
        ExpectSettings(Load(ds, "select COD_EMPRESA, NUMERO from SO3_DOCUMENTOS"),
                       {{"COD_EMPRESA", "FiltroPorDefecto", c.filter},
                        {"COD_EMPRESA", "Visible", false},
                        {"NUMERO", "FiltroPorDefecto", ""},
                        {"NUMERO", "Visible", true}});
        // Removes the row of this case, or the =7 of the second would still be there in the third.
        // A new transaction has to be started because Exec and Load work in a running one.
        tr->Rollback();
        tr->StartTransaction();
    }
}

// A join of A and B as X and Y: the filters are built on the qualified columns and joined.
TEST_F(DicLoadTest, TheDataSetsTitleWinsAndSystemFiltersAreJoined) {
    // A description for the main table, there to lose against the title the dataset publishes.
    Exec("insert into Z_DIC_TABLAS (NOMBRE, DESCRIPCION) values ('A', 'Tabla A')");
    Exec("insert into Z_DIC_CAMPOS_EXT (NOMBRE_TABLA, NOMBRE_CAMPO, S_FILTRO_DEL_SISTEMA) "
         "values ('A', 'NOMBRE', 'Ana')");
    Exec("insert into Z_DIC_CAMPOS_EXT (NOMBRE_TABLA, NOMBRE_CAMPO, S_FILTRO_DEL_SISTEMA) "
         "values ('B', 'ESTADO', 'Activo')");
    TitledDataSet ds;
    ds.titulo = "Documentos";
    // Once a table has an alias, SQL accepts its columns only under that alias, so the filters
    // must say X.NOMBRE and not A.NOMBRE.
    TDicInterno* dic = Load(ds, "select X.NOMBRE, Y.ESTADO from A X join B Y on Y.A_ID = X.ID");
    EXPECT_EQ(dic->Titulo, "Documentos");
    TCampo* nombre = dic->FindCampo("NOMBRE");
    TCampo* estado = dic->FindCampo("ESTADO");
    // Both pointers are used below, so a missing field has to end the test here.
    ASSERT_TRUE(nombre && estado);
    EXPECT_EQ(nombre->TabTitulo, "Documentos");
    EXPECT_EQ(estado->TabTitulo, QString()); // not the main table
    EXPECT_TRUE(nombre->FiltroDelSistema.contains("X.NOMBRE"))
        << nombre->FiltroDelSistema.toStdString();
    EXPECT_TRUE(estado->FiltroDelSistema.contains("Y.ESTADO"))
        << estado->FiltroDelSistema.toStdString();
    // The dictionary's filter is the fields' filters in the order of the SELECT, so X.NOMBRE
    // stands before Y.ESTADO.
    EXPECT_EQ(dic->FiltroDelSistema, nombre->FiltroDelSistema + " AND " + estado->FiltroDelSistema);
}

TEST_F(DicLoadTest, TheUsersFormRowWinsOverHisGroupsAndTheForms) {
    ConnectAsApp();
    // Puts the current user in the group VENTAS, whose form row is inserted below.
    Exec("insert into USUARIO (CODIGO, USUARIO_MENUS) select CURRENT_USER, 'VENTAS' from "
         "RDB$DATABASE");
    // Three rows describe the same field, from the general to the personal: the form gives 1, 1,
    // 1, the group 2, 2 and the user 3. Each property is settled on its own, and a value left null
    // falls back to the next level. So PosX is 3 from the user, PosY is 2 from the group and
    // Anchura is 1 from the form.
    Exec("insert into Z_FORM_CAMPO (COD_APLICACION, COD_FORM, COD_TABLA, NOMBRE_CAMPO, POS_X, "
         "POS_Y, ANCHURA) values ('APP', 'FORMA', 'CAB', 'NOTA', 1, 1, 1)");
    Exec("insert into Z_FORM_CAMPO_USUARIO (COD_APLICACION, COD_FORM, COD_TABLA, NOMBRE_CAMPO, "
         "COD_USUARIO, POS_X, POS_Y) values ('APP', 'FORMA', 'CAB', 'NOTA', 'VENTAS', 2, 2)");
    Exec("insert into Z_FORM_CAMPO_USUARIO (COD_APLICACION, COD_FORM, COD_TABLA, NOMBRE_CAMPO, "
         "COD_USUARIO, POS_X) select 'APP', 'FORMA', 'CAB', 'NOTA', CURRENT_USER, 3 from "
         "RDB$DATABASE");
    QObject form;
    // The form is the dataset's owner. The names Forma and Cab have to match the codes FORMA and
    // CAB, so they are compared in upper case.
    form.setObjectName("Forma");
    TVexIBDataSet ds(&form);
    ds.setObjectName("Cab");
    ExpectSettings(Load(ds, "select NOTA from DL_TERCEROS"),
                   {{"NOTA", "PosX", 3}, {"NOTA", "PosY", 2}, {"NOTA", "Anchura", 1}});
}

// The form catalogue is asked only for codes of at most 60 characters; an ORDER_BY of 0
// alone is no personal layout.
TEST_F(DicLoadTest, FormCatalogueCodesAndPersonalLayout) {
    struct Case {
        QString form;
        int orderBy;
        int formStatements;
        bool personal;
    };
    const QString sixty(60, QLatin1Char('F'));
    // The first two cases differ only in ORDER_BY: both run two statements, but 0 gives no
    // personal layout and 2 does. The third name has 61 characters, so nothing is asked and the 2
    // has no effect.
    const std::vector<Case> cases = {
        {sixty, 0, 2, false},
        {sixty, 2, 2, true},
        {sixty + "F", 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form.size());
        SCOPED_TRACE(c.orderBy);
        ConnectAsApp();
        // Stored under the sixty characters in every case. If the longer name were cut to fit, the
        // third case would find this row and report a personal layout.
        Exec("insert into Z_FORM_CAMPO (COD_APLICACION, COD_FORM, COD_TABLA, NOMBRE_CAMPO, "
             "ORDER_BY) values ('APP', '" +
             sixty + "', 'CAB', 'NOTA', " + QString::number(c.orderBy) + ")");
        QObject form;
        form.setObjectName(c.form);
        TVexIBDataSet ds(&form);
        ds.setObjectName("Cab");
        StatementLog log(session->Database());
        TDicInterno* dic = Load(ds, "select NOTA from DL_TERCEROS");
        // The part looked for is also the beginning of Z_FORM_CAMPO_USUARIO, so a statement that
        // starts from that table counts as well.
        EXPECT_EQ(StatementLog::Count(log.executed, "from Z_FORM_CAMPO"), c.formStatements);
        EXPECT_EQ(dic->ExisteDicPersonal, c.personal);
        tr->Rollback();
        tr->StartTransaction();
        // The rollback removed the row with the code, but the value read from it is kept for the
        // process and has to be dropped separately.
        ForgetApplicationCode();
    }
}

TEST_F(DicLoadTest, TheApplicationCodeIsReadUntilOneIsFound) {
    // Uses a new dataset each time, so nothing stored in the object can spare a read.
    const auto load = [this] {
        TVexIBDataSet ds;
        Load(ds, "select NOTA from DL_TERCEROS");
    };
    StatementLog log(session->Database());
    load();
    load(); // empty: asked again
    ConnectAsApp();
    load();
    Exec("update Z_CONEXION set COD_APLICACION = 'OTRA' where ID_CONEXION = "
         "CURRENT_CONNECTION");
    load(); // kept for the process
    // The first two loads find no code and the third finds APP, which makes three reads; the
    // fourth adds none, although the row now says OTRA. The insert and the update name the table
    // without "from" and are not counted.
    EXPECT_EQ(StatementLog::Count(log.executed, "from Z_CONEXION"), 3);
}

TEST_F(DicLoadTest, WarningsAreTracedAtTheirLevel) {
    // Maps A to a table that does not exist, which leads to the first warning.
    Exec("insert into Z_TABLAS_TEMPORALES values ('A', 'NO_EXISTE')");
    ConnectAsApp();
    // A form row for a field that the SELECT on DL_RAROS does not return, which leads to the last
    // warning.
    Exec("insert into Z_FORM_CAMPO (COD_APLICACION, COD_FORM, COD_TABLA, NOMBRE_CAMPO) "
         "values ('APP', 'FORMA', 'RAROS', 'FALTA')");
    TraceCapture trace(tlWarning);
    TVexIBDataSet missing;
    TDicInterno* dic = Load(missing, "select NOMBRE from A");
    // The load goes on after its warning, and the field carries the mapped name even though no
    // such table exists.
    EXPECT_EQ(dic->FindCampo("NOMBRE")->NombreTabla, "NO_EXISTE");
    QObject form;
    form.setObjectName("Forma");
    TVexIBDataSet odd(&form);
    odd.setObjectName("Raros");
    // The column name begins with a space. The warning shows it without one, while the dictionary
    // keeps the field under its full name.
    dic = Load(odd, "select ID, \" LEJOS\" from DL_RAROS");
    EXPECT_NE(dic->FindCampo(" LEJOS"), nullptr); // created plainly after the warning
    const QString text = trace.Text();
    EXPECT_TRUE(
        text.contains("No se puede averiguar si \"NO_EXISTE\" es una tabla o un procedimiento."));
    EXPECT_TRUE(text.contains("El campo \"DL_RAROS=LEJOS\" no existe en listaCampos (no debe "
                              "pasar)."));
    EXPECT_TRUE(text.contains("LeeDicInterno no encuentra el dic. interno para el formulario "
                              "FORMA, el dataset RAROS y el campo FALTA, que si existe en el "
                              "dic. del formulario (Z_FORM...)."));
    EXPECT_FALSE(text.contains("LeeDicInt...")); // the steps are at the trace level
}

TEST_F(DicLoadTest, OneColumnQueryPerGroupAndOneExtensionStatement) {
    ConnectAsApp();
    Exec("insert into Z_FORM_CAMPO (COD_APLICACION, COD_FORM, COD_TABLA, NOMBRE_CAMPO, "
         "VISIBLE) values ('APP', 'FORMA', 'CAB', 'ESTADO', 'S')");
    QObject form;
    form.setObjectName("Forma");
    TVexIBDataSet ds(&form);
    ds.setObjectName("Cab");
    // Opened after the form row is inserted, so the log starts with the load itself.
    StatementLog log(session->Database());
    Load(ds, "select X.ID, X.NOMBRE, Y.ESTADO from A X join B Y on Y.A_ID = X.ID");
    const auto prepared = [&](const QString& part) {
        return StatementLog::Count(log.prepared, part);
    };
    const auto executed = [&](const QString& part) {
        return StatementLog::Count(log.executed, part);
    };
    // The columns are grouped by their table: ID and NOMBRE belong to A, ESTADO to B. That makes
    // two queries for three columns, and the next two checks show which names went into each.
    EXPECT_EQ(prepared("rf.rdb$field_name in ("), 2);
    EXPECT_EQ(prepared("rf.rdb$field_name in ('ID','NOMBRE') "), 1);
    EXPECT_EQ(prepared("rf.rdb$field_name in ('ESTADO') "), 1);
    // One table-level call, then one statement for the three columns that exist.
    EXPECT_EQ(prepared("from z_get_dic_campos_ext"), 2);
    // One execution for the table and one each for ID, NOMBRE and ESTADO: 1 + 3 = 4.
    EXPECT_EQ(executed("from z_get_dic_campos_ext"), 4);
    // The form's settings cost one execution for the whole load, not one for each column.
    EXPECT_EQ(executed("COALESCE(c.VISIBLE"), 1);
}

TEST_F(DicLoadTest, AColumnNameWithAnApostropheIsQuoted) {
    TVexIBDataSet ds;
    TraceCapture trace;
    TDicInterno* dic = Load(ds, "select ID, \"O'NEIL\" from DL_RAROS");
    ExpectSettings(dic,
                   {{"O'NEIL", "Etiqueta", "Apellido"}, {"O'NEIL", "NombreTabla", "DL_RAROS"}});
    // The apostrophe is doubled, or it would end the literal after the O and break the statement.
    EXPECT_TRUE(trace.Text().contains("rf.rdb$field_name in ('ID','O''NEIL') "));
}

// A load is kept for the connection: the same dataset of another window reads nothing,
// and any change the program may have made to what loads read through the connection, by
// its own statements, procedures, triggers or a statement the catalogue can't follow, is
// read at the next load; a write to other tables keeps it.
TEST_F(DicLoadTest, ALoadIsKeptUntilTheConnectionMayHaveChangedIt) {
    // With no code to find, each load would ask for it again, and the steps that must read nothing
    // would fail.
    ConnectAsApp();
    StatementLog log(session->Database());
    // `before` may be empty and is then skipped. `reads` says whether the load must prepare a
    // statement, and `label` is the caption it must deliver, so a kept load that has gone stale
    // fails even when the number of reads is right.
    struct Step {
        const char* what;
        std::function<void()> before;
        const char* name;
        bool reads;
        const char* label;
    };
    // Returns a function instead of running the update, so the change happens when its step is
    // reached and not while the table is being built.
    const auto relabel = [this](const char* label) {
        return [this, label] {
            Exec(QStringLiteral("update Z_DIC_CAMPOS set ETIQUETA = '%1' where NOMBRE_TABLA = "
                                "'DL_TERCEROS' and NOMBRE_CAMPO = 'NOTA'")
                     .arg(QLatin1String(label)));
        };
    };
    // The steps share one transaction and build on each other, so their order matters: the
    // rollback takes back "Otra" and brings "Nota" again. The empty block changes nothing but
    // still causes a read, because its effect can't be known. The two updates of DL_TERCEROS
    // differ in the same way: the plain one keeps the load, while the one that also names
    // Z_DIC_CAMPOS causes a read, although the caption stays "Dinámica".
    const Step steps[] = {
        {"the first load", {}, "TERCEROS", true, "Nota"},
        {"the same dataset again", {}, "TERCEROS", false, "Nota"},
        {"another dataset name", {}, "OTROS", true, "Nota"},
        {"a row changed", relabel("Otra"), "TERCEROS", true, "Otra"},
        {"after that load", {}, "TERCEROS", false, "Otra"},
        {"the change rolled back",
         [this] {
             tr->Rollback();
             tr->StartTransaction();
         },
         "TERCEROS", true, "Nota"},
        {"a data row changed", [this] { Exec("update DL_TERCEROS set NOTA = 'x'"); }, "TERCEROS",
         false, "Nota"},
        {"a procedure writing data", [this] { Exec("execute procedure DL_P_DATOS"); }, "TERCEROS",
         false, "Nota"},
        {"a selecting procedure", [this] { Exec("execute procedure P_LISTA"); }, "TERCEROS", false,
         "Nota"},
        {"a procedure whose insert fires a trigger writing it",
         [this] { Exec("execute procedure DL_P_ETIQUETA('Aviso')"); }, "TERCEROS", true, "Aviso"},
        {"a table whose trigger writes it",
         [this] { Exec("insert into DL_AVISOS (ID, ETIQUETA) values (-1, 'Directo')"); },
         "TERCEROS", true, "Directo"},
        {"a dynamic statement", [this] { Exec("execute procedure DL_P_DINAMICO('Dinámica')"); },
         "TERCEROS", true, "Dinámica"},
        {"a block", [this] { Exec("execute block as begin end"); }, "TERCEROS", true, "Dinámica"},
        {"after the block's load", {}, "TERCEROS", false, "Dinámica"},
        {"a data write naming a table loads read",
         [this] { Exec("update DL_TERCEROS set NOTA = (select max(ETIQUETA) from Z_DIC_CAMPOS)"); },
         "TERCEROS", true, "Dinámica"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.before)
            step.before();
        // Taken after the step's own statements, so that only those of the load count.
        const qsizetype before = log.prepared.size();
        // A new object each time: just its name and its SELECT connect it with an earlier load.
        TVexIBDataSet ds;
        ds.setObjectName(step.name);
        TDicInterno* dic = Load(ds, "select * from DL_TERCEROS");
        EXPECT_EQ(log.prepared.size() > before, step.reads);
        ASSERT_NE(dic->FindCampo("NOTA"), nullptr);
        EXPECT_EQ(dic->FindCampo("NOTA")->Etiqueta, step.label);
        // A kept load must come back whole, with its entries, its analysed fields and the key.
        EXPECT_EQ(dic->Count(), dic->SelectedFieldCount());
        EXPECT_EQ(ds.PrimaryKeyFields()->ToQStringList(), QStringList{"CODIGO"});
    }
}

// A dataset that asks for its dictionary on every open reads it every time.
TEST_F(DicLoadTest, ADataSetReloadingItsDictionaryReadsItEveryTime) {
    // The code is found in the first round and kept, so asking for it can't be what makes the
    // second round read.
    ConnectAsApp();
    StatementLog log(session->Database());
    for (int i = 0; i < 2; ++i) {
        // The second round is the telling one: same SELECT, same connection and nothing changed
        // between, so without the setting the kept load would do.
        const qsizetype before = log.prepared.size();
        TVexIBDataSet ds;
        ds.SetRecargaDic(true);
        Load(ds, "select NOTA from DL_TERCEROS");
        EXPECT_GT(log.prepared.size(), before) << i;
    }
}

// A database without the catalogue: the main object's kind and key only.
TEST(DicLoadWithoutCatalogue, OnlyTheKindAndTheKeyAreRead) {
    const TestDatabase database({QStringLiteral("dsutils_test.sql")});
    DbSession session(database);
    TIBTransaction* tr = session.NewTransaction();
    TVexMemoryTable table;
    table.SetTableName("CLIENTES");
    table.SetIBTransaction(tr);
    TDicInterno dic;
    TStringList keys;
    // The transaction has not been started, so the loader has to start it and, as the last check
    // shows, end it too.
    LeeDicInt(&table, &dic, false, &keys);
    // Without a catalogue no field gets an entry, but the key is still found.
    EXPECT_EQ(dic.Count(), 0);
    EXPECT_EQ(keys.ToQStringList(), (QStringList{"CODIGO", "EMPRESA"}));
    TVexIBQuery query;
    query.SetTransaction(tr);
    query.SQL()->SetText("EXECUTE PROCEDURE P_LISTA");
    keys.Clear();
    // A procedure has no key. This entry shows that the loader leaves the list as it was instead
    // of clearing it.
    keys.Add("ANTES");
    TDicInterno procDic;
    LeeDicInt(&query, &procDic, false, &keys);
    EXPECT_EQ(procDic.Count(), 0);
    EXPECT_EQ(keys.ToQStringList(), QStringList{"ANTES"});
    EXPECT_FALSE(tr->InTransaction());
}

// The catalogue without its extension procedure: the load fails, keeps what it made and
// commits the transaction it started.
TEST(DicLoadWithoutExtension, TheLoadRaisesAfterCommitting) {
    const TestDatabase database({QStringLiteral("framework.sql"),
                                 QStringLiteral("dsutils_test.sql"),
                                 QStringLiteral("dicload_test.sql")});
    // Done before the session opens, so the load meets a catalogue whose tables exist but whose
    // procedure does not.
    database.Isql("drop procedure Z_GET_DIC_CAMPOS_EXT;");
    DbSession session(database);
    TIBTransaction* tr = session.NewTransaction();
    // The monitor's lines carry this name, which the filter on the commits below relies on.
    tr->setObjectName("TR");
    TVexMemoryTable table;
    table.SetTableName("W_CLIENTES");
    table.SetIBTransaction(tr);
    TDicInterno dic;
    TStringList keys;
    // Declared after the session, so it is destroyed first, while the connection whose flags it
    // resets still exists.
    StatementLog log(session.Database());
    // Turns the exception into its text, so the test can go on and look at what the failed load
    // left behind.
    const QString error = ErrorOf([&] { LeeDicInt(&table, &dic, false, &keys); });
    EXPECT_TRUE(error.contains("Z_GET_DIC_CAMPOS_EXT")) << error.toStdString();
    EXPECT_EQ(dic.Count(), 2); // the temporary table's two entries
    // A failed load must not leave open the transaction it started, and the log has to show
    // exactly one commit for it.
    EXPECT_FALSE(tr->InTransaction());
    EXPECT_EQ(log.transactions.filter("TR: [Commit").size(), 1)
        << log.transactions.join("\n").toStdString();
    // The load failed before it filled the key, so the list stays empty.
    EXPECT_TRUE(keys.ToQStringList().isEmpty());
}

} // namespace

#include "dicload_catalogue_test.moc"
