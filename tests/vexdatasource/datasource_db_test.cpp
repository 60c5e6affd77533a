/*
 * Exercises TVexDataSource: filters, sort orders, twins, default filters and the posting of a
 * record when the focus moves on. A test takes a dataset from the fixture or fills one in memory,
 * usually attaches it to a source and changes that source, then compares the source's lists, the
 * statement or filter the dataset now carries, and the rows it gives. Column leaves the dataset at
 * its end, so the cursor must be set again before a row is used. Datasets are declared before the
 * sources attached to them and so outlive them.
 */
#include "base/exception.h"
#include "base/stringlist.h"
#include "data/filterflags.h"
#include "data/vexdatasource.h"
#include "data/vexdatasourcetext.h"
#include "data/vexibquery.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/vexsqlparser/parsedsql.h"
#include "platform/dataset/TDataLink.h"
#include "tests/support/tracecapture.h"
#include "tests/vexdatasource/dbfixture.h"

namespace {

// PAIS is an alias of P.NOMBRE as well as a column of CLIENTES, so a filter has to be resolved
// through the select list. The WHERE is there to be combined with the user's section.
const QString kJoin = QStringLiteral(
    "select C.CODIGO, C.NOMBRE, P.NOMBRE as PAIS from CLIENTES C join PAISES P on P.CODIGO = "
    "C.PAIS where C.EMPRESA = 1");

// ---- Filters on a Firebird dataset

TEST_F(DataSourceDb, FiltersMakeTheUserSectionOfTheSelect) {
    auto ds = NewDataSet(kJoin);
    ds->Open();
    TVexDataSource src;
    src.SetDataSet(ds.get());
    // The dictionary shows the name third: the country's index names the name's column.
    ASSERT_EQ(ds->FieldByName(QStringLiteral("PAIS"))->Index(), 1);

    TraceCapture trace(tlInfo);
    // Without a sign the text filters by its beginning: Colombia becomes LIKE 'Colombia%' on
    // P.NOMBRE, the column behind the alias.
    src.AddFiltro(QStringLiteral("PAIS"), QStringLiteral("Colombia"));
    EXPECT_TRUE(trace.Text().contains(QStringLiteral(
        "TVexDataSource.AddFiltro: NombreCampo PAIS se trata internamente como P.NOMBRE")))
        << trace.Text().toStdString();
    // A leading ? looks for the text anywhere in the value, so ?ar becomes LIKE '%ar%'.
    src.AddFiltro(QStringLiteral("NOMBRE"), QStringLiteral("?ar"));
    // One list keeps the names as given, the other the columns they stand for, line by line in the
    // same order.
    EXPECT_EQ(src.FiltroList()->Text(), QStringLiteral("PAIS=Colombia\r\nNOMBRE=?ar\r\n"));
    EXPECT_EQ(src.FiltroInternoList()->Text(),
              QStringLiteral("P.NOMBRE=Colombia\r\nC.NOMBRE=?ar\r\n"));
    // The statement's own condition is put in brackets and joined by AND, so the user's filter can
    // only narrow the rows it already allowed.
    EXPECT_EQ(Statement(*ds),
              QStringLiteral("select C.CODIGO, C.NOMBRE, P.NOMBRE as PAIS from CLIENTES C join "
                             "PAISES P on P.CODIGO = C.PAIS WHERE (C.EMPRESA = 1) AND (((P.NOMBRE "
                             "LIKE 'Colombia%') AND (C.NOMBRE LIKE '%ar%')))"));
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(Column(*ds, "CODIGO"), QStringLiteral("C3"));
    QString condition;
    src.GetFiltro(QStringLiteral("NOMBRE"), condition);
    EXPECT_EQ(condition, QStringLiteral("?ar"));

    // An empty condition takes the field's line out of both lists.
    src.AddFiltro(QStringLiteral("PAIS"), QString());
    src.AddFiltro(QStringLiteral("NOMBRE"), QStringLiteral("@NO_DEFINIDA")); // expands empty
    EXPECT_EQ(src.FiltroList()->Count(), 0);
    EXPECT_EQ(src.FiltroInternoList()->Count(), 0);
    // With no line left the text is exactly the first one again, without the brackets added around
    // its condition.
    EXPECT_EQ(Statement(*ds), kJoin);
    EXPECT_EQ(Column(*ds, "CODIGO"), QStringLiteral("A1,B2,C3"));
}

// Whether each dataset-changed notification found the dataset's controls disabled.
class ChangeLog : public TDataLink {
public:
    QList<bool> whileDisabled;

protected:
    void DataSetChanged() override { whileDisabled << DataSet()->ControlsDisabled(); }
};

TEST_F(DataSourceDb, FilterNotificationsWaitUntilTheControlsFollowAgain) {
    auto ds = NewDataSet(QStringLiteral("select CODIGO, NOMBRE from CLIENTES"));
    ds->Open();
    TVexDataSource src;
    src.SetDataSet(ds.get());
    ChangeLog link;
    link.SetDataSource(&src);

    src.AddFiltro(QStringLiteral("NOMBRE"), QStringLiteral("?ar"));
    EXPECT_FALSE(link.whileDisabled.isEmpty()) << "told at once when following";

    link.whileDisabled.clear();
    ds->WithControlsDisabled([&] {
        // The filter is added while the controls are disabled, and its notification is held back
        // until the block ends.
        src.AddFiltro(QStringLiteral("CODIGO"), QStringLiteral("C"));
        EXPECT_TRUE(link.whileDisabled.isEmpty());
    });
    EXPECT_FALSE(link.whileDisabled.isEmpty()) << "told when enabled";
    EXPECT_FALSE(link.whileDisabled.contains(true));
    EXPECT_EQ(Column(*ds, "CODIGO"), QStringLiteral("C3"));
}

TEST_F(DataSourceDb, CompanyFilterWaitsForACompany) {
    auto ds = NewDataSet(QStringLiteral("select CODIGO, NOMBRE, EMPRESA from CLIENTES"));
    ds->Open();
    TVexDataSource src;
    src.SetDataSet(ds.get()); // no company: the dictionary's default adds nothing
    EXPECT_EQ(src.FiltroList()->Count(), 0);
    // The last argument stores the line without applying it, which leaves that work to a later
    // call.
    src.AddFiltro(QStringLiteral("NOMBRE"), QStringLiteral("A"), false, true);
    ds->Close();
    // The variable has no value yet, so the condition can't be completed: no line is added and the
    // closed dataset isn't opened.
    src.AddFiltro(QStringLiteral("EMPRESA"), QStringLiteral("=@EMPRESA"));
    EXPECT_EQ(src.FiltroList()->Text(), QStringLiteral("NOMBRE=A\r\n"));
    EXPECT_EQ(src.FiltroInternoList()->Text(), QStringLiteral("NOMBRE=A\r\n"));
    EXPECT_FALSE(ds->Active()); // nothing applied

    SetVariable(QStringLiteral("EMPRESA"), QStringLiteral("2"));
    // Now the whole list is applied, the stored NOMBRE line included, and the closed dataset is
    // opened.
    src.AddFiltro(QStringLiteral("EMPRESA"), QStringLiteral("=@EMPRESA"));
    // In EMPRESA==@EMPRESA the first = ends the field name and the second belongs to the
    // condition. The variable stays unexpanded in the list.
    EXPECT_EQ(src.FiltroList()->Text(), QStringLiteral("NOMBRE=A\r\nEMPRESA==@EMPRESA\r\n"));
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(Column(*ds, "CODIGO"), QString()); // Ana is of company 1
}

TEST_F(DataSourceDb, RefusedAndUnreadableStatementsRaise) {
    auto ds = NewDataSet(QStringLiteral("select CODIGO, NOMBRE from CLIENTES"));
    ds->Open();
    TVexDataSource src;
    src.SetDataSet(ds.get());
    try {
        src.AddFiltro(QStringLiteral("NO_EXISTE"), QStringLiteral("x"));
        FAIL() << "refused";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Filtro incorrecto."));
    }
    EXPECT_EQ(Column(*ds, "CODIGO"), QStringLiteral("A1,B2,C3,D4")); // the statement stands

    // A select without FROM can't be analysed. The dataset is never opened, so the error comes
    // from adding the filter.
    auto bad = NewDataSet(QStringLiteral("select 1"));
    TVexDataSource other;
    other.SetDataSet(bad.get());
    try {
        other.AddFiltro(QStringLiteral("X"), QStringLiteral("1"));
        FAIL() << "not analysed";
    } catch (const Exception& e) {
        EXPECT_TRUE(
            e.Message().startsWith(QString::fromUtf8("Error al analizar la instrucción. Por favor, "
                                                     "notifique Vexor.\r\nTVexParsedSQLSelect")))
            << e.Message().toStdString();
    }
}

// ---- Filters on the other kinds of dataset

TEST_F(DataSourceDb, TableTakesFilterAndIsReopenedOnlyWhenOpen) {
    auto t = NewTable(QStringLiteral("CLIENTES"));
    TVexDataSource src;
    src.SetDataSet(t.get());
    // A table has no select text to rewrite here, so the condition goes to its Filter property; =
    // asks for the exact value.
    src.AddFiltro(QStringLiteral("CIUDAD"), QStringLiteral("=CALI"));
    // Unlike the select in CompanyFilterWaitsForACompany, a closed table stays closed and keeps
    // the filter for its opening.
    EXPECT_FALSE(t->Active());
    EXPECT_TRUE(t->Filtered());
    EXPECT_EQ(t->Filter(), QStringLiteral("(CIUDAD='CALI')"));

    t->Open();
    src.AddFiltro(QStringLiteral("PAIS"), QStringLiteral("CO,PE"));
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(Column(*t, "CODIGO"), QStringLiteral("C3"));
    src.ClearFiltros();
    EXPECT_TRUE(t->Active());
    EXPECT_FALSE(t->Filtered());
    EXPECT_EQ(Column(*t, "CODIGO"), QStringLiteral("A1,B2,C3,D4"));
}

// A memory table receives the filter lines themselves, with a flag for each, instead of an
// expression or a statement.
TEST_F(DataSourceDb, MemoryTableTakesTheLinesWithTheirFlags) {
    TVexMemoryTable m;
    m.FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 20);
    m.FieldDefs().Add(QStringLiteral("CIUDAD"), ftString, 20);
    m.Open();
    for (const auto& [nombre, ciudad] :
         {std::pair{"Ana", "CALI"}, std::pair{"Carla", "CALI"}, std::pair{"Mario", "LIMA"}}) {
        m.Append();
        m.FieldByName(QStringLiteral("NOMBRE"))->SetAsString(QString::fromLatin1(nombre));
        m.FieldByName(QStringLiteral("CIUDAD"))->SetAsString(QString::fromLatin1(ciudad));
        m.Post();
    }
    TVexDataSource src;
    src.SetDataSet(&m);
    src.AddFiltro(QStringLiteral("CIUDAD"), QStringLiteral("=CALI"));
    EXPECT_TRUE(m.Filtered());
    EXPECT_EQ(Column(m, "NOMBRE"), QStringLiteral("Ana,Carla"));
    // The third argument sets the line's flag, which travels with it; under it ?AR finds the ar in
    // Carla.
    src.AddFiltro(QStringLiteral("NOMBRE"), QStringLiteral("?AR"), true);
    EXPECT_EQ(m.Filtros()->Text(), src.FiltroList()->Text());
    EXPECT_FALSE(FilterFlagOf(*m.Filtros(), 0));
    EXPECT_TRUE(FilterFlagOf(*m.Filtros(), 1));
    EXPECT_EQ(Column(m, "NOMBRE"), QStringLiteral("Carla"));
    src.ClearFiltros();
    EXPECT_FALSE(m.Filtered());
    EXPECT_EQ(Column(m, "NOMBRE"), QStringLiteral("Ana,Carla,Mario"));

