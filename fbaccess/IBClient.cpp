/*
 * Finds the Firebird client library, opens it with dlopen and fills a table of function pointers
 * through which the client is called. A load runs from TryLoad to LoadClientLibrary, which takes a
 * handle from FindFirebirdClient and passes dlsym lookups to BindClientEntryPoints. Handle, file
 * name and table belong together, and Free resets all three. IBClient() loads nothing itself, so
 * without an override a load must have succeeded first, or the table holds null pointers. A live
 * TIBClientOverride takes precedence over the loaded table.
 */
#include "fbaccess/IBClient.h"

#include "base/exception.h"
#include "base/trace.h"
#include "fbaccess/IB.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <dlfcn.h>

namespace {

const char* const kClientFileNames[] = {"libfbclient.so.2", "libfbclient.so"};

[[noreturn]] void RaiseUnableToLoad() {
    throw Exception(QStringLiteral("Unable to load Firebird Client Library"));
}

// A name usable as a template argument, so each substitute knows what it stands for.
template <std::size_t N> struct EntryName {
    // N counts the closing zero, so text is a complete C string: "isc_free" gives N = 9.
    char text[N];
    constexpr EntryName(const char (&s)[N]) { std::copy_n(s, N, text); }
};

template <EntryName Name, class Fn> struct MissingEntryPoint;
template <EntryName Name, class R, class... A> struct MissingEntryPoint<Name, R (*)(A...)> {
    // Has the parameters and result of the real entry point, so its address fits the table without
    // a cast. It raises instead of returning, so no R is produced.
    static R Call(A...) { IBError(ibeIB60feature, {QString::fromLatin1(Name.text)}); }
};

QString ExistingClientIn(const QString& folder) {
    for (const char* name : kClientFileNames) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(name));
        // isFile() follows symbolic links, so the usual versioned links count; a dangling link or
        // a folder is passed over.
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

bool IsFirebirdRoot(const QString& folder) {
    const QDir dir(folder);
    return QFileInfo(dir.filePath(QStringLiteral("firebird.msg"))).isFile() &&
           QFileInfo(dir.filePath(QStringLiteral("plugins"))).isDir() &&
           QFileInfo(dir.filePath(QStringLiteral("intl"))).isDir();
}

QString WithTrailingSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Null means that the loaded library's table is used; otherwise it points into the override
// created last.
const TIBClientAPI* activeOverride = nullptr;

} // namespace

