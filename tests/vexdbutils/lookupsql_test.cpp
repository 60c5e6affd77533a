/*
 * Checks two functions that read table keys from the database catalogue: ResolveOjearCampo, which
 * completes look-up settings in place, and BuildMaxCounterSQL, which writes the query for the
 * highest counter of a master table. Both are driven by tables of inputs and expected results over
 * a database made from a script. The tests share one transaction object per fixture and check that
 * a call leaves it open or closed as it found it.
 */
#include "base/exception.h"
#include "data/vexdbutils.h"
#include "fbaccess/IB.h"
#include "tests/base/utils_support.h"
#include "tests/support/db/dbsession.h"
#include "tests/support/errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class LookupSQL : public ::testing::Test {
protected:
    // The order of these three members matters: the session is built on the database and the
    // transaction comes from the session, and destruction runs the other way round.
    TestDatabase testDb{{QStringLiteral("lookupsql_test.sql")}};
    DbSession session{testDb};
    TIBTransaction* tr = session.NewTransaction();
};

// The five look-up settings of a dictionary field.
struct Ojear {
    // Kept an aggregate so that the cases can name just the settings they fill. Designated
    // initializers must follow this declaration order.
    QString tabla = {}, sql = {}, datos = {}, excluir = {}, campo = {};
    bool operator==(const Ojear&) const = default;
};

// Used by gtest when a comparison fails and by the cases below to show their input.
std::ostream& operator<<(std::ostream& out, const Ojear& o) {
    return out << "{" << o.tabla.toStdString() << " | " << o.sql.toStdString() << " | "
               << o.datos.toStdString() << " | " << o.excluir.toStdString() << " | "
               << o.campo.toStdString() << "}";
}

// The five settings are passed by reference and rewritten, so the work is done on a copy and the
// given values stay available for the failure message.
Ojear Resolve(TIBTransaction* tr, Ojear o) {
    ResolveOjearCampo(tr, o.tabla, o.sql, o.datos, o.excluir, o.campo);
    return o;
}

