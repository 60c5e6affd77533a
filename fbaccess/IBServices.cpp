/*
 * Wraps the client library's service calls: it attaches to a service manager, queries it, starts
 * actions on it and turns the answers into structs. The base component turns its parameter lines
 * into a byte block, attaches, and keeps a handle whose non-zero value is what counts as being
 * attached. Queries consume a prepared item list and leave their reply in a shared output buffer,
 * which a bounds-checked cursor then parses. Starts work in the same way: a subclass builds the
 * parameter bytes, and the start consumes them. Attach must come before either, and a failed query
 * or start call gives up the attachment before it raises.
 */
#include "fbaccess/IBServices.h"

#include "base/asciicase.h"
#include "base/codepages.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBParamBlocks.h"

#include <QtEndian>

#include <array>
#include <limits>

namespace {

// Parameter texts go out in the framework's default client code page.
constexpr quint16 kServiceCodePage = CP_WIN1252;

// The SPB names in table order; only the first and the fourth are supported.
constexpr std::array<const char*, 12> kSPBNames = {"user_name",
                                                   "sys_user_name",
                                                   "sys_user_name_enc",
                                                   "password",
                                                   "password_enc",
                                                   "command_line",
                                                   "db_name",
                                                   "verbose",
                                                   "options",
                                                   "connect_timeout",
                                                   "dummy_packet_interval",
                                                   "sql_role_name"};

// The comparison is exact, so the caller must pass the name already in lower case and without its
// prefix.
bool IsSPBName(const QString& name) {
    for (const char* known : kSPBNames)
        if (name == QLatin1String(known))
            return true;
    return false;
}

// The client takes lengths as unsigned 16-bit numbers.
unsigned short ClientLength(const QByteArray& bytes, TIBClientError tooLong) {
    // Raising here keeps the cast below from losing bits: 70000 bytes would otherwise be announced
    // as 4464 (70000 - 65536), and the client would read a cut-off block.
    if (bytes.size() > std::numeric_limits<unsigned short>::max())
        IBError(tooLong);
    return static_cast<unsigned short>(bytes.size());
}

// Appends one text item: the code byte, a two-byte little-endian length, then the encoded bytes.
// "Ana" becomes code, 03 00, 41 6E 61.
void AddStartString(QByteArray& params, quint8 code, const QString& value) {
    // An empty text leaves out the whole item, code byte included, which is how optional fields
    // stay out of a start request.
    if (value.isEmpty())
        return;
    const QByteArray bytes = EncodeText(value, kServiceCodePage, Unmappable::Raise);
    params += char(code);
    char length[2];
    // The length counts encoded bytes rather than QString characters, so it has to be taken after
    // the encoding.
    qToLittleEndian(ClientLength(bytes, ibeStartParamsError), length);
    params.append(length, 2);
    params += bytes;
}

QByteArray ItemList(std::initializer_list<int> items) {
    QByteArray list;
    for (const int item : items)
        list += char(item);
    return list;
}

// Appends the code and four little-endian bytes, with no length in front; 500 goes out as F4 01 00
// 00. Zero is written like any other number, unlike an empty text.
void AddStartInteger(QByteArray& params, quint8 code, int value) {
    params += char(code);
    char bytes[4];
    qToLittleEndian(static_cast<qint32>(value), bytes);
    params.append(bytes, 4);
}

} // namespace

// Entries go out in the order of the lines, and a name given twice is written twice. For example
// "isc_spb_user_name=SYSDBA" adds the user name code, the length byte 06 and the six letters after
// the two version bytes.
QByteArray BuildSPB(const QStringList& lines) {
    QByteArray spb;
    spb += char(isc_spb_version);
    spb += char(isc_spb_current_version);
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // Only the first '=' separates, so "password=a=b" yields the value "a=b". A line without
        // one is taken as a name with an empty value.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        QString name = LowerCaseAscii((equals < 0 ? line : line.left(equals)).trimmed());
        // The name is already trimmed and in lower case here, so the prefix is recognised however
        // it was typed; 8 is its length.
        if (name.startsWith(QLatin1String("isc_spb_")))
            name = name.mid(8);
        // The value is not trimmed, unlike the name: spaces after the '=' may belong to a password
        // and are sent.
        const QString value = equals < 0 ? QString() : line.mid(equals + 1);
        // This check only separates the two errors: a name outside the table is unknown, while one
        // inside it that has no code below is not supported.
        if (!IsSPBName(name))
            IBError(ibeSPBConstantUnknown);
        int code = 0;
        if (name == QLatin1String("user_name"))
            code = isc_spb_user_name;
        else if (name == QLatin1String("password"))
            code = isc_spb_password;
        else
            IBError(ibeSPBConstantNotSupported);
        const QByteArray bytes =
            ParamBlockString(QStringLiteral("SPB"), name, value, kServiceCodePage);
        spb += char(code);
        // The length has a single byte here, unlike the two bytes used in start parameters, hence
        // the limit of 255 bytes for a value.
        spb += char(bytes.size());
        spb += bytes;
    }
    return spb;
}

