/*
 * Finds out which Firebird client library is loaded, whether it can open a database in this
 * process, and what type and version the server reports. GetServerTypeVersion asks
 * IsEmbeddedClient for the protocol, attaches to the services manager and fills its result in two
 * steps, the version first and then, for SYSDBA, the base location. The client facts sit in one
 * process-wide record, which ReadIBClientInfo fills once and ResetIBClientInfo empties.
 */
#include "data/vexdbutils/serverprobes.h"

#include "base/asciicase.h"
#include "base/exception.h"
#include "base/trace.h"
#include "base/vexutilsbase/files.h"
#include "base/vexutilsbase/system.h"
#include "data/vexdbutils/connection.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBServices.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

TIBClientInfo& KeptClientInfo() {
    static TIBClientInfo info;
    return info;
}

// The Firebird root the loaded client works with: FIREBIRD when set, else the root a
// distribution keeps beside the library (<libdir>/firebird/3.0) or the root the library
// lies in (<root>/lib).
QStringList ClientRootCandidates(const QString& libraryName) {
    // A set FIREBIRD is the only candidate; an empty one counts as unset.
    if (const QString env = qEnvironmentVariable("FIREBIRD"); !env.isEmpty())
        return {env};
    if (libraryName.isEmpty())
        return {};
    // For /opt/firebird/lib/libfbclient.so this gives /opt/firebird/lib/firebird/3.0 and
    // /opt/firebird/lib/.., the second being the root /opt/firebird.
    const QDir folder = QFileInfo(libraryName).dir();
    return {folder.filePath(QStringLiteral("firebird/3.0")), folder.filePath(QStringLiteral(".."))};
}

// Leaves the target untouched on failure, so a field of TServerVersionParts keeps its 0.
bool ToInt(const QString& text, int* value) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok)
        *value = n;
    return ok;
}

void TraceVersion(const TServerTypeVersion& info) {
    if (info.ServerType == stInterBase)
        Trace(tlInfo, "Interbase server");
    else if (info.ServerType == stFirebird)
        Trace(tlInfo, "Firebird server");
    else
        Trace(tlWarning, "Unknown database server type");
    Trace(
        tlInfo,
        QStringLiteral("  Version: %1 (%2.%3)").arg(info.Version).arg(info.Major).arg(info.Minor));
    Trace(tlInfo, QStringLiteral("  System: ") + info.SystemName);
}

void ReadVersion(TIBServerProperties& server, TServerTypeVersion& info) {
    server.FetchVersionInfo();
    const TVersionInfo& version = server.VersionInfo();
    info.ServerType = ServerTypeFromImplementation(version.ImplementationText);
    // Only the first word is kept, which ParseServerVersion then splits.
    info.Version = version.VersionText.section(QLatin1Char(' '), 0, 0);
    const TServerVersionParts parts = ParseServerVersion(info.Version);
    info.SystemName = parts.SystemName;
    info.Major = parts.Major;
    info.Minor = parts.Minor;
    TraceVersion(info);
}

void ReadBaseLocation(TIBServerProperties& server, TServerTypeVersion& info) {
    // Caught here so that a server that refuses its configuration does not undo the version
    // already read.
    try {
        server.FetchServerConfig();
        info.BaseLocation = server.ConfigParams().InstallFolder;
        info.SecurityDatabase = server.ConfigParams().SecurityDatabase;
        Trace(tlInfo, QStringLiteral("  Base location: ") + info.BaseLocation);
    } catch (const Exception& e) {
        Trace(tlError, QStringLiteral("Cannot read server base location: ") + e.Message());
    }
}

} // namespace

void ReadIBClientInfo() {
    TIBClientInfo& info = KeptClientInfo();
    // Size doubles as the mark that the facts were read; the return for a missing file below
    // leaves it 0 as well.
    if (info.Size != 0 || !TryIBLoad())
        return;
    // The address of a function inside the library leads to the file it was loaded from.
    const QString name =
        GetModuleFileNameStr(reinterpret_cast<const void*>(IBClient().isc_attach_database));
    const QFileInfo file(name);
    if (!file.exists())
        return;
    info.LibraryName = file.canonicalFilePath();
    info.Version = GetFileVers(info.LibraryName);
    info.Size = QFileInfo(info.LibraryName).size();
    Trace(tlInfo, QStringLiteral("ReadIBClientInfo libraryname: %1 ver. %2, Size: %3")
                      .arg(info.LibraryName, info.Version)
                      .arg(info.Size));
}

