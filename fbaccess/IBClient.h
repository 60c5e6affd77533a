#pragma once

#include <QString>

#include <functional>

#include <ibase.h>

// The Firebird client library, loaded at run time (the program does not link fbclient) and
// bound into one table of entry points. Every client call of the access layer goes through
// IBClient(), so a test can put a table of its own in front of the loaded one to count or
// fail calls.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

// Entry points every usable client exports, in binding order.
#define VEX_IB_REQUIRED_ENTRY_POINTS(X)                                                            \
    X(BLOB_get)                                                                                    \
    X(BLOB_put)                                                                                    \
    X(isc_sqlcode)                                                                                 \
    X(isc_sql_interprete)                                                                          \
    X(isc_interprete)                                                                              \
    X(isc_vax_integer)                                                                             \
    X(isc_portable_integer)                                                                        \
    X(isc_blob_info)                                                                               \
    X(isc_open_blob2)                                                                              \
    X(isc_close_blob)                                                                              \
    X(isc_get_segment)                                                                             \
    X(isc_put_segment)                                                                             \
    X(isc_create_blob2)                                                                            \
    X(isc_decode_date)                                                                             \
    X(isc_encode_date)                                                                             \
    X(isc_dsql_free_statement)                                                                     \
    X(isc_dsql_execute2)                                                                           \
    X(isc_dsql_execute)                                                                            \
    X(isc_dsql_set_cursor_name)                                                                    \
    X(isc_dsql_fetch)                                                                              \
    X(isc_dsql_sql_info)                                                                           \
    X(isc_dsql_alloc_statement2)                                                                   \
    X(isc_dsql_prepare)                                                                            \
    X(isc_dsql_describe_bind)                                                                      \
    X(isc_dsql_describe)                                                                           \
    X(isc_dsql_execute_immediate)                                                                  \
    X(isc_drop_database)                                                                           \
    X(isc_detach_database)                                                                         \
    X(isc_attach_database)                                                                         \
    X(isc_database_info)                                                                           \
    X(isc_start_multiple)                                                                          \
    X(isc_commit_transaction)                                                                      \
    X(isc_commit_retaining)                                                                        \
    X(isc_rollback_transaction)                                                                    \
    X(isc_cancel_events)                                                                           \
    X(isc_que_events)                                                                              \
    X(isc_event_counts)                                                                            \
    X(isc_event_block)                                                                             \
    X(isc_free)                                                                                    \
    X(isc_add_user)                                                                                \
    X(isc_delete_user)                                                                             \
    X(isc_modify_user)

// The InterBase 6 entry points: bound when the client exports isc_rollback_retaining,
// otherwise each one raises "... is an InterBase 6 function ..." when called.
#define VEX_IB_IB6_ENTRY_POINTS(X)                                                                 \
    X(isc_rollback_retaining)                                                                      \
    X(isc_service_attach)                                                                          \
    X(isc_service_detach)                                                                          \
    X(isc_service_query)                                                                           \
    X(isc_service_start)                                                                           \
    X(isc_decode_sql_date)                                                                         \
    X(isc_decode_sql_time)                                                                         \
    X(isc_decode_timestamp)                                                                        \
    X(isc_encode_sql_date)                                                                         \
    X(isc_encode_sql_time)                                                                         \
    X(isc_encode_timestamp)

// Looked up without raising; null when the client lacks it.
#define VEX_IB_OPTIONAL_ENTRY_POINTS(X) X(fb_interpret)

#define VEX_IB_DECLARE_ENTRY_POINT(name) decltype(&::name) name = nullptr;

// One function pointer per entry point, typed from ibase.h.
struct TIBClientAPI {
    VEX_IB_REQUIRED_ENTRY_POINTS(VEX_IB_DECLARE_ENTRY_POINT)
    VEX_IB_IB6_ENTRY_POINTS(VEX_IB_DECLARE_ENTRY_POINT)
    VEX_IB_OPTIONAL_ENTRY_POINTS(VEX_IB_DECLARE_ENTRY_POINT)
};

#undef VEX_IB_DECLARE_ENTRY_POINT
#pragma GCC diagnostic pop

// Fills the table through the lookup (name -> address or null). A missing required entry
// point raises Exception "Unable to load Firebird Client Library"; a client without
// isc_rollback_retaining gets the InterBase 6 substitutes.
void BindClientEntryPoints(TIBClientAPI& api, const std::function<void*(const char*)>& lookup);

// Where the client library is looked for, first hit wins:
//  1. the file name given by OnGetClientLibraryName, when set;
//  2. libfbclient.so.2 (then libfbclient.so) in the program's folder; when that folder is
//     also a Firebird root (firebird.msg, plugins/, intl/) FIREBIRD is set to it;
//  3. the same files in $FIREBIRD/lib;
//  4. otherwise libfbclient.so.2, then libfbclient.so, by plain name (the loader's path).
// A file found in steps 1-3 is loaded with no further fallback.
struct TClientLibraryChoice {
    QString fileName;     // empty: load by plain name
    QString firebirdRoot; // not empty: set FIREBIRD to it before loading
};
TClientLibraryChoice ChooseClientLibrary(const QString& programFolder, const QString& firebirdEnv);

// Yields a library file name through its argument; unset by default.
using TGetClientLibraryName = std::function<void(QString& fileName)>;

// One loaded client library and its table. The process has one (IBClientLibrary());
// tests may make their own to watch the search and the binding.
class TIBClientLibrary {
public:
    TIBClientLibrary() = default;
    ~TIBClientLibrary();
    TIBClientLibrary(const TIBClientLibrary&) = delete;
    TIBClientLibrary& operator=(const TIBClientLibrary&) = delete;

    // Loads when nothing is loaded (again on every call until a load succeeds).
    bool TryLoad();
    // TryLoad; raises EIBClientError ibeInterBaseMissing when there is no client.
    void CheckLoaded();
    void Free();

    void* Handle() const { return handle_; }
    const QString& FileName() const { return fileName_; }
    const TIBClientAPI& API() const { return api_; }

    // The address of an exported entry point; raises "Unable to load Firebird Client
    // Library" when the library lacks it.
    void* GetClientProc(const char* name) const;

    TGetClientLibraryName OnGetClientLibraryName;
    QString ProgramFolder; // empty: the running program's folder

private:
    void* FindFirebirdClient();
    void LoadClientLibrary();

    void* handle_ = nullptr;
    QString fileName_;
    TIBClientAPI api_;
};

TIBClientLibrary& IBClientLibrary();

bool TryIBLoad();
void CheckIBLoaded();
void* GetIBLibraryHandle();
void FreeIBLibrary();

// The table every call of the access layer uses: a test's substitute while one is in
// place, else the loaded library's. Clears errno, which the engine may misread.
const TIBClientAPI& IBClient();

// Puts a table in front of the loaded one for the life of the object (tests).
class TIBClientOverride {
public:
    explicit TIBClientOverride(const TIBClientAPI& api);
    ~TIBClientOverride();
    TIBClientOverride(const TIBClientOverride&) = delete;
    TIBClientOverride& operator=(const TIBClientOverride&) = delete;

private:
    TIBClientAPI api_;
    const TIBClientAPI* previous_;
};