// ---------------------------------------------------------------------------------------

void TServiceOutputReader::Unexpected() {
    IBError(ibeOutputParsingError);
}

// Each read calls this before touching the buffer. position_ never passes the end, so the
// subtraction cannot go negative, and comparing against the remainder avoids adding a count to the
// position.
void TServiceOutputReader::Need(qsizetype count) const {
    if (count > buffer_.size() - position_)
        Unexpected();
}

quint8 TServiceOutputReader::ReadByte() {
    Need(1);
    return static_cast<quint8>(buffer_[position_++]);
}

qint32 TServiceOutputReader::ReadInteger() {
    Need(4);
    const qint32 value = qFromLittleEndian<qint32>(buffer_.constData() + position_);
    position_ += 4;
    return value;
}

// Bounds are checked twice, because the length must be read before the text's extent is known. The
// bytes 03 00 41 42 43 give "ABC" and move the cursor by 5; with only two text bytes left, the
// second check raises.
QString TServiceOutputReader::ReadString() {
    Need(2);
    const quint16 length = qFromLittleEndian<quint16>(buffer_.constData() + position_);
    position_ += 2;
    Need(length);
    const QString text = DecodeText(buffer_.constData() + position_, length, CP_UTF8);
    position_ += length;
    return text;
}

// ---------------------------------------------------------------------------------------

TIBCustomService::TIBCustomService(QObject* owner)
    : QObject(owner), params_(std::make_unique<TStringList>()) {
    CheckIBLoaded();
    // OnChanging runs the check ahead of a change, so an edit made while attached raises,
    // including one made directly through Params().
    params_->OnChanging = [this](QObject*) { ParamsChanging(); };
    params_->OnChange = [this](QObject*) { paramsChanged_ = true; };
}

TIBCustomService::~TIBCustomService() {
    // Uses the quiet release rather than Detach, which can raise and must not do so from a
    // destructor.
    if (Active())
        DropAttachment();
    // Both handlers capture this, so they are unhooked before the list is destroyed along with the
    // members.
    params_->OnChanging = nullptr;
    params_->OnChange = nullptr;
}

void TIBCustomService::ParamsChanging() {
    CheckInactive();
}

void TIBCustomService::CheckActive() const {
    if (!Active())
        IBError(ibeServiceActive);
}

void TIBCustomService::CheckInactive() const {
    if (Active())
        IBError(ibeServiceInActive);
}

void TIBCustomService::SetActive(bool value) {
    // While loading, the properties may arrive in any order, so attaching now could use an
    // incomplete server name or parameter list. The wish is kept for Loaded.
    if (loading_)
        streamedActive_ = value;
    else if (value != Active())
        value ? Attach() : Detach();
}

void TIBCustomService::Loaded() {
    loading_ = false;
    if (streamedActive_ && !Active())
        Attach();
}

void TIBCustomService::SetServerName(const QString& name) {
    CheckInactive();
    serverName_ = name;
}

void TIBCustomService::SetProtocol(TProtocol protocol) {
    CheckInactive();
    protocol_ = protocol;
    if (protocol == TProtocol::Local)
        serverName_.clear();
}

void TIBCustomService::SetParams(const TStringList& params) {
    params_->Assign(params);
}

QString TIBCustomService::ServiceName() const {
    // Local is settled before the host check because it needs no server name; the default branch
    // further down is therefore left with NamedPipe.
    if (protocol_ == TProtocol::Local)
        return QStringLiteral("service_mgr");
    if (serverName_.isEmpty())
        IBError(ibeServerNameMissing);
    switch (protocol_) {
    case TProtocol::TCP:
        return serverName_ + QStringLiteral(":service_mgr");
    case TProtocol::SPX:
        return serverName_ + QStringLiteral("@service_mgr");
    default:
        return QStringLiteral("\\\\") + serverName_ + QStringLiteral("\\service_mgr");
    }
}

