// From a ready start-up object to the main window shown with its database menus (the main
// window, the application module and its one company module, each step of the company
// module's creation timed apart) against a bare QMainWindow, an attach through the client
// and the catalogue's two statements fetched in a plain loop, with the same menu entries
// built by hand. One embedded copy of the demo database whose catalogue is enlarged to
// 2 000 commands and 5 000 menu rows, 200 of them for the main window; offscreen, one run.
// Rounds rotate after a warm-up; prints the best of five rounds of each path and step, and
// the median of the per-round ratios with their spread.
//
// The bare connection records itself with Z_SET_CONEXION (rolled back), since both
// statements answer only for a recorded connection.

#include "base/codepages.h"
#include "bench/common/catalogue.h"
#include "bench/common/headless.h"
#include "bench/common/rounds.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TMenus.h"
#include "shell/unitdm.h"
#include "shell/unitdmprincipal.h"
#include "shell/unitformprincipal.h"
#include "shell/unitinitappbase.h"
#include "shell/unitvexformbase.h"
#include "shell/vexoption.h"
#include "tests/support/firebird_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kRounds = bench::Rounds(5);
const QString kMainWindowCode = QStringLiteral("[TFORMPRINCIPAL]");

// Added besides the demo's rows and the enlarged catalogue (commands up to 2000, 120 other
// windows): 189 rows of the main window, four sub-menus of Formularios with 46, 46, 46 and
// 47 commands, every tenth with a short-cut.
const char* kMainWindowFill = R"(
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE G INTEGER = 1;
DECLARE C INTEGER;
BEGIN
    WHILE (G <= 4) DO BEGIN
        INSERT INTO Z_FORM_COMPONENT (COD_APLICACION, COD_FORM, CODIGO, PERTENECE_A,
            COD_FORM_COMP_TIPO, ES_FIJO, ETIQUETA, ORDEN, VISIBLE)
        VALUES ('KUZ', '[TFORMPRINCIPAL]', 'GRUPO' || :G, 'FORMULARIOS', 'MENU_ITEM', 'N',
            'Grupo ' || :G, 10 + :G, 'S');
        C = 1;
        WHILE (C <= IIF(:G = 4, 47, 46)) DO BEGIN
            INSERT INTO Z_FORM_COMPONENT (COD_APLICACION, COD_FORM, CODIGO, PERTENECE_A,
                COD_FORM_COMP_TIPO, ES_FIJO, ETIQUETA, ORDEN, SHORTCUT, ID_COMANDO, VISIBLE)
            VALUES ('KUZ', '[TFORMPRINCIPAL]', 'G' || :G || '_' || :C, 'GRUPO' || :G,
                'MENU_ITEM', 'N', 'Entrada ' || :G || '.' || :C, :C,
                IIF(MOD(:C, 10) = 0,
                    'Ctrl+Alt+' || SUBSTRING('ABCDFGHIJKLMNOPQ' FROM (:G - 1) * 4 + :C / 10 FOR 1),
                    NULL),
                MOD(:G * 46 + :C, 1995) + 6, 'S');
            C = C + 1;
        END
        G = G + 1;
    END
END^
SET TERM ; ^
COMMIT;
)";

// Elapsed times between marks, per named step, in the order the steps first came.
class StepClock {
public:
    void Start() { last_ = std::chrono::steady_clock::now(); }
    void Mark(const std::string& step) {
        const auto now = std::chrono::steady_clock::now();
        if (times_.find(step) == times_.end())
            order_.push_back(step);
        times_[step].push_back(std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    }
    const std::vector<std::string>& Steps() const { return order_; }
    // The counted rounds of a step: the warm-up's first.
    std::vector<double> Counted(const std::string& step) const {
        const std::vector<double>& all = times_.at(step);
        return std::vector<double>(all.begin() + 1, all.end());
    }

private:
    std::chrono::steady_clock::time_point last_;
    std::vector<std::string> order_;
    std::map<std::string, std::vector<double>> times_;
};

int VisibleEntries(const TMenuItemList* menu) {
    int count = 0;
    for (TMenuItem* item : menu->ItemList())
        if (item->Visible())
            count += 1 + VisibleEntries(item);
    return count;
}

// The program's path: the main window through the creation routine, shown, then the
// application module with one company module, then the posted after-creation message.
class ProgramPath {
public:
    void Run() {
        clock.Start();
        window_ = CreateForm<TFormPrincipal>(nullptr);
        Application()->SetMainForm(window_);
        window_->show();
        clock.Mark("main window");
        module_ = CreateDataModule<TDMPrincipal>(
            nullptr, std::function<void(TDMPrincipal*)>([this](TDMPrincipal* m) { SetUp(m); }));
        clock.Mark("application module, after the company's");
        QCoreApplication::processEvents();
        clock.Mark("after-creation message, painted");
    }

