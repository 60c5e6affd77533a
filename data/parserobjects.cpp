/*
 * Binds a parse node to a connected database, transaction and query, and appends one node list to
 * another. The TParserIBDBObject constructor picks a Use method by the run-time class of the
 * object it gets; that method checks everything before it stores a pointer, so a failed check
 * throws and no node comes into being. The database, the transaction and a passed query are not
 * owned and must outlive the node's use of them.
 */
#include "data/parserobjects.h"

#include "base/exception.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBQuery.h"

void TParserObjectList::AddList(const TParserObjectList* other) {
    if (!other)
        return;
    // The count is fixed before the loop; read afresh each time, it would grow with every Add when
    // other is this list, and the loop would not end.
    const int count = other->Count();
    for (int i = 0; i < count; ++i)
        Add(other->Items(i));
}

namespace {
[[noreturn]] void CreateError(const char* what) {
    throw Exception(QStringLiteral("TParserIBDBObject.Create: aIBDBObject ") + QLatin1String(what));
}
} // namespace

TParserIBDBObject::TParserIBDBObject(TParserObjectKey key, QObject* aIBDBObject)
    : TParserBaseObject(key) {
    if (!aIBDBObject)
        CreateError("is not assigned");
    if (auto* query = qobject_cast<TParserQuery*>(aIBDBObject))
        UseQuery(query);
    else if (auto* database = qobject_cast<TIBDatabase*>(aIBDBObject))
        UseDatabase(database);
    else if (auto* transaction = qobject_cast<TIBTransaction*>(aIBDBObject))
        UseTransaction(transaction);
    else
        CreateError("must be of IB type");
}

// Defined here because deleting ownQuery_ needs the complete query class, which the header only
// declares.
TParserIBDBObject::~TParserIBDBObject() = default;

void TParserIBDBObject::UseQuery(TParserQuery* query) {
    if (!query->Database())
        CreateError("(IBQuery) has no database assigned");
    if (!query->Transaction())
        CreateError("(IBQuery) has no transaction assigned");
    if (!query->Database()->Connected())
        CreateError("(IBQuery), the database is not connected");
    query_ = query;
    database_ = query->Database();
    transaction_ = query->Transaction();
}

void TParserIBDBObject::UseDatabase(TIBDatabase* database) {
    if (!database->DefaultTransaction())
        CreateError("(IBDatabase) has no default transaction");
    if (!database->Connected())
        CreateError("(IBDatabase) is not connected");
    database_ = database;
    transaction_ = database->DefaultTransaction();
    CreateQuery();
}

void TParserIBDBObject::UseTransaction(TIBTransaction* transaction) {
    if (!transaction->DefaultDatabase())
        CreateError("(IBTransaction) has no database assigned");
    if (!transaction->DefaultDatabase()->Connected())
        CreateError("(IBTransaction), the default database is not connected");
    transaction_ = transaction;
    database_ = transaction->DefaultDatabase();
    CreateQuery();
}

// database_ and transaction_ must be set before this call, since the new query is given both.
void TParserIBDBObject::CreateQuery() {
    ownQuery_ = std::make_unique<TParserQuery>();
    ownQuery_->SetDatabase(database_);
    ownQuery_->SetTransaction(transaction_);
    query_ = ownQuery_.get();
}
