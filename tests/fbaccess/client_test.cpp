/*
 * Checks how the client library is found, loaded and bound. The ClientSearch cases put empty files
 * under the library's names into temporary folders and ask ChooseClientLibrary which one it picks.
 * The ClientLibrary cases load real shared objects through a TIBClientLibrary of their own, and
 * the ClientBinding cases fill a TIBClientAPI from a lookup function that withholds one symbol.
 * The last case shows that a TIBClientOverride hides the loaded table only until its scope ends.
 */
#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"
#include "tests/support/errors.h"
#include "tests/support/firebird_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

// Where the system's client library is, as the dynamic loader finds it by name.
QString SystemClientPath() {
    // RTLD_NOLOAD yields a handle only when the library is already in the process, so a loaded
    // copy is preferred; the second call really loads it.
    void* handle = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        handle = dlopen("libfbclient.so.2", RTLD_NOW);
    // dladdr maps an address back to its file, hence the detour through a symbol. The handle is
    // not closed, and a missing library or symbol gives an empty path.
    void* symbol = handle ? dlsym(handle, "isc_attach_database") : nullptr;
    Dl_info info;
    if (!symbol || !dladdr(symbol, &info))
        return QString();
    return QString::fromLocal8Bit(info.dli_fname);
}

// Creates an empty file; the folder must exist already, so callers run mkpath first. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void Touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

class ClientSearch : public ::testing::Test {
protected:
    QTemporaryDir program;
    QTemporaryDir root;
    QString In(const QTemporaryDir& dir, const QString& name) { return dir.filePath(name); }
};

TEST_F(ClientSearch, ProgramFolderComesFirstAndSetsTheRootOnlyWhenItIsOne) {
    Touch(In(program, "libfbclient.so.2"));
    QDir(root.path()).mkpath("lib");
    Touch(In(root, "lib/libfbclient.so.2"));

    TClientLibraryChoice choice = ChooseClientLibrary(program.path(), root.path());
    EXPECT_EQ(choice.fileName, In(program, "libfbclient.so.2"));
    EXPECT_TRUE(choice.firebirdRoot.isEmpty());

    // firebird.msg alone is not a root: the engine also needs its plugins and intl.
    Touch(In(program, "firebird.msg"));
    EXPECT_TRUE(ChooseClientLibrary(program.path(), root.path()).firebirdRoot.isEmpty());
    QDir(program.path()).mkpath("plugins");
    QDir(program.path()).mkpath("intl");
    // With firebird.msg, plugins and intl all present the program folder counts as the root,
    // reported with a slash at its end.
    choice = ChooseClientLibrary(program.path(), root.path());
    EXPECT_EQ(choice.firebirdRoot, program.path() + "/");
}

TEST_F(ClientSearch, ThenTheFirebirdRootThenThePlainName) {
    Touch(In(program, "libfbclient.so"));
    QDir(root.path()).mkpath("lib");
    Touch(In(root, "lib/libfbclient.so"));
    // The unversioned name is the second choice in the same folder.
    EXPECT_EQ(ChooseClientLibrary(program.path(), root.path()).fileName,
              In(program, "libfbclient.so"));
    // Each removal takes away the current choice and moves the search one step on; when both
    // folders are bare the file name is empty.
    QFile::remove(In(program, "libfbclient.so"));
    EXPECT_EQ(ChooseClientLibrary(program.path(), root.path()).fileName,
              In(root, "lib/libfbclient.so"));
    QFile::remove(In(root, "lib/libfbclient.so"));
    EXPECT_TRUE(ChooseClientLibrary(program.path(), root.path()).fileName.isEmpty());
    EXPECT_TRUE(ChooseClientLibrary(program.path(), QString()).fileName.isEmpty());
}