    src.AddOrden(QStringLiteral("NOMBRE"), false);
    EXPECT_EQ(Column(m, "NOMBRE"), QStringLiteral("Mario,Carla,Ana"));
}

// A memory dataset that is no TVexMemoryTable gets an expression built from the conditions, with
// the field name in square brackets and * as wildcard.
TEST_F(DataSourceDb, PlainDataSetGetsTheFilterExpression) {
    TRxMemoryData m;
    m.FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 20);
    m.Open();
    TVexDataSource src;
    src.SetDataSet(&m);
    // A leading ¿ is the opposite of ?: values containing ab are left out, hence <> with a
    // wildcard on both sides.
    src.AddFiltro(QStringLiteral("NOMBRE"), QString::fromUtf8("¿ab"));
    EXPECT_TRUE(m.Filtered());
    EXPECT_EQ(m.Filter(), QStringLiteral("([NOMBRE] <> '*ab*')"));
    src.ClearFiltros();
    EXPECT_FALSE(m.Filtered());
}

// ---- Literal filters

// The ID column of LITERALES filtered on one column by a value taken as a value, through
// each kind of dataset the data source serves.
class LiteralFilters : public DataSourceDb {
protected:
    // Filters ds through a source of its own, so no line from an earlier call is left in the list,
    // and reads the rows while that source still exists.
    QString Ids(TDataSet& ds, const QString& field, const QString& value, bool literal) {
        TVexDataSource src;
        src.SetDataSet(&ds);
        if (literal)
            src.AddFiltroLiteral(field, value);
        else
            src.AddFiltro(field, value);
        return Column(ds, "ID");
    }
    // Copies LITERALES into a table that keeps its own rows, so the select they come from can go
    // when the function returns.
    std::unique_ptr<TVexMemoryTable> Memory() {
        auto ds = NewDataSet(QStringLiteral("select * from LITERALES order by ID"));
        ds->Open();
        auto m = std::make_unique<TVexMemoryTable>();
        m->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        m->FieldDefs().Add(QStringLiteral("TEXTO"), ftString, 10);
        m->FieldDefs().Add(QStringLiteral("NUMERO"), ftInteger);
        m->Open();
        for (; !ds->Eof(); ds->Next()) {
            m->Append();
            for (const char* name : {"ID", "TEXTO", "NUMERO"})
                m->FieldByName(QString::fromLatin1(name))
                    ->SetValue(ds->FieldByName(QString::fromLatin1(name))->Value());
            m->Post();
        }
        return m;
    }
};

