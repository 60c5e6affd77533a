#pragma once

#include "base/properties.h"
#include "base/stringlist.h"
#include "fbaccess/IBSQLMonitor.h"

#include <QByteArray>
#include <QFlags>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <ibase.h>

// The Firebird services manager: attach to a server's "service_mgr", ask for the server's
// version and configuration, and start the user-administration actions. The client library
// is loaded when the first service component is created.

enum class TProtocol { TCP, SPX, NamedPipe, Local };

// The service parameter block of name=value lines (names with or without "isc_spb_"):
// version bytes 2, 2, then user_name and password. Any other name of the SPB table raises
// "SPB Constant Not supported", a name outside it "SPB Constant Unknown"; a value longer
// than 255 bytes raises. Values travel in Windows-1252.
QByteArray BuildSPB(const QStringList& lines);

// A cursor over a service's output buffer. Every read is bounded by the buffer: an item
// that would run past its end raises "Unexpected Output buffer value", as does an item
// code the caller does not expect.
class TServiceOutputReader {
public:
    explicit TServiceOutputReader(const QByteArray& buffer) : buffer_(buffer) {}

    quint8 ReadByte();
    qint32 ReadInteger(); // 4 bytes, little-endian
    QString ReadString(); // 2-byte little-endian length, then UTF-8 bytes
    [[noreturn]] static void Unexpected();

private:
    void Need(qsizetype count) const;

    const QByteArray& buffer_;
    qsizetype position_ = 0;
};

class TIBCustomService;
using TIBServiceLoginEvent =
    std::function<void(TIBCustomService* Service, TStringList* LoginParams)>;
Q_DECLARE_METATYPE(TIBServiceLoginEvent)

// One attachment to a services manager. Params, ServerName and Protocol change only while
// detached. Destroying an attached component detaches it.
class TIBCustomService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(QString ServerName READ ServerName WRITE SetServerName)
    Q_PROPERTY(int Protocol READ ProtocolValue WRITE SetProtocolValue)
    Q_PROPERTY(TStringList* Params READ Params)
    Q_PROPERTY(bool LoginPrompt MEMBER LoginPrompt)
    Q_PROPERTY(int TraceFlags READ TraceFlags WRITE SetTraceFlags)
    Q_PROPERTY(TIBServiceLoginEvent OnLogin READ GetOnLogin WRITE SetOnLogin)
    Q_PROPERTY(TNotifyEvent OnAttach READ GetOnAttach WRITE SetOnAttach)

public:
    // Loads the client library; a missing client raises here.
    explicit TIBCustomService(QObject* owner = nullptr);
    ~TIBCustomService() override;

    bool Active() const { return handle_ != 0; }
    void SetActive(bool value);
    void Attach();
    void Detach();

    const QString& ServerName() const { return serverName_; }
    void SetServerName(const QString& name);
    TProtocol Protocol() const { return protocol_; }
    void SetProtocol(TProtocol protocol); // Local empties ServerName
    TStringList* Params() const { return params_.get(); }
    void SetParams(const TStringList& params);
    TTraceFlags TraceFlags() const { return traceFlags_; }
    void SetTraceFlags(int flags) { traceFlags_ = TTraceFlags(flags); }

    // The name attached to: "service_mgr", "host:service_mgr", "host@service_mgr" or
    // "\\host\service_mgr"; raises "Server Name Missing" without a host where one is needed.
    QString ServiceName() const;
    // The parameter block of the last attach (rebuilt when Params changed).
    const QByteArray& SPB() const { return spb_; }

    // Reading from a stored form: Active is remembered and applied by Loaded.
    void BeginLoading() { loading_ = true; }
    virtual void Loaded();

    bool LoginPrompt = true;
    TIBServiceLoginEvent OnLogin;
    TNotifyEvent OnAttach;
    // Accessors of the published events.
    TIBServiceLoginEvent GetOnLogin() const { return OnLogin; }
    void SetOnLogin(TIBServiceLoginEvent handler) { OnLogin = std::move(handler); }
    TNotifyEvent GetOnAttach() const { return OnAttach; }
    void SetOnAttach(TNotifyEvent handler) { OnAttach = std::move(handler); }

protected:
    void CheckActive() const;   // "... service is not attached"
    void CheckInactive() const; // "... service is attached"
    bool Loading() const { return loading_; }

    // The items to ask for ("678" asks for items 54, 55, 56).
    void SetServiceQueryParams(const QByteArray& items) { queryParams_ = items; }
    // Runs the query; the output is in OutputBuffer(). A failure leaves the component
    // detached and raises the server's error.
    void InternalServiceQuery();
    const QByteArray& OutputBuffer() const { return outputBuffer_; }
    int OutputBufferSize() const { return bufferSize_; }
    void SetOutputBufferSize(int size);
    isc_svc_handle* Handle() { return &handle_; }
    // After a failed query or start: the attachment is of no more use, so it is released
    // (quietly) rather than left open on the server, and the handle is cleared.
    void DropAttachment() noexcept;
    [[noreturn]] void RaiseServiceError(const char* entryPoint);

private:
    void RunLogin();
    void ParamsChanging();
    int ProtocolValue() const { return int(protocol_); }
    void SetProtocolValue(int value) { SetProtocol(TProtocol(value)); }

    QString serverName_;
    TProtocol protocol_ = TProtocol::Local;
    std::unique_ptr<TStringList> params_;
    bool paramsChanged_ = true;
    QByteArray spb_;
    isc_svc_handle handle_ = 0;
    QByteArray outputBuffer_;
    int bufferSize_ = 32000;
    QByteArray queryParams_;
    TTraceFlags traceFlags_ = 0;
    bool loading_ = false;
    bool streamedActive_ = false;
};