const TIBClientInfo& IBClientInfo() {
    return KeptClientInfo();
}

void ResetIBClientInfo() {
    KeptClientInfo() = TIBClientInfo();
}

bool IsEmbeddedClient() {
    ReadIBClientInfo();
    // Anything but 1 or 0, unset included, falls through to the search for the engine file.
    const QByteArray setting = qgetenv("VEXOR_FB_EMBEDDED").trimmed();
    if (setting == "1" || setting == "0")
        return setting == "1";
    // Without a loaded library the name is empty, and only FIREBIRD can still supply a root.
    for (const QString& root : ClientRootCandidates(IBClientInfo().LibraryName))
        if (QFileInfo(root + QStringLiteral("/plugins/libEngine12.so")).isFile())
            return true;
    return false;
}

int ServerTypeFromImplementation(const QString& implementation) {
    const QString upper = UpperCaseAscii(implementation);
    if (upper.contains(QLatin1String("INTERBASE")))
        return stInterBase;
    if (upper.contains(QLatin1String("FIREBIRD")))
        return stFirebird;
    return stUnknown;
}

TServerVersionParts ParseServerVersion(const QString& version) {
    TServerVersionParts parts;
    const qsizetype dash = version.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return parts;
    const QString platform = version.left(dash);
    if (platform == QLatin1String("LI"))
        parts.SystemName = QStringLiteral("Linux");
    else if (platform == QLatin1String("WI"))
        parts.SystemName = QStringLiteral("Windows");
    else
        parts.SystemName = platform;
    // "LI-V3.0.11.33637" has its dash at 2, so the text from 4 on is "3.0.11.33637": the dash and
    // the letter after it are skipped, Major becomes 3 and Minor 0.
    const QStringList numbers = version.mid(dash + 2).split(QLatin1Char('.'));
    if (ToInt(numbers.value(0), &parts.Major) && numbers.size() > 1)
        ToInt(numbers.value(1), &parts.Minor);
    return parts;
}

bool GetServerTypeVersion(const QString& DBName, const QString& User, const QString& Password,
                          TServerTypeVersion& info) {
    // Cleared first, so a failed call does not show the values of an earlier one.
    info = TServerTypeVersion();
    Trace(tlTrace, "Read type and version of database server...");
    bool result = false;
    try {
        // Destroying the component detaches it.
        auto server = std::make_unique<TIBServerProperties>();
        QString host, service, folder, fileName, path;
        // The local protocol needs both a successful split and an embedded client; otherwise host
        // and service from the split make up the TCP address.
        if (SplitDatabaseName(DBName, host, service, folder, fileName, path) &&
            IsEmbeddedClient()) {
            server->SetProtocol(TProtocol::Local);
        } else {
            server->SetProtocol(TProtocol::TCP);
            server->SetServerName(host + QLatin1Char('/') + service);
        }
        server->LoginPrompt = false;
        // The login has to be in place before SetActive, which attaches with it.
        server->Params()->Clear();
        server->Params()->Add(QStringLiteral("user_name=") + User);
        server->Params()->Add(QStringLiteral("password=") + Password);
        server->SetActive(true);
        try {
            ReadVersion(*server, info);
            // Set between the two reads, since the base location is an extra that does not decide
            // the result.
            result = true;
            if (User == QLatin1String("SYSDBA"))
                ReadBaseLocation(*server, info);
        } catch (const Exception& e) {
            Trace(tlError, QStringLiteral("Cannot read server information: ") + e.Message());
        }
    } catch (const Exception& e) {
        Trace(tlError, QStringLiteral("Could not read server information: ") + e.Message());
    }
    return result;
}
