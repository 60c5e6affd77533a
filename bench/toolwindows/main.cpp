// The tool windows' cost over the bare work. The SQL console's SELECT over 1 000 and
// 100 000 rows up to its grid window shown, against a bare window with a grid over the same
// statement, shown (the least the console must do), and, to follow the window's own cost,
// against opening the statement and fetching the rows a grid shows; the dictionary editor's script
// over 500 tables of 40 fields against two plain queries and the same formatting; saving 500
// changed field rows in the editor against the same update and refresh statements prepared once.
// Contenders run in rotating rounds after a warm-up (processor time); each ratio is the median of
// the per-round ratios with its spread.

#include "base/variants.h"
#include "bench/common/headless.h"
#include "bench/common/rounds.h"
#include "controls/vexbuttons/TVexBitBtn.h"
#include "data/vexdbutils/proccalls.h"
#include "data/vexibdataset.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/IBSQLDA.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TScreen.h"
#include "platform/grids/TRxDBGrid.h"
#include "shell/unitdm.h"
#include "shell/unitformconsultasql.h"
#include "shell/unitformdicinterno.h"
#include "shell/unitformdicinterno/script.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/testmodules.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <string>

namespace {

const int kRounds = bench::Rounds(5);
const int kGridRows = 30; // about what the grid window shows

struct World {
    TestDatabase database{
        {QStringLiteral("framework.sql"), QStringLiteral("toolwindows_bench.sql")}};
    std::unique_ptr<TDM> modulo = ConnectedCompanyModule(database);
    ModuleVexDB vexDB{*modulo};
    TestApplicationModule principal{{}};

    World() {
        RegisterShellForms();
        // Recorded as the program's company module records its connection: the dictionary
        // loads are kept for a connection whose application is known.
        ExecuteProcedure(modulo->IBTrProdRW, QStringLiteral("Z_SET_CONEXION"),
                         QVariantList{QStringLiteral("KUZ"), Null(), 0, QStringLiteral("pc"),
                                      QStringLiteral("bench"), Null()},
                         true);
    }

    template <class T> T* Open() {
        auto* form = new T(nullptr);
        form->DataModule = modulo.get();
        form->DMPrincipal = &principal;
        FinishFormCreation(form);
        form->ListaAlAbrir = false;
        form->show();
        form->TimSincTimer(0);
        return form;
    }
};

void Settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

TForm* NewestGrid() {
    TForm* grid = nullptr;
    for (TForm* form : Screen()->Forms())
        if (QLatin1String(form->metaObject()->className()) == QLatin1String("TFormCabLinDet"))
            grid = form;
    return grid;
}

// The console's text up to its grid window shown.
void ConsoleSelect(TFormConsultaSQL* consola, const QString& sql) {
    consola->MemoSql->setPlainText(sql);
    consola->BtnAceptarClick(consola->BtnAceptar);
    Settle();
}

void BareSelect(TIBTransaction* tr, const QString& sql) {
    TIBQuery query;
    query.SetDatabase(tr->DefaultDatabase());
    query.SetTransaction(tr);
    query.SQL()->SetText(sql);
    query.Open();
    for (int i = 0; i < kGridRows && !query.Eof(); ++i)
        query.Next();
}

// A window holding only a grid over the statement, shown at the console's window's size.
class BareGridWindow {
public:
    BareGridWindow(TIBTransaction* tr, const QSize& size) : size_(size) {
        query_.SetDatabase(tr->DefaultDatabase());
        query_.SetTransaction(tr);
        source_.SetDataSet(&query_);
    }
    ~BareGridWindow() { Close(); }

    void Show(const QString& sql) {
        window_ = std::make_unique<QWidget>();
        auto* grid = new TRxDBGrid(window_.get());
        (new QVBoxLayout(window_.get()))->addWidget(grid);
        query_.SQL()->SetText(sql);
        query_.Open();
        grid->SetDataSource(&source_);
        window_->resize(size_);
        window_->show();
        Settle();
    }

    void Close() {
        window_.reset();
        query_.Close();
    }

private:
    TIBQuery query_;
    TDataSource source_;
    QSize size_;
    std::unique_ptr<QWidget> window_; // freed before the query and the source
};

// The script made by two plain queries, the fields' prepared once, and the same formatting.
QString BareScript(TIBTransaction* tr, const QString& tablas, const QString& campos) {
    TIBQuery cab;
    TIBQuery lin;
    for (TIBQuery* query : {&cab, &lin}) {
        query->SetDatabase(tr->DefaultDatabase());
        query->SetTransaction(tr);
    }
    cab.SQL()->SetText(tablas);
    lin.SQL()->SetText(campos);
    lin.Prepare();
    QString script;
    for (cab.Open(); !cab.Eof(); cab.Next()) {
        ScriptTabla(&cab, script);
        lin.Close();
        lin.ParamByName(QStringLiteral("NOMBRE"))
            ->SetValue(cab.FieldByName(QStringLiteral("NOMBRE"))->AsString());
        for (lin.Open(); !lin.Eof(); lin.Next())
            ScriptCampo(&lin, script);
    }
    ScriptFin(script);
    return script;
}

// Every parameter of the statement from the row: OLD_X takes X.
void Bind(TIBSQL& statement, TDataSet* row) {
    TIBSQLDA* params = statement.Params();
    for (int i = 0; i < params->Count(); ++i) {
        TIBSQLVAR* param = params->Vars(i);
        QString name = param->Name();
        if (name.startsWith(QLatin1String("OLD_")))
            name = name.mid(4);
        param->SetAsVariant(row->FieldByName(name)->AsVariant());
    }
}

} // namespace

