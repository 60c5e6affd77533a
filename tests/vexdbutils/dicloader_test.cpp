#include "base/stringlist.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils.h"
#include "data/vexibdataset.h"
#include "data/vexibquery.h"
#include "data/vexmemorytable.h"
#include "tests/base/printers.h"
#include "tests/support/tracecapture.h"
#include "tests/vexdbutils/dsutilsdb.h"

#include <gtest/gtest.h>

namespace {

using LeeDicInternoTest = DsUtilsDbTest;

TDicInterno* DicOf(const TIBCustomDataSet& ds) {
    return qobject_cast<TDicInterno*>(ds.DicInterno());
}

TEST_F(LeeDicInternoTest, FillsTheAnalysisAndTheKeyInKeyOrder) {
    TVexIBDataSet ds;
    ds.SetTransaction(tr);
    ds.SelectSQL()->SetText("select * from CLIENTES");
    tr->StartTransaction();
    TraceCapture trace;
    LeeDicInterno(&ds, false);
    TDicInterno* dic = DicOf(ds);
    ASSERT_NE(dic, nullptr);
    EXPECT_EQ(dic->SelectedFieldCount(), 7);
    EXPECT_EQ(dic->GetSelectedField(6)->OutputName, "NOMBRE_PAIS");
    EXPECT_EQ(dic->SelectedTableCount(), 1);
    EXPECT_EQ(dic->Count(), 0); // no catalogue: no entries
    EXPECT_EQ(ds.PrimaryKeyFields()->ToQStringList(), (QStringList{"CODIGO", "EMPRESA"}));
    const QString text = trace.Text();
    EXPECT_LT(text.indexOf("LeeDicInterno..."), text.indexOf("LeeDicInt..."));
    EXPECT_LT(text.indexOf("...LeeDicInt\n"), text.indexOf("...LeeDicInterno"));
    EXPECT_TRUE(tr->InTransaction());
}

TEST_F(LeeDicInternoTest, EmptiesTheDictionaryItHas) {
    TVexIBDataSet ds;
    ds.SetTransaction(tr);
    ds.SelectSQL()->SetText("select NOMBRE from PAISES");
    tr->StartTransaction();
    auto* dic = new TDicInterno;
    dic->Titulo = "viejo";
    dic->Add()->SetCampo("X");
    ds.SetDicInterno(dic);
    LeeDicInterno(&ds, false);
    EXPECT_EQ(DicOf(ds), dic);
    EXPECT_EQ(dic->Titulo, QString());
    EXPECT_EQ(dic->Count(), 0);
    EXPECT_EQ(dic->SelectedFieldCount(), 1);
    EXPECT_EQ(ds.PrimaryKeyFields()->ToQStringList(), QStringList{"PAIS"});
}

TEST_F(LeeDicInternoTest, AProcedureLeavesTheKeyListAlone) {
    TVexIBQuery query;
    query.SetTransaction(tr);
    query.SQL()->SetText("select * from P_LISTA(:DESDE)");
    query.PrimaryKeyFields()->Add("ANTES");
    tr->StartTransaction();
    LeeDicInterno(&query, false);
    EXPECT_EQ(DicOf(query)->ProcParamCount(), 1);
    EXPECT_EQ(DicOf(query)->SelectedFieldCount(), 2);
    EXPECT_EQ(query.PrimaryKeyFields()->ToQStringList(), QStringList{"ANTES"});
}

// Not a SELECT: the main object is the executed procedure, read in a transaction the load
// starts and commits.
TEST_F(LeeDicInternoTest, AnExecutedProcedureIsTheMainObject) {
    TVexIBQuery query;
    query.SetTransaction(tr);
    query.SQL()->SetText("  execute\r\n procedure p_calc 1, 2");
    query.PrimaryKeyFields()->Add("ANTES");
    LeeDicInterno(&query, true);
    EXPECT_EQ(DicOf(query)->SelectedFieldCount(), 0);
    EXPECT_EQ(query.PrimaryKeyFields()->ToQStringList(), QStringList{"ANTES"});
    EXPECT_FALSE(tr->InTransaction());
}

TEST_F(LeeDicInternoTest, AMemoryTableReadsItsTableInATransactionOfTheLoad) {
    TVexMemoryTable table;
    table.SetTableName("CLIENTES");
    table.SetIBTransaction(tr);
    TDicInterno dic;
    TStringList keys;
    LeeDicInt(&table, &dic, false, &keys);
    EXPECT_EQ(keys.ToQStringList(), (QStringList{"CODIGO", "EMPRESA"}));
    EXPECT_EQ(dic.SelectedFieldCount(), 0);
    EXPECT_FALSE(tr->InTransaction());
}

TEST_F(LeeDicInternoTest, AnotherClassOrNoDictionaryIsLeftAlone) {
    TraceCapture trace;
    TRxMemoryData memory;
    TDicInterno dic;
    TStringList keys;
    keys.Add("ANTES");
    LeeDicInt(&memory, &dic, false, &keys);
    TVexIBDataSet ds;
    LeeDicInt(&ds, nullptr, false, &keys);
    EXPECT_EQ(trace.Text().count("...LeeDicInt (ibDSet no es de tipo correcto o no se ha "
                                 "asignado dicInterno)"),
              2);
    EXPECT_EQ(keys.ToQStringList(), QStringList{"ANTES"});
}

} // namespace