// Mended: values from data went in as notation, so "A,B" filtered A or B and "10..20" a
// range. Each value filters exactly its equal rows on a text and on an integer column (none
// there when it is no number), on a select, a table and a memory table; typed, the same
// text keeps its notation meaning.
TEST_F(LiteralFilters, EachValueFiltersExactlyItsEqualRows) {
    // texto and numero are the IDs expected for the value as a literal, notation the IDs when it
    // is typed on notationColumn; a null notation skips that check. The literal 10..20 finds row 4
    // by its text and nothing in NUMERO, while typed on NUMERO it is a range that finds 1,2,3. The
    // literal 15 finds row 15 by text but row 2 by number.
    const struct {
        const char* value;
        const char* texto;
        const char* numero;
        const char* notationColumn;
        const char* notation;
    } cases[] = {
        {"A,B", "1", "", "TEXTO", "1,2,3"},  {"10..20", "4", "", "NUMERO", "1,2,3"},
        {"?x", "5", "", "TEXTO", "5,6,9"},   {"*", "7", "", nullptr, nullptr},
        {"<5", "8", "", "NUMERO", "5,6"},    {"=x", "9", "", "TEXTO", "6"},
        {"O'B", "10", "", "TEXTO", "10"},    {"''", "11", "", "TEXTO", "14"},
        {"a b", "12", "", nullptr, nullptr}, {"15", "15", "2", "TEXTO", "15"},
        {"-3", "", "6", "NUMERO", "6"},
    };
    // A literal finds one row at most in these cases, so the row order of the other two datasets
    // doesn't matter. The longer lists are checked only on this select, ordered by ID.
    auto select = NewDataSet(QStringLiteral("select * from LITERALES order by ID"));
    auto table = NewTable(QStringLiteral("LITERALES"));
    auto memory = Memory();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const QString value = QString::fromUtf8(c.value);
        for (TDataSet* ds :
             {static_cast<TDataSet*>(select.get()), static_cast<TDataSet*>(table.get()),
              static_cast<TDataSet*>(memory.get())}) {
            SCOPED_TRACE(ds->metaObject()->className());
            // Needed for the table, which a filter would leave closed; in later rounds the dataset
            // is already open.
            ds->Open();
            EXPECT_EQ(Ids(*ds, QStringLiteral("TEXTO"), value, true), c.texto);
            EXPECT_EQ(Ids(*ds, QStringLiteral("NUMERO"), value, true), c.numero);
        }
        if (c.notation) {
            EXPECT_EQ(Ids(*select, QString::fromLatin1(c.notationColumn), value, false),
                      c.notation);
        }
    }
}