enum class TPropertyOption {
    Database = 1,
    License = 2,
    LicenseMask = 4,
    ConfigParameters = 8,
    Version = 16
};
Q_DECLARE_FLAGS(TPropertyOptions, TPropertyOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPropertyOptions)

struct TVersionInfo {
    QString VersionText;
    QString ImplementationText;
    int ServiceManagerVersion = 0;
};

struct TConfigFileData {
    QList<int> ConfigKeys;
    QList<int> ConfigValues;
};

struct TConfigParams {
    TConfigFileData ConfigFileData;
    QString InstallFolder;
    QString LockFolder;
    QString MessageFolder;
    QString SecurityDatabase;
};

// The server's version and configuration.
class TIBServerProperties : public TIBCustomService {
    Q_OBJECT

public:
    explicit TIBServerProperties(QObject* owner = nullptr);

    TPropertyOptions Options;
    // Fetches what Options asks for among Version and ConfigParameters.
    void Fetch();
    void FetchVersionInfo();
    // Needs an administrator's attachment.
    void FetchServerConfig();

    const TVersionInfo& VersionInfo() const { return versionInfo_; }
    const TConfigParams& ConfigParams() const { return configParams_; }

    // The parsers of the two answers, apart from the query.
    static TVersionInfo ParseVersionInfo(const QByteArray& output);
    static TConfigParams ParseServerConfig(const QByteArray& output);

private:
    TVersionInfo versionInfo_;
    TConfigParams configParams_;
};

// A service that starts an action with start parameters.
class TIBControlService : public TIBCustomService {
    Q_OBJECT

public:
    using TIBCustomService::TIBCustomService;

    // Needs an attached service; builds the start parameters and starts the action. A
    // failure leaves the component detached and raises the server's error.
    void StartService();
    virtual void BuildStartParams() {}
    const QByteArray& StartParams() const { return startParams_; }

protected:
    void SetStartParams(const QByteArray& params) { startParams_ = params; }
    void InternalServiceStart();

private:
    QByteArray startParams_;
};

class TIBControlAndQueryService : public TIBControlService {
    Q_OBJECT
    Q_PROPERTY(int BufferSize READ BufferSize WRITE SetBufferSize)

public:
    using TIBControlService::TIBControlService;

    int BufferSize() const { return OutputBufferSize(); }
    // 1 to 65535 bytes (the client's limit); other sizes raise.
    void SetBufferSize(int size) { SetOutputBufferSize(size); }

protected:
    int action_ = 0;
};

enum class TSecurityAction { ActionAddUser, ActionDeleteUser, ActionModifyUser, ActionDisplayUser };

// Adding, deleting and changing users of the server's security database.
class TIBSecurityService : public TIBControlAndQueryService {
    Q_OBJECT
    Q_PROPERTY(QString UserName READ UserName WRITE SetUserName)
    Q_PROPERTY(QString SQlRole READ SQlRole WRITE SetSQlRole)
    Q_PROPERTY(QString Password READ Password WRITE SetPassword)
    Q_PROPERTY(QString FirstName READ FirstName WRITE SetFirstName)
    Q_PROPERTY(QString MiddleName READ MiddleName WRITE SetMiddleName)
    Q_PROPERTY(QString LastName READ LastName WRITE SetLastName)
    Q_PROPERTY(int UserID READ UserID WRITE SetUserID)
    Q_PROPERTY(int GroupID READ GroupID WRITE SetGroupID)

public:
    // Which optional fields were assigned since the last clearing.
    enum ModifyFlag {
        ModifyFirstName = 1,
        ModifyMiddleName = 2,
        ModifyLastName = 4,
        ModifyUserId = 8,
        ModifyGroupId = 16,
        ModifyPassword = 32
    };

    using TIBControlAndQueryService::TIBControlAndQueryService;

    TSecurityAction SecurityAction() const { return securityAction_; }
    // Choosing to delete clears the user fields and flags.
    void SetSecurityAction(TSecurityAction action);

    const QString& UserName() const { return userName_; }
    void SetUserName(const QString& name) { userName_ = name; }
    const QString& SQlRole() const { return sqlRole_; }
    void SetSQlRole(const QString& role) { sqlRole_ = role; }
    const QString& Password() const { return password_; }
    void SetPassword(const QString& password);
    const QString& FirstName() const { return firstName_; }
    void SetFirstName(const QString& name);
    const QString& MiddleName() const { return middleName_; }
    void SetMiddleName(const QString& name);
    const QString& LastName() const { return lastName_; }
    void SetLastName(const QString& name);
    int UserID() const { return userID_; }
    void SetUserID(int id);
    int GroupID() const { return groupID_; }
    void SetGroupID(int id);
    int ModifyFlags() const { return modifyFlags_; }

    // Clears the user fields and flags once built; displaying users builds nothing.
    void BuildStartParams() override;
    void Loaded() override; // ends by clearing the user fields

private:
    void ClearParams();
    QByteArray AddUserParams() const;
    QByteArray DeleteUserParams() const;
    QByteArray ModifyUserParams() const;

    TSecurityAction securityAction_ = TSecurityAction::ActionAddUser;
    QString userName_, sqlRole_, password_, firstName_, middleName_, lastName_;
    int userID_ = 0;
    int groupID_ = 0;
    int modifyFlags_ = 0;
};
