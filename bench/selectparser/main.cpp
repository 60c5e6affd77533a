// Prints, each beside its reference in the same run and with the ratio:
// - the SELECT analyser's lexer on the 2 KB statement of the sqlparser benchmark against the
//   access layer's SQL tokenizer (aim: at most half), and its cost per KB on 2 and 64 KB;
// - the parse of that statement into its tree against the server's prepare of the same text
//   (aim: at most 0.15);
// - the whole analysis (parse and the three descriptor lists) of a join of six tables with
//   30 unqualified columns against the catalogue statement run directly once per table
//   through one prepared TIBSQL (aim: at most 2), with the number of catalogue reads;
// - the parse cost per KB of 2, 20 and 200 KB statements (aim: the largest within 1.5 times
//   the smallest).
//
// Contenders run in one process, rounds interleaved after a warm-up; the figures are the
// medians over the rounds, with the lowest and highest per-round ratio as the spread.

#include "bench/common/rounds.h"
#include "bench/sqlparser/rawstatement.h"
#include "bench/sqlparser/statement.h"
#include "data/parserselect.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/vexsqlparser.h"
#include "tests/selectparser/lexerhost.h"
#include "tests/support/firebird_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int kRounds = bench::Rounds(15);

// The statement without its line comment, which this lexer does not know.
QString Statement() {
    QString sql = QString::fromUtf8(kSelect);
    sql.replace(QStringLiteral("-- rango del informe"), QStringLiteral("/* rango del informe */"));
    return sql;
}

int LexAll(TSelectLexer& lexer, TestLexerHost& host, const QString& sql) {
    host.nodes.Clear();
    lexer.Attach(&host, sql);
    int tokens = 0;
    while (lexer.yylex() != 0)
        ++tokens;
    return tokens;
}

// Mean microseconds per call over a batch of calls.
double Time(int calls, const std::function<void()>& call) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i)
        call();
    return double(timer.nsecsElapsed()) / 1000.0 / calls;
}

void Print(const char* what, const std::vector<double>& values, bench::Aim aim = {}) {
    bench::Report(what, bench::SpreadOf(values), aim);
}

void PrintLexer() {
    const QString sql = Statement();
    const QString big = (sql + QStringLiteral("\n")).repeated(32);
    TSelectLexer lexer;
    TestLexerHost host;
    std::printf("statement: %lld characters, %d tokens; long text: %lld characters\n",
                static_cast<long long>(sql.size()), LexAll(lexer, host, sql),
                static_cast<long long>(big.size()));

    const auto lexShort = [&] { LexAll(lexer, host, sql); };
    const auto lexLong = [&] { LexAll(lexer, host, big); };
    const auto tokenize = [&] { CreateSQLTokenList()->Tokenize(sql); };
    for (int i = 0; i < 20; ++i) { // warm-up
        lexShort();
        tokenize();
    }
    lexLong();

    std::vector<double> lexer2k, tokenizer2k, ratio, perKb2k, perKb64k, flatness;
    for (int r = 0; r < kRounds; ++r) {
        const double lex = Time(200, lexShort);
        const double tok = Time(200, tokenize);
        const double lexBig = Time(10, lexLong);
        lexer2k.push_back(lex);
        tokenizer2k.push_back(tok);
        ratio.push_back(lex / tok);
        perKb2k.push_back(lex * 1024.0 / double(sql.size()));
        perKb64k.push_back(lexBig * 1024.0 / double(big.size()));
        flatness.push_back(perKb64k.back() / perKb2k.back());
    }
    Print("lexer, 2 KB statement (us)", lexer2k);
    Print("SQL tokenizer, same text (us)", tokenizer2k);
    Print("lexer / tokenizer", ratio, bench::AtMost(0.5));
    Print("lexer per KB, 2 KB text (us)", perKb2k);
    Print("lexer per KB, 64 KB text (us)", perKb64k);
    Print("lexer per KB 64 KB / 2 KB", flatness, bench::AtMost(1.5));
}

// One lexer and one parser over the statements, as the dataset utilities keep them.
class Analyser {
public:
    explicit Analyser(TIBTransaction& tr) {
        userData_.Query()->SetTransaction(&tr);
        userData_.Query()->SetAfterOpen([this](TDataSet*) { ++catalogueReads_; });
    }
    TSelectExpr* Parse(const QString& sql) {
        parser_.Reset(&userData_, sql, &lexer_);
        parser_.yyparse();
        return parser_.Result();
    }
    int Analyse(const QString& sql) {
        TSelectExpr* root = Parse(sql);
        return root->SelectedFieldCount() + root->SelectedTableCount() + root->ProcParamCount();
    }
    int CatalogueReads() const { return catalogueReads_; }

private:
    TSelectParserUserData userData_;
    TSelectLexer lexer_;
    TSelectParser parser_{&userData_, QString(), &lexer_, SelectKeywordTable()};
    int catalogueReads_ = 0;
};

const QStringList kTables = {"FACTURA", "CLIENTE", "VENDEDOR", "FORMA_PAGO", "LINEA", "PAGO"};