TEST_F(LiteralFilters, LiteralLinesStayLiteralThroughPairsTwinsAndDefaults) {
    auto ds = Clientes();
    ds->Open();
    TVexDataSource src;
    src.SetDataSet(ds.get());
    // The twin has no dataset: it only stores the lines passed on to it.
    TVexDataSource twin;
    src.SetTwin(&twin);
    // A pair in the literal form filters literally; the notation form stays notation.
    src.AddFiltroPar(QStringLiteral("CIUDAD"), LiteralPairValue(QStringLiteral("B..M")));
    // Read as notation, B..M would be a range that includes CALI; as a value it equals no city.
    EXPECT_EQ(Column(*ds, "CODIGO"), QString());
    EXPECT_TRUE(FilterLiteralOf(*twin.FiltroList(), 0));
    // A literal is an equality, so it becomes the field's default, dots included. The same text as
    // notation gives none.
    EXPECT_EQ(
        GetStrProp(ds->FieldByName(QStringLiteral("CIUDAD")), QStringLiteral("ValorPorDefecto")),
        QStringLiteral("B..M"));
    // A second condition on a field replaces the first. The line stays at index 0 and must lose
    // its literal mark on both sources.
    src.AddFiltroPar(QStringLiteral("CIUDAD"), QStringLiteral("=CALI"));
    EXPECT_FALSE(FilterLiteralOf(*src.FiltroList(), 0));
    EXPECT_FALSE(FilterLiteralOf(*twin.FiltroList(), 0));
    EXPECT_EQ(Column(*ds, "CODIGO"), QStringLiteral("C3"));
    // A literal value is never run as a procedure when a record is inserted.
    src.AddFiltroLiteral(QStringLiteral("CIUDAD"), QStringLiteral("P:UT_X"));
    EXPECT_EQ(
        GetStrProp(ds->FieldByName(QStringLiteral("CIUDAD")), QStringLiteral("ValorPorDefecto")),
        QString());
    // Empty means removal here too, not a search for empty values, and the twin follows.
    src.AddFiltroLiteral(QStringLiteral("CIUDAD"), QString());
    EXPECT_EQ(src.FiltroList()->Count(), 0);
    EXPECT_EQ(twin.FiltroList()->Count(), 0);
}