    void Close() {
        entries = 2 + VisibleEntries(window_->Configuracion) + VisibleEntries(window_->Formularios);
        delete window_.data();
        Liberar(module_);
        module_ = nullptr;
    }

    StepClock clock;
    int entries = 0; // of the two menus the database fills, with the two

private:
    void SetUp(TDMPrincipal* module) {
        module->CodAplicacion = QStringLiteral("KUZ");
        module->EsperaAlLiberar = 0;
        module->ClaseDM = TDMClass{QStringLiteral("TDM"),
                                   [this](QObject* owner) { return CreateCompany(owner); }};
    }

    // The company module with each step of its creation marked.
    TDM* CreateCompany(QObject* owner) {
        clock.Mark("application module");
        const std::function<void(TDM*)> setUp = [this](TDM* dm) {
            dm->OnStepDone = [this](const char* step) {
                clock.Mark(std::string("company module: ") + step);
            };
        };
        return CreateDataModule<TDM>(owner, setUp);
    }

    QPointer<TFormPrincipal> window_;
    TDMPrincipal* module_ = nullptr;
};

void Check(const char* call, ISC_STATUS status) {
    if (status)
        IBDataBaseError(1252, call);
}

// A blob's whole content.
QByteArray ReadBlob(isc_db_handle* db, isc_tr_handle* tr, ISC_QUAD id) {
    const TIBClientAPI& api = IBClient();
    isc_blob_handle blob = 0;
    Check("isc_open_blob2", api.isc_open_blob2(StatusVector(), db, tr, &blob, &id, 0, nullptr));
    QByteArray content;
    char segment[8192];
    for (;;) {
        unsigned short length = 0;
        // A partial segment reports isc_segment; the end, isc_segstr_eof.
        if (api.isc_get_segment(StatusVector(), &blob, &length, sizeof segment, segment) != 0 &&
            StatusVector()[1] != isc_segment)
            break;
        content.append(segment, length);
    }
    api.isc_close_blob(StatusVector(), &blob);
    return content;
}

// A plain reader of one statement: prepare, describe, execute, fetch until the end,
// every column read as text.
class PlainStatement {
public:
    PlainStatement(isc_db_handle* db, isc_tr_handle* tr) : db_(db), tr_(tr) {}

    QList<QStringList> Fetch(const char* sql) {
        const TIBClientAPI& api = IBClient();
        isc_stmt_handle stmt = 0;
        Check("isc_dsql_alloc_statement2",
              api.isc_dsql_alloc_statement2(StatusVector(), db_, &stmt));
        Describe(stmt, sql);
        Check("isc_dsql_execute", api.isc_dsql_execute(StatusVector(), tr_, &stmt, 3, nullptr));
        QList<QStringList> rows;
        while (api.isc_dsql_fetch(StatusVector(), &stmt, 3, da()) == 0) {
            QStringList row;
            for (int i = 0; i < da()->sqld; ++i)
                row << Text(da()->sqlvar[i]);
            rows << row;
        }
        api.isc_dsql_free_statement(StatusVector(), &stmt, DSQL_drop);
        return rows;
    }

private:
    XSQLDA* da() { return reinterpret_cast<XSQLDA*>(area_.data()); }

    void Describe(isc_stmt_handle& stmt, const char* sql) {
        const TIBClientAPI& api = IBClient();
        area_.assign(XSQLDA_LENGTH(1), 0);
        da()->version = SQLDA_VERSION1;
        da()->sqln = 1;
        Check("isc_dsql_prepare",
              api.isc_dsql_prepare(StatusVector(), tr_, &stmt, 0, sql, 3, da()));
        const short columns = da()->sqld;
        if (columns > 1) {
            area_.assign(XSQLDA_LENGTH(columns), 0);
            da()->version = SQLDA_VERSION1;
            da()->sqln = columns;
            Check("isc_dsql_describe", api.isc_dsql_describe(StatusVector(), &stmt, 3, da()));
        }
        data_.assign(static_cast<size_t>(columns), {});
        nulls_.assign(static_cast<size_t>(columns), 0);
        for (int i = 0; i < columns; ++i) {
            XSQLVAR& v = da()->sqlvar[i];
            data_[size_t(i)].resize(static_cast<size_t>(v.sqllen) + 2);
            v.sqldata = data_[size_t(i)].data();
            v.sqlind = &nulls_[size_t(i)];
        }
    }

    template <class T> static T Value(const XSQLVAR& v) {
        T value;
        std::memcpy(&value, v.sqldata, sizeof value);
        return value;
    }