// The field is the first key column not excluded. The key of ARTICULOS is EMPRESA, CODIGO, so X is
// replaced by EMPRESA, and excluding EMPRESA gives CODIGO. Values after a colon fix leading key
// columns: ARTICULOS:1 moves 1 to datos, excludes EMPRESA and leaves CODIGO, while 1;2 uses up
// both columns and leaves no field. A query's first column comes before the key, in upper case; an
// asterisk gives none, and "first 5 CODIGO" falls back to EMPRESA.
TEST_F(LookupSQL, ResolveOjearCampoCompletesTheSettings) {
    const struct {
        Ojear given, expected;
    } cases[] = {
        {{.tabla = "ARTICULOS", .campo = "X"}, {.tabla = "ARTICULOS", .campo = "EMPRESA"}},
        {{.tabla = "ARTICULOS", .excluir = "EMPRESA"},
         {.tabla = "ARTICULOS", .excluir = "EMPRESA", .campo = "CODIGO"}},
        {{.tabla = "articulos", .excluir = "EMPRESA"},
         {.tabla = "articulos", .excluir = "EMPRESA", .campo = "CODIGO"}},
        {{.tabla = "ARTICULOS", .excluir = "EMPRESA;CODIGO"},
         {.tabla = "ARTICULOS", .excluir = "EMPRESA;CODIGO"}},
        {{.tabla = "ARTICULOS:1"},
         {.tabla = "ARTICULOS", .datos = "1", .excluir = "EMPRESA", .campo = "CODIGO"}},
        {{.tabla = "ARTICULOS:1;2"}, {.tabla = "ARTICULOS", .datos = "1;2"}},
        {{.tabla = "SIN_CLAVE"}, {.tabla = "SIN_CLAVE"}},
        {{.tabla = "SIN_CLAVE:1"}, {.tabla = "SIN_CLAVE", .datos = "1"}},
        {{.sql = "select CODIGO, NOMBRE from ARTICULOS"},
         {.sql = "select CODIGO, NOMBRE from ARTICULOS", .campo = "CODIGO"}},
        {{.sql = "select nombre from ARTICULOS"},
         {.sql = "select nombre from ARTICULOS", .campo = "NOMBRE"}},
        {{.tabla = "ARTICULOS", .sql = "select * from ARTICULOS"},
         {.tabla = "ARTICULOS", .sql = "select * from ARTICULOS"}},
        {{.tabla = "ARTICULOS", .sql = "select first 5 CODIGO from ARTICULOS"},
         {.tabla = "ARTICULOS", .sql = "select first 5 CODIGO from ARTICULOS", .campo = "EMPRESA"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Resolve(tr, c.given), c.expected) << c.given;
        // No transaction was open before the call, so one started to read the catalogue must be
        // ended again.
        EXPECT_FALSE(tr->InTransaction());
    }
}

// The value 1 after the colon competes with the 7 already in datos. The conflict is traced once,
// the table keeps its suffix, and of the five settings just the field is emptied, even though the
// query names NOMBRE.
TEST_F(LookupSQL, FixedValuesBesideFilledSettingsAreReported) {
    TraceCapture trace(tlError);
    const Ojear given{
        .tabla = "ARTICULOS:1", .sql = "select NOMBRE from ARTICULOS", .datos = "7", .campo = "X"};
    Ojear expected = given;
    expected.campo.clear();
    EXPECT_EQ(Resolve(tr, given), expected);
    EXPECT_EQ(trace.Messages(),
              QStringList{QString::fromUtf8(
                  "OjearTabla (ARTICULOS:1) tiene campos añadidos y al mismo tiempo está "
                  "rellenado ojearDatos (7) o ojearExcluir ().")});
}

// Without a master table, the foreign key of the detail field leads to it: DET.ID_CAB points to
// CAB.ID, hence "ID = :ID_CAB" with the parameter named after the detail field. A key of two
// columns brings in both, as DET2 shows. With a master table, conditions of keyText on its other
// key columns are kept as written and NRO = 1 is dropped. "NRO|NUM_CAB" compares NUM_CAB instead
// of the key column. Quoted text is one value, so 'EMPRESA = 1' is no condition. Where no key is
// found the result is empty.
TEST_F(LookupSQL, BuildMaxCounterSQLFromKeys) {
    const QString where = QStringLiteral("select max(NRO) from CAB2 where ");
    const struct {
        TMaxCounterArgs args;
        QString sql;
    } cases[] = {
        {{.detailTable = "DET", .detailField = "ID_CAB", .counter = "NRO"},
         "select max(NRO) from CAB where ID = :ID_CAB"},
        {{.detailTable = "det", .detailField = "id_cab", .counter = "NRO"},
         "select max(NRO) from CAB where ID = :ID_CAB"},
        {{.detailTable = "DET2", .detailField = "ID_CAB", .counter = "NRO"},
         where + "EMPRESA = :EMPRESA and ID = :ID_CAB"},
        {{.detailTable = "DET3", .detailField = "ID_REF", .counter = "NRO"},
         "select max(NRO) from OTRA where ID = :ID_REF"},
        {{.detailTable = "DET", .detailField = "NRO", .counter = "NRO"}, ""},
        {{.detailTable = "SIN_CLAVE", .detailField = "A", .counter = "NRO"}, ""},
        {{.detailTable = "DET2",
          .detailField = "ID_CAB",
          .masterTable = "CAB2",
          .keyText = "select * from CAB2 where EMPRESA = :EMPRESA",
          .counter = "NRO"},
         where + "ID = :ID_CAB and EMPRESA = :EMPRESA"},
        {{.detailTable = "DET2",
          .detailField = "ID_CAB",
          .masterTable = "CAB2",
          .keyText = "select * from CAB2 where EMPRESA = :EMPRESA",
          .counter = "NRO|NUM_CAB"},
         where + "NUM_CAB = :ID_CAB and EMPRESA = :EMPRESA"},
        {{.detailField = "ID_CAB",
          .masterTable = "CAB2",
          .keyText = "select * from CAB2 where NRO = 1",
          .counter = "NRO"},
         where + "ID = :ID_CAB"},
        {{.detailField = "ID_CAB", .masterTable = "CAB2", .counter = "NRO"},
         where + "ID = :ID_CAB"},
        {{.detailField = "ID_CAB",
          .masterTable = "CAB2",
          .keyText = "select * from CAB2 where EMPRESA = 'A B' and NRO = 1",
          .counter = "NRO"},
         where + "ID = :ID_CAB and EMPRESA = 'A B'"},
        {{.detailField = "ID_CAB",
          .masterTable = "CAB2",
          .keyText = "select EMPRESA from cab2 where nro = 'EMPRESA = 1' and empresa=:EMPRESA",
          .counter = "NRO"},
         where + "ID = :ID_CAB and empresa=:EMPRESA"},
        {{.detailField = "ID_CAB",
          .masterTable = "SIN_CLAVE",
          .keyText = "select * from SIN_CLAVE where A = 1",
          .counter = "NRO"},
         ""},
        {{.detailField = "ID_CAB",
          .keyText = "select * from CAB2 where EMPRESA = 1",
          .counter = "NRO"},
         ""},
    };
    for (const auto& c : cases) {
        // The rows share the same expectations, so the inputs are added to tell which one failed.
        SCOPED_TRACE(c.args.detailTable.toStdString() + " " + c.args.masterTable.toStdString() +
                     " " + c.args.keyText.toStdString() + " " + c.args.counter.toStdString());
        EXPECT_EQ(BuildMaxCounterSQL(tr, c.args), c.sql);
        EXPECT_FALSE(tr->InTransaction());
    }
}

// A name longer than the catalogue's columns makes the server refuse the parameter.
TEST_F(LookupSQL, TransactionsEndAsTheyBegan) {
    const QString tooLong(40, u'X');
    // Starts from fresh settings at each call, as the function would otherwise find those it
    // filled the time before.
    const auto resolve = [&](const QString& table) {
        Ojear o{.tabla = table};
        ResolveOjearCampo(tr, o.tabla, o.sql, o.datos, o.excluir, o.campo);
    };
    const auto build = [&](const QString& table) {
        BuildMaxCounterSQL(tr, {.detailTable = table, .detailField = "ID_CAB", .counter = "NRO"});
    };
    // Two lambdas have different types; wrapping both in std::function lets one loop run the same
    // steps on each.
    for (const auto& call : {std::function<void(const QString&)>(resolve),
                             std::function<void(const QString&)>(build)}) {
        // Nothing is open here, so the call has to end its own transaction even when the server
        // raises an error halfway.
        EXPECT_NE(ErrorOf([&] { call(tooLong); }), QStringLiteral("<no error>"));
        EXPECT_FALSE(tr->InTransaction());
        // From here the transaction belongs to the caller: neither a call that succeeds nor one
        // that fails may commit it or roll it back.
        tr->StartTransaction();
        call(QStringLiteral("DET"));
        EXPECT_TRUE(tr->InTransaction());
        EXPECT_NE(ErrorOf([&] { call(tooLong); }), QStringLiteral("<no error>"));
        EXPECT_TRUE(tr->InTransaction());
        // Returns to the closed state that the first checks of the next round rely on.
        tr->Rollback();
    }
}

} // namespace