// ---- Defaults from filters

TEST_F(DataSourceDb, EqualityFilterBecomesTheDefaultOfNewRecords) {
    auto ds = Clientes();
    ds->Open();
    TVexDataSource src;
    src.SetDataSet(ds.get());
    // Reads the field's ValorPorDefecto property, where the source leaves the value for new
    // records.
    auto defaultOf = [&](const char* field) {
        return GetStrProp(ds->FieldByName(QString::fromLatin1(field)),
                          QStringLiteral("ValorPorDefecto"));
    };
    src.AddFiltro(QStringLiteral("PAIS"), QStringLiteral("=co")); // a code: upper case
    src.AddFiltro(QStringLiteral("CIUDAD"), QStringLiteral("Cali"));
    EXPECT_EQ(defaultOf("PAIS"), QStringLiteral("CO"));
    EXPECT_EQ(defaultOf("CIUDAD"), QStringLiteral("Cali"));
    ds->Insert();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("PAIS"))->AsString(), QStringLiteral("CO"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("CIUDAD"))->AsString(), QStringLiteral("Cali"));
    ds->Cancel();

    // These conditions carry a sign of the notation instead of naming one value. The first must
    // wipe the Cali left from above, the others must not set a new default.
    for (const char* condition : {"A&B", "A|B", "<M", ">M", "A.B", "?ana", "a,b", "B..M"}) {
        src.AddFiltro(QStringLiteral("CIUDAD"), QString::fromLatin1(condition));
        EXPECT_EQ(defaultOf("CIUDAD"), QString()) << condition;
    }
    // A default in CODIGO would offer A1 for the next record too, a key that is already taken.
    src.AddFiltro(QStringLiteral("CODIGO"), QStringLiteral("=A1")); // the last key field
    EXPECT_EQ(defaultOf("CODIGO"), QString());
}

// ---- Order