// The handler edits a copy, so if it raises, the component's own parameters stay as they were.
// Copying back goes through the list's change handlers, which lets Attach see that the block must
// be rebuilt.
void TIBCustomService::RunLogin() {
    // LoginPrompt starts out true, so attaching without a handler ends here unless the prompt is
    // switched off.
    if (!OnLogin)
        throw Exception(QString::fromUtf8("El dialogo de login de ibexpress está desactivado."));
    TStringList loginParams;
    loginParams.Assign(*params_);
    OnLogin(this, &loginParams);
    params_->Assign(loginParams);
}

void TIBCustomService::Attach() {
    CheckInactive();
    // The name is worked out before the login, so a missing host raises without first asking the
    // user for credentials.
    const QByteArray name = EncodeText(ServiceName(), kServiceCodePage, Unmappable::Raise);
    if (LoginPrompt)
        RunLogin();
    // This must follow the login, which may have changed the parameters. The flag is cleared only
    // once BuildSPB has succeeded; after an error the next attach builds again instead of using
    // the old block.
    if (paramsChanged_) {
        spb_ = BuildSPB(params_->ToQStringList());
        paramsChanged_ = false;
    }
    const ISC_STATUS status = IBClient().isc_service_attach(
        StatusVector(), ClientLength(name, ibeServerNameMissing), name.constData(), &handle_,
        ClientLength(spb_, ibeSPBConstantNotSupported), spb_.constData());
    if (status != 0) {
        // Keeps Active() false after a failure, so that Attach can be tried again.
        handle_ = 0;
        RaiseServiceError("isc_service_attach");
    }
    GetMonitorHook()->NotifyServiceAttach(objectName(), traceFlags_);
    if (OnAttach)
        OnAttach(this);
}

void TIBCustomService::Detach() {
    CheckActive();
    const ISC_STATUS status = IBClient().isc_service_detach(StatusVector(), &handle_);
    // Cleared before the status is looked at: even when the detach fails, the component counts as
    // detached and does not try the same handle again.
    handle_ = 0;
    if (status != 0)
        RaiseServiceError("isc_service_detach");
    GetMonitorHook()->NotifyServiceDetach(objectName(), traceFlags_);
}

void TIBCustomService::DropAttachment() noexcept {
    // A status vector of its own: the error being raised stays in the thread's one.
    ISC_STATUS_ARRAY quiet = {};
    IBClient().isc_service_detach(quiet, &handle_);
    handle_ = 0;
}

void TIBCustomService::RaiseServiceError(const char* entryPoint) {
    IBDataBaseError(kServiceCodePage, entryPoint);
}

// The upper limit makes the 16-bit cast of the buffer size in InternalServiceQuery lossless. A
// buffer not yet allocated stays empty and gets its size at the first query.
void TIBCustomService::SetOutputBufferSize(int size) {
    if (size < 1 || size > std::numeric_limits<unsigned short>::max())
        IBError(ibeNotSupported);
    bufferSize_ = size;
    if (!outputBuffer_.isEmpty())
        outputBuffer_.resize(size);
}

void TIBCustomService::InternalServiceQuery() {
    // The items are spent in every case.
    const QByteArray items = std::exchange(queryParams_, QByteArray());
    if (items.isEmpty())
        IBError(ibeQueryParamsError);
    CheckActive();
    if (outputBuffer_.isEmpty())
        outputBuffer_.resize(bufferSize_);
    // A reply shorter than the last one never leaves old bytes to be parsed.
    outputBuffer_.fill('\0');
    // The monitor is told before the call, so queries that fail are traced too; attach and detach
    // are reported only after they succeed.
    GetMonitorHook()->NotifyServiceQuery(objectName(), traceFlags_);
    const ISC_STATUS status = IBClient().isc_service_query(
        StatusVector(), &handle_, nullptr, 0, nullptr, ClientLength(items, ibeQueryParamsError),
        items.constData(), static_cast<unsigned short>(outputBuffer_.size()), outputBuffer_.data());
    if (status != 0) {
        DropAttachment();
        RaiseServiceError("isc_service_query");
    }
}

// ---------------------------------------------------------------------------------------

TIBServerProperties::TIBServerProperties(QObject* owner) : TIBCustomService(owner) {}

void TIBServerProperties::Fetch() {
    if (Options.testFlag(TPropertyOption::Version))
        FetchVersionInfo();
    if (Options.testFlag(TPropertyOption::ConfigParameters))
        FetchServerConfig();
}

// The result is stored only after the whole reply has been parsed, so a malformed one raises and
// leaves the previous versionInfo_ in place. Such a parsing error does not detach, unlike a failed
// query.
void TIBServerProperties::FetchVersionInfo() {
    SetServiceQueryParams(
        ItemList({isc_info_svc_version, isc_info_svc_server_version, isc_info_svc_implementation}));
    InternalServiceQuery();
    versionInfo_ = ParseVersionInfo(OutputBuffer());
}

