// The look-up's growth. Marking a multi-selection of 10, 100 and 1 000 codes in a
// 100 000-row look-up (MarcarCodigos) against the bare path of one pass over the rows
// collecting the same codes in a hash set; writing a hierarchical choice's path of depth 5,
// 50 and 500 (RutaDesdeRaiz) against the bare path of the same number of key locates.
// Marking stays within about 2x of the bare pass and ten times the codes cost below about
// 12x; the path stays within about 1.3x of the bare locates and linear in the depth.
// Contenders run in interleaved rounds after a warm-up (processor time); each ratio is the
// median of the per-round ratios with its spread.

#include "bench/common/headless.h"
#include "bench/common/rounds.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TRxMemoryData.h"
#include "platform/forms/TApplication.h"
#include "platform/grids/TCustomDBGrid.h"
#include "shell/unitformsel.h"
#include "shell/unitformseltab.h"

#include <QSet>

#include <cstdio>
#include <memory>
#include <string>

namespace {

const int kRounds = bench::Rounds(7);
const int kLookUpRows = 100000;
const int kCodeCounts[] = {10, 100, 1000};
// The chain of a tree sits after filler rows, so every locate of a parent costs about the
// same and the path's cost shows its growth with the depth alone.
const int kFillerRows = 2000;
const int kDepths[] = {5, 50, 500};

QString Code(int i) {
    return QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0'));
}

std::unique_ptr<TRxMemoryData> Table(int rows, const std::function<QVariantList(int)>& row) {
    auto table = std::make_unique<TRxMemoryData>();
    table->FieldDefs().Add(QStringLiteral("CODIGO"), ftString, 10);
    table->FieldDefs().Add(QStringLiteral("PADRE"), ftString, 10);
    table->Open();
    for (int i = 0; i < rows; ++i)
        table->AppendRecord(row(i));
    table->First();
    return table;
}

QStringList Codes(int count) {
    QStringList codes;
    for (int k = 0; k < count; ++k)
        codes << Code(k * (kLookUpRows / count) + kLookUpRows / (2 * count));
    return codes;
}

void BarePass(TDataSet& ds, const QSet<QString>& wanted) {
    TField* field = ds.FieldByName(QStringLiteral("CODIGO"));
    QSet<QString> found;
    ds.DisableControls();
    for (ds.First(); !ds.Eof(); ds.Next())
        if (wanted.contains(field->AsString()))
            found.insert(field->AsString());
    ds.EnableControls();
}

// The chain's rows: C002000 is the root, each next one's parent the one before.
QVariantList TreeRow(int i) {
    if (i < kFillerRows)
        return {QStringLiteral("F%1").arg(i), QVariant()};
    return {Code(i), i == kFillerRows ? QVariant() : QVariant(Code(i - 1))};
}

} // namespace

int main(int argc, char** argv) {
    bench::Headless();
    TVexApplication app(argc, argv);
    bench::KeepFreedMemory();

    auto lookUp = Table(kLookUpRows, [](int i) { return QVariantList{Code(i), QVariant()}; });
    TDataSource source;
    source.SetDataSet(lookUp.get());
    TCustomDBGrid grid;
    grid.SetOptions(grid.Options() | dgMultiSelect);
    grid.SetDataSource(&source);
    TField* codigo = lookUp->FieldByName(QStringLiteral("CODIGO"));

    auto tree = Table(kFillerRows + 500, TreeRow);
    TField* treeCode = tree->FieldByName(QStringLiteral("CODIGO"));

    std::vector<bench::Contender> contenders;
    for (const int count : kCodeCounts) {
        const QStringList codes = Codes(count);
        const QSet<QString> wanted(codes.begin(), codes.end());
        contenders.push_back({"mark " + std::to_string(count), [&grid, codes, codigo] {
                                  grid.SelectedRows().Clear();
                                  MarcarCodigos(&grid, codes, codigo);
                              }});
        contenders.push_back(
            {"pass " + std::to_string(count), [&lookUp, wanted] { BarePass(*lookUp, wanted); }});
    }
    for (const int depth : kDepths) {
        const QString leaf = Code(kFillerRows + depth - 1);
        QStringList parents;
        for (int level = depth - 2; level >= 0; --level)
            parents << Code(kFillerRows + level);
        contenders.push_back({"path " + std::to_string(depth), [&tree, treeCode, leaf] {
                                  tree->Locate(QStringLiteral("CODIGO"), leaf);
                                  RutaDesdeRaiz(tree.get(), treeCode, QStringLiteral("|"),
                                                QStringLiteral("CODIGO"), QStringLiteral("PADRE"));
                              }});
        contenders.push_back({"locates " + std::to_string(depth), [&tree, leaf, parents] {
                                  tree->Locate(QStringLiteral("CODIGO"), leaf);
                                  for (const QString& parent : parents)
                                      tree->Locate(QStringLiteral("CODIGO"), parent);
                              }});
    }
    const auto times = bench::RunRounds(contenders, kRounds, 1, bench::CpuMs);

    std::printf("Look-up of 100 000 rows; tree of %d filler rows and a chain of 500\n",
                kFillerRows);
    for (std::size_t i = 0; i < contenders.size(); i += 2)
        std::printf("%-14s %9.2f ms   %-14s %9.2f ms\n", contenders[i].name.c_str(),
                    bench::SpreadOf(times[i]).median, contenders[i + 1].name.c_str(),
                    bench::SpreadOf(times[i + 1]).median);
    const auto report = [&](std::size_t a, std::size_t b, double aim) {
        bench::Report(contenders[a].name + " / " + contenders[b].name,
                      bench::RatioOf(times[a], times[b]), bench::AtMost(aim));
    };
    // Marking pairs first, then path pairs: each against its bare twin, then its growth.
    for (const std::size_t first : {std::size_t(0), std::size_t(6)}) {
        for (std::size_t i = first; i < first + 6; i += 2)
            report(i, i + 1, first == 0 ? 2 : 1.3);
        for (std::size_t i = first + 2; i < first + 6; i += 2)
            report(i, i - 2, 12);
    }
    return 0;
}