TEST_F(DataSourceDb, OrderOnAFirebirdDataSet) {
    const QString select =
        QStringLiteral("select CODIGO, NOMBRE from CLIENTES where EMPRESA = 1 order by CODIGO");
    auto ds = NewDataSet(select);
    ds->Open();
    TVexDataSource src;
    src.SetDataSet(ds.get());
    src.AddOrden(QStringLiteral("NOMBRE"), false);
    EXPECT_TRUE(ds->OrdenadoPorUsuario());
    EXPECT_EQ(Statement(*ds),
              QStringLiteral("select CODIGO, NOMBRE from CLIENTES where EMPRESA = 1 ORDER BY "
                             "NOMBRE DESC")); // the statement's own order is replaced
    EXPECT_EQ(Column(*ds, "NOMBRE"), QStringLiteral("Carla,Bruno,Ana"));
    // The direction differs from the first call, yet the column alone decides.
    src.AddOrden(QStringLiteral("NOMBRE"), true); // a second time: removed
    EXPECT_EQ(src.OrdenList()->Count(), 0);
    EXPECT_FALSE(ds->OrdenadoPorUsuario());
    EXPECT_EQ(Column(*ds, "NOMBRE"), QStringLiteral("Ana,Bruno,Carla"));
}

TEST_F(DataSourceDb, OrderOnATableUsesItsIndexFields) {
    auto t = NewTable(QStringLiteral("CLIENTES"));
    t->SetIndexName(QStringLiteral("IX_CLIENTES_NOMBRE"));
    // Restricts the table to EMPRESA 1, which is why D4 is absent from the rows below.
    t->SetExcluirCampos(QStringLiteral("EMPRESA"));
    t->SetExcluirValores(QStringLiteral("1"));
    t->Open();
    TVexDataSource src;
    src.SetDataSet(t.get());
    src.AddOrden(QStringLiteral("CIUDAD"), false);
    // The restricted field comes first in the sort, and only the user's column is descending.
    EXPECT_EQ(t->IndexFieldNames(), QStringLiteral("EMPRESA;CIUDAD"));
    EXPECT_EQ(t->DescFieldNames(), QStringLiteral("CIUDAD"));
    // The index in use is put aside, because ClearOrden has to bring it back.
    EXPECT_EQ(src.SavedIndexName(), QStringLiteral("IX_CLIENTES_NOMBRE"));
    EXPECT_TRUE(t->OrdenadoPorUsuario());
    EXPECT_EQ(Column(*t, "CODIGO"), QStringLiteral("B2,C3,A1"));

    src.ClearOrden();
    EXPECT_FALSE(t->OrdenadoPorUsuario());
    EXPECT_EQ(t->IndexName(), QStringLiteral("IX_CLIENTES_NOMBRE"));
    EXPECT_EQ(t->DescFieldNames(), QString()); // the descending names go with the sort
    EXPECT_EQ(Column(*t, "NOMBRE"), QStringLiteral("Ana,Bruno,Carla"));
}

TEST_F(DataSourceDb, LineNumberedDataSetKeepsItsOrder) {
    auto ds = NewDataSet(QStringLiteral("select * from LINEAS_DOC"));
    ds->InsertSQL()->SetText(QStringLiteral(
        "insert into LINEAS_DOC (NUMERO, LINEA, TEXTO) values (:NUMERO, :LINEA, :TEXTO)"));
    ds->SetCampoInc(QStringLiteral("LINEA"));
    ds->Open();
    TVexDataSource src;
    src.SetDataSet(ds.get());
    try {
        src.AddOrden(QStringLiteral("TEXTO"));
        FAIL() << "fixed order";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(
                                   "Esta rejilla tiene una ordenación fija, no se puede cambiar."));
    }
    // The refused column must not stay in the list.
    EXPECT_EQ(src.OrdenList()->Count(), 0);
    ds->SetIncGenerador(true); // numbered by a generator: the user may sort
    src.AddOrden(QStringLiteral("TEXTO"));
    EXPECT_EQ(src.OrdenList()->Count(), 1);
}

// ---- Twins and the defaults of a dataset entering browse

