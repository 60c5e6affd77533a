/*
 * Asks the client library for facts about an attached database and decodes the replies. The
 * getters go through Request, which checks the database, sends a single item code and hands back
 * the whole reply buffer, with a positive status raised as an error by Call. Numbers are then read
 * through TIBInfoReply, while the user names are walked byte by byte.
 */
#include "fbaccess/IBDatabaseInfo.h"

#include "base/codepages.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBInfoReply.h"

namespace {
constexpr int kIntegerReplySize = 512;
// Request passes the size to the client as a short, so it has to stay within 32767.
constexpr int kUserNamesReplySize = 20480;

// The integer of the reply's first item.
int DecodeInteger(const QByteArray& reply) {
    TIBInfoReply items(reply);
    if (!items.Next())
        IBError(ibeOutputParsingError);
    return int(items.Integer());
}
} // namespace

TIBDatabaseInfo::TIBDatabaseInfo(QObject* owner) : QObject(owner) {
    CheckIBLoaded();
    userNames_ = std::make_unique<TStringList>();
}

TIBDatabaseInfo::~TIBDatabaseInfo() = default;

ISC_STATUS TIBDatabaseInfo::Call(const char* entryPoint, ISC_STATUS errCode, bool raiseError) {
    if (raiseError && errCode > 0)
        IBDataBaseError(CP_NONE, entryPoint);
    return errCode;
}

QByteArray TIBDatabaseInfo::Request(char item, int bufferSize) {
    // The QPointer turns null when the database is destroyed, so that case also ends here.
    if (!database_)
        IBError(ibeDatabaseNotAssigned);
    database_->CheckActive();
    QByteArray reply(bufferSize, '\0');
    Call("isc_database_info",
         IBClient().isc_database_info(StatusVector(), database_->Handle(), 1, &item,
                                      short(bufferSize), reply.data()),
         true);
    return reply;
}

int TIBDatabaseInfo::IntegerItem(char item) {
    const QByteArray reply = Request(item, kIntegerReplySize);
    // A reply about another item (an error or a truncation mark) holds no value to decode.
    if (reply[0] != item)
        IBError(ibeOutputParsingError);
    return DecodeInteger(reply);
}

int TIBDatabaseInfo::GetPageSize() {
    return IntegerItem(char(isc_info_page_size));
}

int TIBDatabaseInfo::GetAllocation() {
    return IntegerItem(char(isc_info_allocation));
}

int TIBDatabaseInfo::DBSQLDialect() {
    const QByteArray reply = Request(char(isc_info_db_sql_dialect), kIntegerReplySize);
    // Unlike IntegerItem, a reply about another item is an accepted answer here, not an error.
    if (reply[0] != char(isc_info_db_sql_dialect))
        return 1;
    return DecodeInteger(reply);
}

TStringList* TIBDatabaseInfo::GetUserNames() {
    const QByteArray reply = Request(char(isc_info_user_names), kUserNamesReplySize);
    // Cleared only after the request succeeded, so a failed one leaves the previous names in
    // place.
    userNames_->Clear();
    int pos = 0;
    // Each entry: item, 2-byte length, then a counted name; a reply cut short ends the walk.
    while (pos + 4 <= reply.size() && reply[pos] == char(isc_info_user_names)) {
        // For a 4-byte name in an entry at 0, the count is read at 3, the name at 4, and the next
        // entry starts at 8.
        pos += 3;
        const int length = quint8(reply[pos]);
        ++pos;
        if (pos + length > reply.size())
            break;
        userNames_->Add(database_->ConvertToSys(reply.mid(pos, length)));
        pos += length;
    }
    return userNames_.get();
}
