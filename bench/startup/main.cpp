// The start-up to an opened database against a bare attach and detach through the client,
// on one embedded database, in one run: Crear with a base file and an installation's file
// holding 200 window-state elements (trace at the default level into a temporary folder,
// lock-service port closed), then the entry's read-only open through CreateDBComponents.
// Also the options load and save alone, and the start-up with the trace at level none.
// Rounds rotate after a warm-up; prints medians and the per-round ratios with their spread.

#include "bench/common/rounds.h"
#include "data/vexdbutils/connection.h"
#include "data/vexdbutils/lockservice.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"
#include "shell/unitinitappbase.h"
#include "shell/vexoption.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/lockservice_at.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <utility>

namespace {

const int kRounds = bench::Rounds(15);
constexpr int kWindows = 200;

void WriteFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::printf("cannot write %s\n", qPrintable(path));
    file.write(content);
}

QByteArray Config(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n" + body + "</CONFIG>\n";
}

// A configuration root whose installation BENCH is the database: a base file and an
// installation's file as a long-used installation has them.
struct Installation {
    QString root;
    QString baseFile;
    QString installationFile;

    Installation(const QString& folder, const QString& database, const QByteArray& level) {
        root = folder;
        baseFile = folder + QStringLiteral("/base/vexorkuz.xml");
        // The start-up looks in the folder named after the program file.
        installationFile = folder + QStringLiteral("/config/") +
                           QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                           QStringLiteral("/BENCH/vexorkuz.xml");
        const QByteArray db = database.toUtf8();
        WriteFile(baseFile, Config("  <INSTALACION Instalaciones=\"BENCH|" + db +
                                   "|Bench\"/>\n  <BASE_DE_DATOS Usuario=\"SYSDBA\" "
                                   "Contrasena=\"masterkey\"/>\n"));
        QByteArray windows;
        for (int i = 0; i < kWindows; ++i)
            windows += "  <Form" + QByteArray::number(i) + " Top=\"" + QByteArray::number(i) +
                       "\" Left=\"20\" Width=\"800\" Height=\"600\" WasMaximized=\"False\"/>\n";
        WriteFile(installationFile,
                  Config("  <BASE_DE_DATOS ClaveInstalacion=\"BENCH\" Conexion=\"" + db +
                         "\" Usuario=\"SYSDBA\" Contrasena=\"masterkey\"/>\n" + level + windows));
    }

    StartEnvironment Env() const {
        StartEnvironment env;
        env.ProgramFile = QCoreApplication::applicationFilePath();
        env.Arguments = {baseFile, QStringLiteral("-c"), QStringLiteral("BENCH")};
        env.UserConfigRoot = root + QStringLiteral("/config");
        env.SystemConfigRoot = root + QStringLiteral("/xdg");
        env.ProfileFolder = root;
        env.CurrentFolder = root;
        return env;
    }
};

// The program's start: the start-up object, then the database opened once and freed. A
// program starts with no trace configured; the round before must not leave its own.
void StartUp(const Installation& installation) {
    ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
    std::unique_ptr<TInitAppBase> app(TInitAppBase::Crear<TInitAppBase>(
        QStringLiteral("VexorKuz"), QStringLiteral(".vkx"), &TVexAppOpt::staticMetaObject,
        &TVexAppOpt::staticMetaObject, false, false, installation.Env()));
    if (!app->DBConnected())
        std::printf("start-up without database\n");
    const TVexAppOptBaseDeDatos& bd = *app->PrgOpt()->BaseDeDatos;
    DBComponentsScope db;
    CreateDBComponents(bd.Conexion, bd.Usuario, bd.Grupo, bd.Contrasena, db.Database,
                       db.Transaction, db.Query, false, false, false);
}

// The baseline: attach and detach with the client's own calls.
void BareAttach(const QByteArray& path) {
    const TIBClientAPI& api = IBClient();
    QByteArray dpb;
    dpb += char(isc_dpb_version1);
    for (const auto& [tag, value] : {std::pair{char(isc_dpb_user_name), QByteArray("SYSDBA")},
                                     std::pair{char(isc_dpb_password), QByteArray("masterkey")},
                                     std::pair{char(isc_dpb_lc_ctype), QByteArray("WIN1252")}}) {
        dpb += tag;
        dpb += char(value.size());
        dpb += value;
    }
    isc_db_handle handle = 0;
    if (api.isc_attach_database(StatusVector(), short(path.size()), path.constData(), &handle,
                                short(dpb.size()), dpb.constData()) != 0)
        std::printf("bare attach failed\n");
    api.isc_detach_database(StatusVector(), &handle);
}

TVexOption* NewOptions() {
    return TVexOption::CreateRaiz(&TVexAppOpt::staticMetaObject, QStringLiteral("CONFIG"),
                                  QStringLiteral("VexorKuz"), &TVexAppOpt::staticMetaObject,
                                  QStringLiteral(".vkx"));
}

void Print(const char* what, const std::vector<double>& times) {
    const bench::Spread s = bench::SpreadOf(times);
    std::printf("%-44s %8.2f ms  (%.2f..%.2f)\n", what, s.median, s.min, s.max);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const TestDatabase testDb;
    CheckIBLoaded();
    QTemporaryDir dir;
    LockServiceSettings().Port = ClosedPort();
    const Installation traced(dir.filePath(QStringLiteral("traced")), testDb.Path(), "");
    const Installation quiet(dir.filePath(QStringLiteral("quiet")), testDb.Path(),
                             "  <DEBUG NivelDebug=\"none\"/>\n");
    const QString saved = dir.filePath(QStringLiteral("saved.xml"));
    std::unique_ptr<TVexOption> loaded(NewOptions());
    loaded->LoadFromFile(traced.installationFile);

    const std::vector<bench::Contender> contenders = {
        {"bare attach", [&] { BareAttach(QFile::encodeName(testDb.Path())); }},
        {"start-up", [&] { StartUp(traced); }},
        {"start-up, trace none", [&] { StartUp(quiet); }},
        {"options load",
         [&] {
             std::unique_ptr<TVexOption> options(NewOptions());
             options->LoadFromFile(traced.installationFile);
         }},
        {"options save", [&] { loaded->SaveToFile(saved); }},
    };
    const auto times = bench::RunRounds(contenders, kRounds, 2);
    ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
    std::printf("start-up with %d window-state elements, %d rounds\n", kWindows, kRounds);
    for (std::size_t c = 0; c < contenders.size(); ++c)
        Print(contenders[c].name.c_str(), times[c]);
    bench::Report("start-up / bare attach", bench::RatioOf(times[1], times[0]), bench::AtMost(1.5));
    bench::Report("start-up, trace none / bare attach", bench::RatioOf(times[2], times[0]));
    return 0;
}
