// The cost of the totals and the spreadsheet export over doing the same work by hand. The
// totals of a 200 000-row memory table with four numeric columns against a loop summing the
// same fields; the totals of a 100 000-row framework dataset against a bare statement that
// fetches and sums the same rows (both fetch afresh each round); the export of the memory
// table against ExportSylk written straight into a file. Contenders run in interleaved
// rounds after a warm-up (processor time); each ratio is the median of the per-round ratios
// with its spread.

#include "base/streams.h"
#include "bench/common/rounds.h"
#include "data/vexdbutils/sylk.h"
#include "data/vexibdataset.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/IBSQLDA.h"
#include "shell/unitdm.h"
#include "shell/unitdmprincipal.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/testmodules.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// Prepares the data, times each pair of contenders with bench::RunRounds and hands the ratio of
// the first to the second to bench::Report together with its limit. FillMemory loads the memory
// table that the first two comparisons share, so it runs before both. World creates the database
// table for the third comparison, where both contenders run the same select in the same
// transaction. Each contender stores a result in a volatile variable, which keeps the compiler
// from discarding it.
const int kRounds = bench::Rounds(7);
constexpr int kMemoryRows = 200000;
constexpr int kDatabaseRows = 100000;

void FillMemory(TVexMemoryTable& table) {
    // The columns have to be defined before Open. ID only identifies the row; SumByHand adds up
    // the other four.
    table.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    table.FieldDefs().Add(QStringLiteral("IMPORTE"), ftFloat);
    table.FieldDefs().Add(QStringLiteral("PRECIO"), ftCurrency);
    table.FieldDefs().Add(QStringLiteral("PESO"), ftFloat);
    table.FieldDefs().Add(QStringLiteral("TASA"), ftFloat);
    table.Open();
    table.DisableControls();
    // The values follow from the row number: row 101 holds 25.25, 1.5, 0.375 and 21. They are
    // exact binary fractions, so both contenders sum the same numbers.
    for (int i = 0; i < kMemoryRows; ++i)
        table.AppendRecord({i, i * 0.25, i % 100 * 1.5, i % 7 * 0.125, 21.0});
    table.EnableControls();
}

// What a programmer would write for these fields.
double SumByHand(TDataSet& table) {
    // The fields are looked up once, before the loop, so that the loop by hand does not pay for a
    // search by name on each row.
    TField* fields[] = {table.FieldByName("IMPORTE"), table.FieldByName("PRECIO"),
                        table.FieldByName("PESO"), table.FieldByName("TASA")};
    double sums[4] = {};
    for (table.First(); !table.Eof(); table.Next())
        for (int k = 0; k < 4; ++k)
            if (!fields[k]->IsNull())
                sums[k] += fields[k]->AsFloat();
    // Adding the four sums makes the returned value depend on every column, so none of the loop's
    // work is idle.
    return sums[0] + sums[1] + sums[2] + sums[3];
}

// The order of the members matters: database is built first, so the constructor body can fill it
// and connect to it, and it is destroyed last, after the module that uses it.
struct World {
    TestDatabase database{{QStringLiteral("framework.sql"), QStringLiteral("actions_test.sql")}};
    std::unique_ptr<TDM> modulo;

    World() {
        // The rows follow the formulas of FillMemory, with ID running from 1 to kDatabaseRows. SET
        // TERM changes the statement terminator because the block itself contains semicolons, and
        // the commits make the table and its rows visible to the connection opened next.
        database.Isql(
            QStringLiteral(
                "CREATE TABLE BA_FILA (ID INTEGER NOT NULL PRIMARY KEY, IMPORTE DOUBLE PRECISION, "
                "PRECIO NUMERIC(15,4), PESO DOUBLE PRECISION, TASA NUMERIC(15,4));\nCOMMIT;\n"
                "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO "
                "BEGIN INSERT INTO BA_FILA VALUES (:I, :I * 0.25, MOD(:I, 100) * 1.5, MOD(:I, 7) "
                "* 0.125, 21); I = I + 1; END END^\nSET TERM ; ^\nCOMMIT;\n")
                .arg(kDatabaseRows));
        modulo = ConnectedCompanyModule(database);
    }
};