TEST_F(DataSourceDb, TwinsShareTheirFilters) {
    auto first = NewDataSet(QStringLiteral("select CODIGO, NOMBRE from CLIENTES"));
    auto second = NewDataSet(QStringLiteral("select CODIGO, NOMBRE from CLIENTES"));
    first->Open();
    second->Open();
    TVexDataSource a;
    a.SetDataSet(first.get());
    auto b = std::make_unique<TVexDataSource>();
    b->SetDataSet(second.get());
    b->AddFiltro(QStringLiteral("NOMBRE"), QStringLiteral("?ar"));
    // Taken before the link, to prove later that b's dataset is left alone.
    const QString bStatement = Statement(*second);

    // Linking works both ways, and a takes over the lines of b and applies them to its own
    // dataset.
    a.SetTwin(b.get());
    EXPECT_EQ(a.Twin(), b.get());
    EXPECT_EQ(b->Twin(), &a);
    EXPECT_EQ(a.FiltroList()->Text(), QStringLiteral("NOMBRE=?ar\r\n"));
    EXPECT_EQ(b->FiltroList()->Text(), QStringLiteral("NOMBRE=?ar\r\n"));
    EXPECT_EQ(Column(*first, "CODIGO"), QStringLiteral("C3")); // applied on A's dataset

    a.AddFiltro(QStringLiteral("CODIGO"), QStringLiteral("C"));
    EXPECT_EQ(b->FiltroList()->Text(), QStringLiteral("NOMBRE=?ar\r\nCODIGO=C\r\n"));
    EXPECT_EQ(Statement(*second), bStatement); // stored there, not applied

    b.reset();
    // The survivor drops its pointer, so later filters are not passed to a source that is gone.
    EXPECT_EQ(a.Twin(), nullptr);
}

TEST_F(DataSourceDb, DataSetEnteringBrowseGetsItsDefaultFiltersOnce) {
    // Gives @EMPRESA a value; without it that default filter would be skipped.
    SetVariable(QStringLiteral("EMPRESA"), QStringLiteral("1"));
    auto ds = Clientes();
    TVexDataSource src;
    // Attached while still closed, so the source is there when the dataset enters browse.
    src.SetDataSet(ds.get());
    // The filtered select reads through the key's index; the bare one reads every row.
    CountPrepares({QStringLiteral("] select * from CLIENTES"), QStringLiteral("INDEX (")});
    ds->Open();
    EXPECT_EQ(src.FiltroList()->Text(), QStringLiteral("EMPRESA==@EMPRESA\r\nCIUDAD=B..M\r\n"));
    EXPECT_EQ(Statement(*ds), QStringLiteral("select * from CLIENTES WHERE ((EMPRESA=1) AND "
                                             "(CIUDAD>='B' and CIUDAD<='M'))"));
    const int atOpen = prepares;
    EXPECT_EQ(Column(*ds, "CODIGO"), QStringLiteral("A1,C3"));
    EXPECT_EQ(src.LastDataSet(), ds.get());
    // Reset to measure what a single AddFiltro costs, the yardstick for atOpen.
    prepares = 0;
    src.AddFiltro(QStringLiteral("NOMBRE"), QStringLiteral("A"));
    // Guards the comparison below, which 0 and 0 would also pass.
    EXPECT_GT(prepares, 0);
    EXPECT_EQ(atOpen, prepares); // both defaults added, then applied once
    src.AddFiltro(QStringLiteral("NOMBRE"), QString());
    ds->Close();
    ds->Open(); // the same dataset again: nothing added
    EXPECT_EQ(src.FiltroList()->Count(), 2);

    // With a twin, the twin's filters instead.
    TVexDataSource twin;
    twin.AddFiltro(QStringLiteral("NOMBRE"), QStringLiteral("Bru"));
    auto other = Clientes();
    TVexDataSource withTwin;
    // The link comes before the dataset is opened; the two dictionary defaults then stay out, and
    // only Bru filters.
    withTwin.SetTwin(&twin);
    withTwin.SetDataSet(other.get());
    other->Open();
    EXPECT_EQ(withTwin.FiltroList()->Text(), QStringLiteral("NOMBRE=Bru\r\n"));
    EXPECT_EQ(Column(*other, "CODIGO"), QStringLiteral("B2"));
}

// ---- Posting when the focus leaves a field