// Six tables, 30 columns without qualifier; each table's own columns come last in the FROM
// order so that most columns search several tables.
QString JoinStatement() {
    const QStringList columns = {"SERIE",      "NUMERO",      "FECHA",          "FECHA_VENCIMIENTO",
                                 "CLIENTE_ID", "VENDEDOR_ID", "BASE_IMPONIBLE", "TOTAL_IVA",
                                 "TOTAL",      "ESTADO",      "ANULADA",        "OBSERVACIONES",
                                 "CODIGO",     "NIF",         "DIRECCION",      "CIUDAD",
                                 "PROVINCIA",  "EMAIL",       "DESCRIPCION",    "ARTICULO",
                                 "CANTIDAD",   "PRECIO",      "DESCUENTO",      "IMPORTE",
                                 "ANULADO",    "ID",          "NOMBRE",         "FORMA_PAGO",
                                 "FACTURA_ID", "SERIE"};
    return "select " + columns.join(QStringLiteral(", ")) +
           " from factura f join cliente c on c.id = f.cliente_id"
           " left join vendedor v on v.id = f.vendedor_id"
           " left join forma_pago fp on fp.codigo = f.forma_pago"
           " join linea l on l.factura_id = f.id join pago p on p.factura_id = f.id";
}

// The catalogue statement, prepared once, run once per table with every row read.
int DirectCatalogue(TIBSQL& query) {
    int rows = 0;
    for (const QString& table : kTables) {
        query.ParamByName(QStringLiteral("tableName"))->SetAsString(table);
        query.ParamByName(QStringLiteral("procName"))->SetAsString(table);
        for (query.ExecQuery(); !query.Eof(); query.Next())
            ++rows;
        query.Close();
    }
    return rows;
}

// A statement of about the size: a wide select list and long IN lists, short lines.
QString SizedStatement(int kilobytes) {
    QString sql = QStringLiteral("select ");
    for (int i = 0; sql.size() < kilobytes * 512; ++i)
        sql += QStringLiteral("f.columna_%1 as alias_%1,\n").arg(i);
    sql += QStringLiteral("f.id from factura f where f.id in (0");
    for (int i = 1; sql.size() < kilobytes * 1024; ++i)
        sql += (i % 16 ? QStringLiteral(", ") : QStringLiteral(",\n")) + QString::number(i);
    return sql + u')';
}

void PrintParser(TIBDatabase& db, TIBTransaction& tr) {
    const QString sql = Statement();
    Analyser analyser(tr);
    RawStatement prepared(db);
    const QByteArray bytes = sql.toUtf8();
    const QString join = JoinStatement();
    TIBSQL direct;
    direct.SetDatabase(&db);
    direct.SetTransaction(&tr);
    direct.SQL()->SetText(SelectCatalogueFieldsSql());
    direct.Prepare();
    std::vector<QString> sized;
    for (const int kb : {2, 20, 200})
        sized.push_back(SizedStatement(kb));

    const int descriptors = analyser.Analyse(join);
    std::printf("join analysis: %d descriptors, %d catalogue reads; direct: %d rows\n", descriptors,
                analyser.CatalogueReads(), DirectCatalogue(direct));
    for (int i = 0; i < 10; ++i) { // warm-up
        analyser.Parse(sql);
        prepared.Prepare(tr, bytes);
        analyser.Analyse(join);
        DirectCatalogue(direct);
    }
    std::vector<double> parse, prepare, parseRatio, analysis, directTimes, analysisRatio;
    std::vector<std::vector<double>> perKb(sized.size());
    std::vector<double> flatness;
    for (int r = 0; r < kRounds; ++r) {
        parse.push_back(Time(100, [&] { analyser.Parse(sql); }));
        prepare.push_back(Time(50, [&] { prepared.Prepare(tr, bytes); }));
        parseRatio.push_back(parse.back() / prepare.back());
        analysis.push_back(Time(20, [&] { analyser.Analyse(join); }));
        directTimes.push_back(Time(20, [&] { DirectCatalogue(direct); }));
        analysisRatio.push_back(analysis.back() / directTimes.back());
        for (size_t i = 0; i < sized.size(); ++i)
            perKb[i].push_back(Time(i == 2 ? 2 : 20, [&] { analyser.Parse(sized[i]); }) * 1024.0 /
                               double(sized[i].size()));
        flatness.push_back(perKb[2].back() / perKb[0].back());
    }
    Print("parse, 2 KB statement (us)", parse);
    Print("server prepare, same text (us)", prepare);
    Print("parse / prepare", parseRatio, bench::AtMost(0.15));
    Print("analysis, 6-table join (us)", analysis);
    Print("catalogue SQL per table (us)", directTimes);
    Print("analysis / direct", analysisRatio, bench::AtMost(2));
    Print("parse per KB, 2 KB (us)", perKb[0]);
    Print("parse per KB, 20 KB (us)", perKb[1]);
    Print("parse per KB, 200 KB (us)", perKb[2]);
    Print("parse per KB 200 KB / 2 KB", flatness, bench::AtMost(1.5));
}

int Run() {
    PrintLexer();
    TestDatabase testDb({QStringLiteral("sqlparser_bench.sql")});
    TIBDatabase db;
    db.LoginPrompt = false;
    db.SetDatabaseName(testDb.Path());
    db.Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("UTF8")));
    db.Open();
    TIBTransaction tr;
    tr.SetDefaultDatabase(&db);
    tr.StartTransaction();
    PrintParser(db, tr);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        return Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