// The column order matters: the bare query reads the amounts by index, 1 to 4, after ID at 0.
const QString kSelect =
    QStringLiteral("select ID, IMPORTE, PRECIO, PESO, TASA from BA_FILA order by ID");

} // namespace

int main(int argc, char** argv) {
    // Must be set before the QApplication is built, since that is when Qt picks its platform
    // plugin; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::KeepFreedMemory();
    std::printf("Totals and spreadsheet export against the same work by hand (processor "
                "time)\n");

    TVexMemoryTable memory;
    FillMemory(memory);
    volatile double sink = 0;
    // The results keep the order of the contenders, so index 0 is the framework's way and index 1
    // the work by hand, here and in the comparisons below.
    const auto totals = bench::RunRounds({{"totals", [&] { sink = TextoTotales(&memory).size(); }},
                                          {"by hand", [&] { sink = SumByHand(memory); }}},
                                         kRounds, 1, bench::CpuMs);
    bench::Report("totals / loop, memory table 200 000 rows", bench::RatioOf(totals[0], totals[1]),
                  bench::AtMost(1.3));

    // Holds the files of both exports and is removed with them when main ends.
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.slk"));
    const QString direct = dir.filePath(QStringLiteral("direct.slk"));
    const auto exports =
        bench::RunRounds({{"export", [&] { sink = ExportarHojaDeCalculo(&memory, ours); }},
                          {"ExportSylk",
                           [&] {
                               // The stream lives inside the timed function, so creating the file
                               // and closing it count towards this contender's time.
                               TFileStream file(direct, TFileMode::fmCreate);
                               sink = ExportSylk(&memory, &file, false, {});
                           }}},
                         kRounds, 1, bench::CpuMs);
    bench::Report("export / ExportSylk, memory table 200 000 rows",
                  bench::RatioOf(exports[0], exports[1]), bench::AtMost(1.3));

    // Built outside the timed functions, so creating and filling the database is in no
    // measurement. The dataset and the bare statement are declared after it and so are destroyed
    // before the transaction they use.
    World world;
    TVexIBDataSet dataSet;
    dataSet.SetTransaction(world.modulo->IBTrProdRO);
    dataSet.SelectSQL()->SetText(kSelect);
    TIBSQL bare(nullptr);
    bare.SetDatabase(world.modulo->IBTrProdRO->DefaultDatabase());
    bare.SetTransaction(world.modulo->IBTrProdRO);
    bare.SQL()->SetText(kSelect);
    const auto database = bench::RunRounds({{"totals",
                                             [&] {
                                                 // Without closing first, the rows loaded in the
                                                 // round before would still be there and no query
                                                 // would be timed.
                                                 dataSet.Close();
                                                 dataSet.Open();
                                                 sink = TextoTotales(&dataSet).size();
                                             }},
                                            {"bare query",
                                             [&] {
                                                 // The statement needs an active transaction.
                                                 // Checking first lets this contender run whether or
                                                 // not one is already open, without starting it a
                                                 // second time.
                                                 if (!world.modulo->IBTrProdRO->InTransaction())
                                                     world.modulo->IBTrProdRO->StartTransaction();
                                                 double sum = 0;
                                                 // Nulls are skipped as in SumByHand, and the rows
                                                 // are summed as they arrive, with none kept.
                                                 for (bare.ExecQuery(); !bare.Eof(); bare.Next())
                                                     for (int k = 1; k <= 4; ++k)
                                                         if (!bare.GetFields(k)->IsNull())
                                                             sum += bare.GetFields(k)->AsDouble();
                                                 // Ends this run of the statement so that the next
                                                 // round can execute it again.
                                                 bare.Close();
                                                 sink = sum;
                                             }}},
                                           kRounds, 1, bench::CpuMs);
    bench::Report("totals / bare query, framework dataset 100 000",
                  bench::RatioOf(database[0], database[1]), bench::AtMost(1.5));
    (void)sink;
    return 0;
}