TEST_F(DataSourceDb, PostFieldIfNeededPostsWhenLeavingTheRecord) {
    auto ds = Clientes(QStringLiteral(" where EMPRESA = 1 order by CODIGO"));
    ds->SetDelayPost(true);
    ds->Open();
    auto other = NewDataSet(QStringLiteral("select CODIGO from PAISES"));
    other->Open();
    TField* nombre = ds->FieldByName(QStringLiteral("NOMBRE"));
    TField* ciudad = ds->FieldByName(QStringLiteral("CIUDAD"));

    ds->Edit();
    nombre->SetAsString(QStringLiteral("Anita"));
    // The first argument is the field being left, the second the one receiving the focus.
    TVexDataSource::PostFieldIfNeeded(nombre, ciudad);
    EXPECT_EQ(ds->State(), dsEdit); // the same record, posting delayed
    // A field of another dataset means that the record itself is left, and then the delay doesn't
    // hold the post back.
    TVexDataSource::PostFieldIfNeeded(nombre, other->FieldByName(QStringLiteral("CODIGO")));
    EXPECT_EQ(ds->State(), dsBrowse);
    // Asks the database through the session, so the stored value is compared and not the one in
    // the dataset's row.
    EXPECT_EQ(Committed(QStringLiteral("select NOMBRE from CLIENTES where CODIGO = 'A1'")),
              QVariant(QStringLiteral("Anita")));

    ds->SetDelayPost(false);
    SetPropValue(nombre, QStringLiteral("DelayPost"), false); // the dataset's, taken at open
    // The new record gets both key fields, while NOMBRE, the field being left, stays empty.
    ds->Insert();
    ds->FieldByName(QStringLiteral("EMPRESA"))->SetAsInteger(1);
    ds->FieldByName(QStringLiteral("CODIGO"))->SetAsString(QStringLiteral("Z9"));
    TVexDataSource::PostFieldIfNeeded(nombre, ciudad); // empty while inserting
    EXPECT_EQ(ds->State(), dsInsert);
    // Lifts the exception for an empty field in a new record, so the same call now posts.
    EXPECT_TRUE(SetPropValue(nombre, QStringLiteral("ForzarPostAlInsertar"), true));
    EXPECT_TRUE(GetBoolProp(nombre, QStringLiteral("ForzarPostAlInsertar")));
    TVexDataSource::PostFieldIfNeeded(nombre, ciudad);
    EXPECT_EQ(ds->State(), dsBrowse);
}

TEST_F(DataSourceDb, PostFieldIfNeededNamesTheDuplicateKey) {
    auto ds = Clientes();
    ds->Open();
    ds->Insert();
    ds->FieldByName(QStringLiteral("EMPRESA"))->SetAsInteger(1);
    TField* codigo = ds->FieldByName(QStringLiteral("CODIGO"));
    // Company 1 already has an A1, so the post breaks the key.
    codigo->SetAsString(QStringLiteral("A1"));
    // The database's text gives way to one that names the field and its value, with a bare \r
    // between the two parts.
    const QString expected =
        QString::fromUtf8("Clave no válida\rProbablemente CODIGO: A1 ya exista");
    try {
        // No field receives the focus; a null second argument posts as well.
        TVexDataSource::PostFieldIfNeeded(codigo, nullptr);
        FAIL() << "duplicate";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), expected);
    }
    // A free code leaves the CIUDAD check as the only obstacle. The failed post kept the record in
    // insert state, so it can be changed and posted again.
    codigo->SetAsString(QStringLiteral("Z8"));
    ds->FieldByName(QStringLiteral("CIUDAD"))->SetAsString(QStringLiteral("NINGUNA"));
    try {
        TVexDataSource::PostFieldIfNeeded(codigo, nullptr);
        FAIL() << "refused by the check";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("CK_CLIENTES_CIUDAD")))
            << e.Message().toStdString();
    }
    ds->Cancel();

    // The text the platform's datasets give, and another error that passes unchanged.
    TRxMemoryData m;
    m.FieldDefs().Add(QStringLiteral("CODIGO"), ftString, 10);
    m.Open();
    // Captured by reference below, so changing it changes what the next post raises.
    QString raised = QStringLiteral("Key violation.");
    m.BeforePost = [&](TDataSet*) { throw Exception(raised); };
    m.Append();
    m.FieldByName(QStringLiteral("CODIGO"))->SetAsString(QStringLiteral("A1"));
    for (const QString& message : {QStringLiteral("Key violation."), QStringLiteral("Otro")}) {
        raised = message;
        try {
            TVexDataSource::PostFieldIfNeeded(m.FieldByName(QStringLiteral("CODIGO")), nullptr);
            FAIL() << "raised";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), message == QLatin1String("Otro") ? message : expected);
        }
    }
}

} // namespace