TEST(ClientLibrary, MissingLibraryRaisesAndALaterAttemptTriesAgain) {
    EmbeddedFirebird::Instance();
    const QString real = SystemClientPath();
    ASSERT_FALSE(real.isEmpty());
    TIBClientLibrary library;
    QString offered = QStringLiteral("/nonexistent/libfbclient.so.2");
    // The handler captures offered by reference, so assigning the real path later changes its
    // answer for the next TryLoad on the same object.
    library.OnGetClientLibraryName = [&](QString& name) { name = offered; };

    // A file that cannot be found makes TryLoad return false, while CheckLoaded turns the same
    // state into an error.
    EXPECT_FALSE(library.TryLoad());
    try {
        library.CheckLoaded();
        FAIL() << "no error";
    } catch (const EIBClientError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Firebird library not found in the path. Please "
                                              "install Firebird to use this functionality"));
        EXPECT_EQ(e.SQLCode(), int(ibeInterBaseMissing));
    }
    EXPECT_EQ(library.Handle(), nullptr);

    offered = real;
    EXPECT_TRUE(library.TryLoad());
    EXPECT_EQ(library.FileName(), real);
    EXPECT_NE(library.API().isc_attach_database, nullptr);
    EXPECT_NE(library.API().fb_interpret, nullptr);
    EXPECT_NE(library.GetClientProc("isc_detach_database"), nullptr);
    EXPECT_THROW(library.GetClientProc("isc_no_such_call"), Exception);
}

TEST(ClientLibrary, ALibraryWithoutTheEntryPointsIsDroppedAndRaises) {
    TIBClientLibrary library;
    // This library can be loaded but lacks the Firebird entry points, a case in which TryLoad
    // raises instead of returning false.
    library.OnGetClientLibraryName = [](QString& name) { name = QStringLiteral("libz.so.1"); };
    try {
        library.TryLoad();
        // Handlers are tried in order, so the narrower EIBError has to stand before Exception to
        // be noticed at all.
        FAIL() << "no error";
    } catch (const EIBError&) {
        FAIL() << "wrong family";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to load Firebird Client Library"));
    }
    EXPECT_EQ(library.Handle(), nullptr);
    EXPECT_EQ(library.API().BLOB_get, nullptr);
}

// The library is opened once and never closed, so the addresses handed out stay valid for the
// whole run.
void* RealSymbol(const char* name) {
    static void* handle = dlopen("libfbclient.so.2", RTLD_NOW);
    return handle ? dlsym(handle, name) : nullptr;
}

TEST(ClientBinding, AClientWithoutRollbackRetainingGetsRaisingStandIns) {
    TIBClientAPI api;
    BindClientEntryPoints(api, [](const char* name) -> void* {
        // The name is wrapped in a string_view so that its text is compared and not its address.
        return std::string_view(name) == "isc_rollback_retaining" ? nullptr : RealSymbol(name);
    });
    ASSERT_NE(api.isc_attach_database, nullptr);
    isc_tr_handle handle = 0;
    // Binding succeeds without the symbol; the error comes only when the substitute is called.
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { api.isc_rollback_retaining(StatusVector(), &handle); }),
              QStringLiteral("isc_rollback_retaining is an InterBase 6 function. Please upgrade "
                             "to InterBase 6 to use this functonality"));
    ISC_TIMESTAMP stamp{};
    // The lookup does not withhold isc_decode_timestamp, yet it raises too: the one missing symbol
    // makes the whole group of newer calls raise.
    const QString decodeError =
        ErrorOf<EIBClientError>([&] { api.isc_decode_timestamp(&stamp, nullptr); });
    EXPECT_TRUE(decodeError.startsWith("isc_decode_timestamp is an InterBase 6 function"));
}

TEST(ClientBinding, AMissingRequiredEntryPointRaises) {
    TIBClientAPI api;
    EXPECT_THROW(BindClientEntryPoints(api,
                                       [](const char* name) -> void* {
                                           return std::string_view(name) == "isc_free"
                                                      ? nullptr
                                                      : RealSymbol(name);
                                       }),
                 Exception);
    EXPECT_EQ(api.isc_attach_database, nullptr); // nothing half-bound is handed out
}

TEST(ClientOverride, StandsInFrontOfTheLoadedTableWhileItLives) {
    EmbeddedFirebird::Instance();
    CheckIBLoaded();
    const TIBClientAPI& loaded = IBClient();
    ASSERT_NE(loaded.isc_attach_database, nullptr);
    {
        // A table built by default has null entries, so a null isc_attach_database proves that the
        // override is the one being read.
        TIBClientAPI fake;
        TIBClientOverride client(fake);
        EXPECT_EQ(IBClient().isc_attach_database, nullptr);
    }
    // The addresses are compared, so it has to be the same table again and not an equal copy.
    EXPECT_EQ(&IBClient(), &loaded);
}

} // namespace