void BindClientEntryPoints(TIBClientAPI& api, const std::function<void*(const char*)>& lookup) {
    // Binding goes into a local table, so a raise halfway leaves the caller's table as it was.
    TIBClientAPI bound;
// The name looked up and the member filled come from the same token, so they cannot differ:
// X(isc_free) looks up "isc_free" and casts to the type of bound.isc_free.
#define VEX_BIND_REQUIRED(name)                                                                    \
    if (void* address = lookup(#name))                                                             \
        bound.name = reinterpret_cast<decltype(bound.name)>(address);                              \
    else                                                                                           \
        RaiseUnableToLoad();
    VEX_IB_REQUIRED_ENTRY_POINTS(VEX_BIND_REQUIRED)
    if (lookup("isc_rollback_retaining")) {
        // One export decides for the whole group: once isc_rollback_retaining is found, a missing
        // isc_service_attach raises like a required entry point.
        VEX_IB_IB6_ENTRY_POINTS(VEX_BIND_REQUIRED)
    } else {
#define VEX_BIND_SUBSTITUTE(name)                                                                  \
    bound.name = &MissingEntryPoint<#name, decltype(bound.name)>::Call;
        VEX_IB_IB6_ENTRY_POINTS(VEX_BIND_SUBSTITUTE)
#undef VEX_BIND_SUBSTITUTE
    }
#undef VEX_BIND_REQUIRED
// A failed lookup is stored as a null pointer, so callers must test it before calling.
#define VEX_BIND_OPTIONAL(name) bound.name = reinterpret_cast<decltype(bound.name)>(lookup(#name));
    VEX_IB_OPTIONAL_ENTRY_POINTS(VEX_BIND_OPTIONAL)
#undef VEX_BIND_OPTIONAL
    api = bound;
}

TClientLibraryChoice ChooseClientLibrary(const QString& programFolder, const QString& firebirdEnv) {
    TClientLibraryChoice choice;
    if (!programFolder.isEmpty()) {
        choice.fileName = ExistingClientIn(programFolder);
        if (!choice.fileName.isEmpty()) {
            // The root is tested only after a client was found here; a folder with the three root
            // entries but no client file does not count.
            if (IsFirebirdRoot(programFolder))
                choice.firebirdRoot = WithTrailingSeparator(programFolder);
            return choice;
        }
    }
    // With FIREBIRD=/opt/firebird this tries /opt/firebird/lib/libfbclient.so.2 first.
    // firebirdRoot stays empty, since the variable is already set.
    if (!firebirdEnv.isEmpty())
        choice.fileName = ExistingClientIn(QDir(firebirdEnv).filePath(QStringLiteral("lib")));
    return choice;
}

TIBClientLibrary::~TIBClientLibrary() {
    Free();
}

// False means that no library could be opened. One that opens but lacks a required entry point
// raises from LoadClientLibrary instead.
bool TIBClientLibrary::TryLoad() {
    if (!handle_)
        LoadClientLibrary();
    return handle_ != nullptr;
}

void TIBClientLibrary::CheckLoaded() {
    if (!TryLoad())
        IBError(ibeInterBaseMissing);
}

void TIBClientLibrary::Free() {
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
    fileName_.clear();
    // A fresh table has only null pointers, so no address from the released handle stays behind.
    api_ = TIBClientAPI();
}

void* TIBClientLibrary::GetClientProc(const char* name) const {
    void* address = handle_ ? dlsym(handle_, name) : nullptr;
    if (!address)
        RaiseUnableToLoad();
    return address;
}

void* TIBClientLibrary::FindFirebirdClient() {
    QString fileName;
    if (OnGetClientLibraryName) {
        // The handler replaces the folder and FIREBIRD search; if it leaves the name empty, the
        // plain names are tried.
        OnGetClientLibraryName(fileName);
    } else {
        const QString folder =
            ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramFolder;
        const TClientLibraryChoice choice =
            ChooseClientLibrary(folder, qEnvironmentVariable("FIREBIRD"));
        if (!choice.firebirdRoot.isEmpty())
            qputenv("FIREBIRD", QFile::encodeName(choice.firebirdRoot));
        fileName = choice.fileName;
    }
    // The client must never be unloaded under threads it started.
    const int flags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
    if (!fileName.isEmpty()) {
        // Stored before dlopen so that the failure trace in LoadClientLibrary can name the file.
        fileName_ = fileName;
        return dlopen(QFile::encodeName(fileName).constData(), flags);
    }
    for (const char* name : kClientFileNames) {
        if (void* handle = dlopen(name, flags)) {
            fileName_ = QString::fromLatin1(name);
            return handle;
        }
    }
    return nullptr;
}

void TIBClientLibrary::LoadClientLibrary() {
    handle_ = FindFirebirdClient();
    if (!handle_) {
        Trace(tlAll, QStringLiteral("Firebird client library not loaded: ") + fileName_);
        fileName_.clear();
        return;
    }
    try {
        BindClientEntryPoints(api_, [this](const char* name) { return dlsym(handle_, name); });
    } catch (...) {
        // Nothing may use a half-bound table: drop the library, so a later attempt loads
        // again from the start.
        Trace(tlAll, QStringLiteral("Firebird client library lacks entry points: ") + fileName_);
        Free();
        throw;
    }
    Trace(tlAll, QStringLiteral("Firebird client library loaded: ") + fileName_);
}

TIBClientLibrary& IBClientLibrary() {
    static TIBClientLibrary library;
    return library;
}

bool TryIBLoad() {
    return IBClientLibrary().TryLoad();
}

void CheckIBLoaded() {
    IBClientLibrary().CheckLoaded();
}

void* GetIBLibraryHandle() {
    CheckIBLoaded();
    return IBClientLibrary().Handle();
}

void FreeIBLibrary() {
    IBClientLibrary().Free();
}

const TIBClientAPI& IBClient() {
    // The embedded engine retries an interrupted fstat while errno reads EINTR, whatever the
    // call answered: an EINTR left over from a signal handled on this thread (the event
    // loop's poll, interrupted by SIGTERM) made the detach at the end spin for ever.
    errno = 0;
    return activeOverride ? *activeOverride : IBClientLibrary().API();
}

TIBClientOverride::TIBClientOverride(const TIBClientAPI& api)
    : api_(api), previous_(activeOverride) {
    // Points to the object's own copy, so the caller's table may go away. Nested overrides must
    // end in reverse order, because each destructor puts back the one it found.
    activeOverride = &api_;
}

TIBClientOverride::~TIBClientOverride() {
    activeOverride = previous_;
}