void TIBServerProperties::FetchServerConfig() {
    SetServiceQueryParams(
        ItemList({isc_info_svc_get_config, isc_info_svc_get_env, isc_info_svc_get_env_lock,
                  isc_info_svc_get_env_msg, isc_info_svc_user_dbpath}));
    InternalServiceQuery();
    configParams_ = ParseServerConfig(OutputBuffer());
}

TVersionInfo TIBServerProperties::ParseVersionInfo(const QByteArray& output) {
    TServiceOutputReader reader(output);
    TVersionInfo info;
    // The count matches the three items asked for in FetchVersionInfo and must change with them.
    // The switch accepts them in any order, and no end marker is read.
    for (int item = 0; item < 3; ++item) {
        switch (reader.ReadByte()) {
        case isc_info_svc_version:
            info.ServiceManagerVersion = reader.ReadInteger();
            break;
        case isc_info_svc_server_version:
            info.VersionText = reader.ReadString();
            break;
        case isc_info_svc_implementation:
            info.ImplementationText = reader.ReadString();
            break;
        default:
            TServiceOutputReader::Unexpected();
        }
    }
    return info;
}

TConfigParams TIBServerProperties::ParseServerConfig(const QByteArray& output) {
    TServiceOutputReader reader(output);
    TConfigParams config;
    // This reply is read up to its end marker, so items may be absent or come in any order. If the
    // marker is missing, the loop still stops: either an unexpected code or the end of the buffer
    // raises.
    for (quint8 item = reader.ReadByte(); item != isc_info_end; item = reader.ReadByte()) {
        switch (item) {
        case isc_info_svc_get_config: {
            TConfigFileData& data = config.ConfigFileData;
            data.ConfigKeys.clear();
            data.ConfigValues.clear();
            // The entries form a nested list with its own end marker, each a key byte followed by
            // a four-byte value. The two lists are filled in step, so the value for ConfigKeys[i]
            // is ConfigValues[i].
            for (quint8 key = reader.ReadByte(); key != isc_info_flag_end;
                 key = reader.ReadByte()) {
                data.ConfigKeys << key;
                data.ConfigValues << reader.ReadInteger();
            }
            break;
        }
        case isc_info_svc_get_env:
            config.InstallFolder = reader.ReadString();
            break;
        case isc_info_svc_get_env_lock:
            config.LockFolder = reader.ReadString();
            break;
        case isc_info_svc_get_env_msg:
            config.MessageFolder = reader.ReadString();
            break;
        case isc_info_svc_user_dbpath:
            config.SecurityDatabase = reader.ReadString();
            break;
        default:
            TServiceOutputReader::Unexpected();
        }
    }
    return config;
}

// ---------------------------------------------------------------------------------------

void TIBControlService::StartService() {
    // Checked before building, because an override of BuildStartParams may use up its input:
    // TIBSecurityService clears the user fields there, and they would be lost on a start that
    // could not run.
    CheckActive();
    BuildStartParams();
    InternalServiceStart();
}

void TIBControlService::InternalServiceStart() {
    // The parameters are taken out of the member, so each start needs a fresh build and a failed
    // one cannot be repeated with old bytes. StartParams() is empty afterwards.
    const QByteArray params = std::exchange(startParams_, QByteArray());
    if (params.isEmpty())
        IBError(ibeStartParamsError);
    GetMonitorHook()->NotifyServiceStart(objectName(), TraceFlags());
    const ISC_STATUS status =
        IBClient().isc_service_start(StatusVector(), Handle(), nullptr,
                                     ClientLength(params, ibeStartParamsError), params.constData());
    if (status != 0) {
        DropAttachment();
        RaiseServiceError("isc_service_start");
    }
}

// ---------------------------------------------------------------------------------------

void TIBSecurityService::SetSecurityAction(TSecurityAction action) {
    securityAction_ = action;
    if (action == TSecurityAction::ActionDeleteUser)
        ClearParams();
}

// Like the other flagged setters, this records that a value was assigned, not that it differs from
// the previous one. The user name and role have no flag, because they identify the request rather
// than a field to change.
void TIBSecurityService::SetPassword(const QString& password) {
    password_ = password;
    modifyFlags_ |= ModifyPassword;
}

void TIBSecurityService::SetFirstName(const QString& name) {
    firstName_ = name;
    modifyFlags_ |= ModifyFirstName;
}