    QString Text(const XSQLVAR& v) {
        if ((v.sqltype & 1) && *v.sqlind < 0)
            return QString();
        switch (v.sqltype & ~1) {
        case SQL_VARYING:
            return DecodeText(v.sqldata + 2, Value<ISC_USHORT>(v), 1252);
        case SQL_TEXT:
            return DecodeText(v.sqldata, v.sqllen, 1252);
        case SQL_SHORT:
            return QString::number(Value<ISC_SHORT>(v));
        case SQL_LONG:
            return QString::number(Value<ISC_LONG>(v));
        case SQL_INT64:
            return QString::number(Value<ISC_INT64>(v));
        case SQL_BLOB:
            return DecodeText(ReadBlob(db_, tr_, Value<ISC_QUAD>(v)), 1252);
        default:
            return QString();
        }
    }

    isc_db_handle* db_;
    isc_tr_handle* tr_;
    std::vector<char> area_;
    std::vector<std::vector<char>> data_;
    std::vector<ISC_SHORT> nulls_;
};

// Columns of Z_GET_MENUS.
enum MenuColumn {
    mcForm = 0,
    mcCode = 2,
    mcParent = 4,
    mcCaption = 7,
    mcShortCut = 8,
    mcVisible = 11
};

// The visible entries of one window's rows under their parents, by hand.
class HandMenus {
public:
    HandMenus(const QList<QStringList>& rows, const QString& form) : rows_(rows) {
        for (int r = 0; r < rows.size(); ++r)
            if (rows[r][mcForm] == form && rows[r][mcVisible] == QLatin1String("S"))
                children_[rows[r][mcParent].toUpper()].append(r);
    }

    int Build(QMenuBar* bar) {
        for (int r : children_.value(QStringLiteral("MAINMENU")))
            if (children_.contains(rows_[r][mcCode].toUpper()))
                AddUnder(bar->addMenu(rows_[r][mcCaption]), r);
            else
                Item(bar->addAction(rows_[r][mcCaption]), r);
        return built_;
    }

private:
    void AddUnder(QMenu* menu, int parent) {
        ++built_;
        for (int r : children_.value(rows_[parent][mcCode].toUpper()))
            if (children_.contains(rows_[r][mcCode].toUpper()))
                AddUnder(menu->addMenu(rows_[r][mcCaption]), r);
            else
                Item(menu->addAction(rows_[r][mcCaption]), r);
    }

    void Item(QAction* action, int r) {
        ++built_;
        if (!rows_[r][mcShortCut].isEmpty())
            action->setShortcut(QKeySequence(rows_[r][mcShortCut]));
        QObject::connect(action, &QAction::triggered, action, [] {});
    }

    const QList<QStringList>& rows_;
    QHash<QString, QList<int>> children_;
    int built_ = 0;
};

// The bare path: a QMainWindow shown, an attach and a transaction through the client, the
// connection recorded, the two statements read, the main window's entries built by hand.
class BarePath {
public:
    explicit BarePath(const QString& path) : path_(QFile::encodeName(path)) {}

    void Run() {
        clock.Start();
        window_ = std::make_unique<QMainWindow>();
        window_->setWindowTitle(QStringLiteral("VexorKuz"));
        window_->show();
        clock.Mark("window");
        Attach();
        clock.Mark("attach, transaction, connection recorded");
        PlainStatement statement(&db_, &tr_);
        commands = statement.Fetch(bench::kComandosSQL).size();
        clock.Mark("commands statement");
        const QList<QStringList> menus = statement.Fetch(bench::kMenusSQL);
        menuRows = menus.size();
        clock.Mark("menus statement");
        entries = HandMenus(menus, kMainWindowCode).Build(window_->menuBar());
        clock.Mark("entries by hand");
        QCoreApplication::processEvents();
        clock.Mark("painted");
    }

    void Close() {
        const TIBClientAPI& api = IBClient();
        if (tr_)
            api.isc_rollback_transaction(StatusVector(), &tr_);
        if (db_)
            api.isc_detach_database(StatusVector(), &db_);
        tr_ = 0;
        db_ = 0;
        window_.reset();
    }

    StepClock clock;
    qsizetype commands = 0;
    qsizetype menuRows = 0;
    int entries = 0;

private:
    void Attach() {
        const TIBClientAPI& api = IBClient();
        QByteArray dpb(1, char(isc_dpb_version1));
        for (const auto& [tag, value] :
             {std::pair{char(isc_dpb_user_name), QByteArray(TestDatabase::kUser)},
              std::pair{char(isc_dpb_password), QByteArray(TestDatabase::kPassword)},
              std::pair{char(isc_dpb_lc_ctype), QByteArray("WIN1252")}}) {
            dpb += tag;
            dpb += char(value.size());
            dpb += value;
        }
        Check("isc_attach_database",
              api.isc_attach_database(StatusVector(), short(path_.size()), path_.constData(), &db_,
                                      short(dpb.size()), dpb.constData()));
        // Database handle, TPB length, TPB: the block isc_start_multiple reads.
        struct {
            isc_db_handle* db;
            ISC_LONG length;
            const char* tpb;
        } block{&db_, 0, nullptr};
        Check("isc_start_multiple", api.isc_start_multiple(StatusVector(), &tr_, 1, &block));
        const char* record = "execute procedure Z_SET_CONEXION 'KUZ', null, 0, 'pc', 'bench', null";
        Check("isc_dsql_execute_immediate",
              api.isc_dsql_execute_immediate(StatusVector(), &db_, &tr_, 0, record, 3, nullptr));
    }