int main(int argc, char** argv) {
    bench::HeadlessEmbedded();
    QApplication app(argc, argv);
    bench::KeepFreedMemory();
    World world;

    // The console.
    TFormConsultaSQL* consola = world.Open<TFormConsultaSQL>();
    const struct {
        const char* label;
        QString sql;
    } selects[] = {{"1 000", QStringLiteral("select * from BT_FILA where ID <= 1000")},
                   {"100 000", QStringLiteral("select * from BT_FILA")}};
    ConsoleSelect(consola, selects[0].sql);
    BareGridWindow bareWindow(consola->IBT, NewestGrid()->size());
    delete NewestGrid();
    // Per size: the console, the bare window, the fetch alone.
    std::vector<bench::Contender> console;
    for (const auto& s : selects) {
        const QString sql = s.sql;
        console.push_back({std::string("console ") + s.label,
                           [consola, sql] { ConsoleSelect(consola, sql); },
                           [] { delete NewestGrid(); }});
        console.push_back({std::string("bare window ") + s.label,
                           [&bareWindow, sql] { bareWindow.Show(sql); },
                           [&bareWindow] { bareWindow.Close(); }});
        console.push_back(
            {std::string("fetch ") + s.label, [consola, sql] { BareSelect(consola->IBT, sql); }});
    }
    const auto consoleTimes = bench::RunRounds(console, kRounds, 1, bench::CpuMs);

    // The dictionary editor.
    TFormDicInterno* dic = world.Open<TFormDicInterno>();
    const QString tablas = dic->Cab->SelectSQL()->Text();
    const QString campos = dic->Lin->SelectSQL()->Text();
    const std::vector<bench::Contender> script = {
        {"editor script", [dic] { dic->GenerarScript(); }},
        {"bare script", [dic, tablas, campos] { BareScript(dic->IBT, tablas, campos); }},
    };
    const auto scriptTimes = bench::RunRounds(script, kRounds, 1, bench::CpuMs);

    dic->Cab->Locate(QStringLiteral("NOMBRE"), QStringLiteral("BT_ANCHA"));
    dic->TimSincTimer(0);
    TIBSQL update;
    TIBSQL refresh;
    for (TIBSQL* statement : {&update, &refresh}) {
        statement->SetDatabase(dic->IBT->DefaultDatabase());
        statement->SetTransaction(dic->IBT);
    }
    update.SQL()->SetText(dic->Lin->ModifySQL()->Text());
    refresh.SQL()->SetText(dic->Lin->RefreshSQL()->Text());
    int round = 0;
    const std::vector<bench::Contender> saving = {
        {"editor saves",
         [dic, &round] {
             ++round;
             for (dic->Lin->First(); !dic->Lin->Eof(); dic->Lin->Next()) {
                 dic->Lin->Edit();
                 dic->Lin->FieldByName(QStringLiteral("ETIQUETA"))
                     ->SetAsString(QStringLiteral("Editor %1").arg(round));
                 dic->Lin->Post();
             }
         }},
        {"bare saves",
         [dic, &update, &refresh, &round] {
             ++round;
             for (dic->Lin->First(); !dic->Lin->Eof(); dic->Lin->Next()) {
                 Bind(update, dic->Lin);
                 update.Params()
                     ->ByName(QStringLiteral("ETIQUETA"))
                     ->SetAsString(QStringLiteral("Bare %1").arg(round));
                 update.ExecQuery();
                 Bind(refresh, dic->Lin);
                 refresh.ExecQuery();
                 refresh.Close();
             }
         }},
    };
    const auto saveTimes = bench::RunRounds(saving, kRounds, 1, bench::CpuMs);
    dic->IBT->Rollback();

    std::printf("BT_FILA: 1 000 and 100 000 rows; 500 tables of 40 fields; 500 fields saved\n");
    for (std::size_t i = 0; i < console.size(); i += 3) {
        const std::string label = console[i].name.substr(8);
        std::printf("%-44s console %8.2f ms, bare window %8.2f ms, fetch %8.2f ms\n",
                    ("select, " + label + " rows").c_str(), bench::SpreadOf(consoleTimes[i]).median,
                    bench::SpreadOf(consoleTimes[i + 1]).median,
                    bench::SpreadOf(consoleTimes[i + 2]).median);
        bench::Report("console select / bare window, " + label + " rows",
                      bench::RatioOf(consoleTimes[i], consoleTimes[i + 1]), bench::AtMost(6));
        bench::Report("console select / fetch alone, " + label + " rows",
                      bench::RatioOf(consoleTimes[i], consoleTimes[i + 2]));
    }
    bench::Report("console select, 100 000 / 1 000 rows",
                  bench::RatioOf(consoleTimes[3], consoleTimes[0]), bench::AtMost(1.5));
    std::printf("%-44s editor %8.2f ms, bare %8.2f ms\n", "script, 500 tables of 40 fields",
                bench::SpreadOf(scriptTimes[0]).median, bench::SpreadOf(scriptTimes[1]).median);
    bench::Report("script: editor / bare", bench::RatioOf(scriptTimes[0], scriptTimes[1]),
                  bench::AtMost(1.5));
    std::printf("%-44s editor %8.2f ms, bare %8.2f ms\n", "500 field rows saved",
                bench::SpreadOf(saveTimes[0]).median, bench::SpreadOf(saveTimes[1]).median);
    bench::Report("save: editor / bare", bench::RatioOf(saveTimes[0], saveTimes[1]),
                  bench::AtMost(1.5));
    delete dic;
    delete consola;
    return 0;
}