void TIBSecurityService::SetMiddleName(const QString& name) {
    middleName_ = name;
    modifyFlags_ |= ModifyMiddleName;
}

void TIBSecurityService::SetLastName(const QString& name) {
    lastName_ = name;
    modifyFlags_ |= ModifyLastName;
}

void TIBSecurityService::SetUserID(int id) {
    userID_ = id;
    modifyFlags_ |= ModifyUserId;
}

void TIBSecurityService::SetGroupID(int id) {
    groupID_ = id;
    modifyFlags_ |= ModifyGroupId;
}

// Writes the members directly, since the setters would raise the flags again. The chosen action is
// kept.
void TIBSecurityService::ClearParams() {
    userName_.clear();
    sqlRole_.clear();
    password_.clear();
    firstName_.clear();
    middleName_.clear();
    lastName_.clear();
    userID_ = 0;
    groupID_ = 0;
    modifyFlags_ = 0;
}

void TIBSecurityService::Loaded() {
    // The base call may attach, and it ends the loading state. Clearing afterwards also drops the
    // flags that the setters raised during loading, which would otherwise mark those fields for
    // the next modification.
    TIBControlAndQueryService::Loaded();
    ClearParams();
}

void TIBSecurityService::BuildStartParams() {
    QByteArray params;
    switch (securityAction_) {
    case TSecurityAction::ActionAddUser:
        params = AddUserParams();
        break;
    case TSecurityAction::ActionDeleteUser:
        params = DeleteUserParams();
        break;
    case TSecurityAction::ActionModifyUser:
        params = ModifyUserParams();
        break;
    case TSecurityAction::ActionDisplayUser:
        break; // nothing to send
    }
    // Reached only if the builder did not raise, so after a rejected user name the entered fields
    // are still there to correct. For ActionDisplayUser the bytes are empty, and
    // InternalServiceStart answers with ibeStartParamsError.
    SetStartParams(params);
    ClearParams();
}

// The action code comes first, then its items. The flags are not consulted: both ids are always
// sent, even as 0, while texts left empty are omitted.
QByteArray TIBSecurityService::AddUserParams() const {
    if (userName_.isEmpty() || userName_.contains(QLatin1Char(' ')))
        IBError(ibeStartParamsError);
    QByteArray params(1, char(isc_action_svc_add_user));
    AddStartString(params, isc_spb_sql_role_name, sqlRole_);
    AddStartString(params, isc_spb_sec_username, userName_);
    AddStartInteger(params, isc_spb_sec_userid, userID_);
    AddStartInteger(params, isc_spb_sec_groupid, groupID_);
    AddStartString(params, isc_spb_sec_password, password_);
    AddStartString(params, isc_spb_sec_firstname, firstName_);
    AddStartString(params, isc_spb_sec_middlename, middleName_);
    AddStartString(params, isc_spb_sec_lastname, lastName_);
    return params;
}

QByteArray TIBSecurityService::DeleteUserParams() const {
    if (userName_.isEmpty())
        IBError(ibeStartParamsError);
    QByteArray params(1, char(isc_action_svc_delete_user));
    AddStartString(params, isc_spb_sql_role_name, sqlRole_);
    AddStartString(params, isc_spb_sec_username, userName_);
    return params;
}

// Sends only what was assigned since the last clearing. After SetUserName("ANA") and SetGroupID(0)
// the flags are 16, so the request holds the action, the name and a group id of 0; the flag is
// what tells that 0 from an id never set.
QByteArray TIBSecurityService::ModifyUserParams() const {
    if (userName_.isEmpty())
        IBError(ibeStartParamsError);
    QByteArray params(1, char(isc_action_svc_modify_user));
    AddStartString(params, isc_spb_sql_role_name, sqlRole_);
    AddStartString(params, isc_spb_sec_username, userName_);
    if (modifyFlags_ & ModifyUserId)
        AddStartInteger(params, isc_spb_sec_userid, userID_);
    if (modifyFlags_ & ModifyGroupId)
        AddStartInteger(params, isc_spb_sec_groupid, groupID_);
    if (modifyFlags_ & ModifyPassword)
        AddStartString(params, isc_spb_sec_password, password_);
    if (modifyFlags_ & ModifyFirstName)
        AddStartString(params, isc_spb_sec_firstname, firstName_);
    if (modifyFlags_ & ModifyMiddleName)
        AddStartString(params, isc_spb_sec_middlename, middleName_);
    if (modifyFlags_ & ModifyLastName)
        AddStartString(params, isc_spb_sec_lastname, lastName_);
    return params;
}