    QByteArray path_;
    isc_db_handle db_ = 0;
    isc_tr_handle tr_ = 0;
    std::unique_ptr<QMainWindow> window_;
};

// The program's base options file and start-up environment in a folder: the installation
// DEMO on the database, its user and password, so that the start-up opens it.
StartEnvironment Installation(const QString& folder, const QString& database) {
    QDir().mkpath(folder + QStringLiteral("/prog"));
    QFile base(folder + QStringLiteral("/prog/vexorkuz.xml"));
    if (!base.open(QIODevice::WriteOnly))
        std::printf("cannot write %s\n", qPrintable(base.fileName()));
    base.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n"
               "  <INSTALACION Instalaciones=\"DEMO|" +
               database.toUtf8() +
               "|Demo\"/>\n  <BASE_DE_DATOS Usuario=\"SYSDBA\" Contrasena=\"masterkey\"/>\n"
               "</CONFIG>\n");
    base.close();
    StartEnvironment env;
    env.ProgramFile = folder + QStringLiteral("/prog/vexorkuz");
    env.Arguments = QStringList{base.fileName(), QStringLiteral("-c"), QStringLiteral("DEMO")};
    env.CommandLine = env.Arguments.join(QLatin1Char(' '));
    env.UserConfigRoot = folder + QStringLiteral("/home/.config");
    env.SystemConfigRoot = folder + QStringLiteral("/etc/xdg");
    env.ProfileFolder = folder + QStringLiteral("/home");
    env.CurrentFolder = folder;
    return env;
}

void PrintSteps(const StepClock& clock) {
    for (const std::string& step : clock.Steps()) {
        const bench::Spread s = bench::SpreadOf(clock.Counted(step));
        std::printf("    %-52s %8.2f %8.2f ms\n", step.c_str(), s.min, s.median);
    }
}

void PrintPath(const char* what, const std::vector<double>& times) {
    const bench::Spread s = bench::SpreadOf(times);
    std::printf("  %-54s %8.2f %8.2f ms\n", what, s.min, s.median);
}

} // namespace

int main(int argc, char** argv) {
    bench::HeadlessEmbedded();
    TVexApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VexorKuz"));
    EmbeddedFirebird::Instance();
    const TestDatabase db({QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
                           QStringLiteral("demo.sql")});
    db.Isql(bench::CatalogueFill(1, 2000, 120));
    db.Isql(QString::fromUtf8(kMainWindowFill));
    RegisterShellForms();
    const QTemporaryDir dir;
    const StartEnvironment env = Installation(dir.path(), db.Path());
    const std::unique_ptr<TInitAppBase> inicio(TInitAppBase::Crear<TInitAppBase>(
        QStringLiteral("VexorKuz"), QStringLiteral(".vkx"), &TVexAppOpt::staticMetaObject,
        &TVexAppOpt::staticMetaObject, false, false, env));
    InitApp = inicio.get();
    if (!InitApp->DBConnected())
        std::printf("start-up without database\n");

    ProgramPath program;
    BarePath bare(db.Path());
    const auto times =
        bench::RunRounds({{"program", [&] { program.Run(); }, [&] { program.Close(); }},
                          {"bare", [&] { bare.Run(); }, [&] { bare.Close(); }}},
                         kRounds);
    InitApp = nullptr;

    std::printf("Main window with its database menus: %lld commands, %lld menu rows; %d "
                "entries shown from the database, %d by hand; best and median of %d rounds\n",
                static_cast<long long>(bare.commands), static_cast<long long>(bare.menuRows),
                program.entries, bare.entries, kRounds);
    PrintPath("program: start-up object to the main window shown", times[0]);
    PrintSteps(program.clock);
    PrintPath("bare: QMainWindow, client attach, plain fetch", times[1]);
    PrintSteps(bare.clock);
    const double best = bench::SpreadOf(times[0]).min / bench::SpreadOf(times[1]).min;
    bench::Report("  ratio program / bare, best of each", bench::Single(best), bench::AtMost(2));
    bench::Report("  ratio program / bare, per round", bench::RatioOf(times[0], times[1]));
    return 0;
}
