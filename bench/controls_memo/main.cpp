// A 2 MB text in the data-aware memo against a plain QPlainTextEdit, offscreen on one
// embedded database: ours opens the dataset, which shows the record and loads the blob into
// the memo; the plain editor takes the same text, read once before, with setPlainText.
// Rounds are interleaved after a warm-up; the median of five of each is printed side by side,
// and the ratio as the median of the per-round ratios with its spread.

#include "bench/common/benchdb.h"
#include "bench/common/headless.h"
#include "bench/common/rounds.h"
#include "controls/vexdbmemo.h"
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBDatabase.h"
#include "platform/dataset/TDataSource.h"
#include "platform/forms/TApplication.h"
#include "tests/support/firebird_fixture.h"

#include <QPlainTextEdit>

#include <cstdio>

namespace {

const int kRounds = bench::Rounds(5);
constexpr int kId = 1000;

// About 2 MB of lines of text.
QString LongText() {
    QString text;
    for (int line = 0; text.size() < 2 * 1024 * 1024; ++line)
        text +=
            QStringLiteral("Línea %1 de las notas del producto, con tildes y eñes.\n").arg(line);
    return text;
}

void WriteRow(TIBDatabase& db, TIBTransaction& tr, const QString& text) {
    TIBDataSet ds;
    ds.SetDatabase(&db);
    ds.SetTransaction(&tr);
    ds.SelectSQL()->SetText("select ID, CODIGO, NOTAS from CTL_FICHA where ID = 0");
    ds.InsertSQL()->SetText(
        "insert into CTL_FICHA (ID, CODIGO, NOTAS) values (:ID, :CODIGO, :NOTAS)");
    ds.Open();
    ds.Append();
    ds.FieldByName("ID")->SetAsInteger(kId);
    ds.FieldByName("CODIGO")->SetAsString("BENCH");
    ds.FieldByName("NOTAS")->SetAsString(text);
    ds.Post();
    ds.Close();
    tr.CommitRetaining();
}

} // namespace

int main(int argc, char** argv) {
    bench::Headless();
    GuardedApplication app(argc, argv);
    EmbeddedFirebird::Instance();
    TestDatabase testDb({QStringLiteral("controls_test.sql")});
    TIBDatabase db;
    TIBTransaction tr;
    bench::OpenBenchDatabase(db, tr, testDb.Path());
    const QString text = LongText();
    WriteRow(db, tr, text);

    TIBDataSet ds;
    ds.SetDatabase(&db);
    ds.SetTransaction(&tr);
    ds.SelectSQL()->SetText(
        QStringLiteral("select ID, NOTAS from CTL_FICHA where ID = %1").arg(kId));
    TDataSource source;
    source.SetDataSet(&ds);
    TVexDBMemo memo;
    memo.resize(600, 400);
    memo.SetDataSource(&source);
    memo.SetDataField(QStringLiteral("NOTAS"));
    memo.show();
    QPlainTextEdit plain;
    plain.resize(600, 400);
    plain.show();

    bool same = true;
    const std::vector<bench::Contender> contenders = {
        {"TVexDBMemo (open, show, load)",
         [&] {
             ds.Close();
             ds.Open();
             same = same && memo.TextLength() == text.size();
         }},
        {"QPlainTextEdit::setPlainText",
         [&] {
             plain.clear();
             plain.setPlainText(text);
         }},
    };
    const auto times = bench::RunRounds(contenders, kRounds);
    std::printf("controls_memo: %lld characters, median of %d rounds\n",
                static_cast<long long>(text.size()), kRounds);
    for (std::size_t c = 0; c < contenders.size(); ++c)
        std::printf("  %-36s %9.2f ms\n", contenders[c].name.c_str(),
                    bench::SpreadOf(times[c]).median);
    bench::Report("ratio memo / setPlainText", bench::RatioOf(times[0], times[1]),
                  bench::AtMost(1.2));
    if (!same)
        std::printf("WARNING: the memo did not hold the whole text\n");
    return 0;
}
