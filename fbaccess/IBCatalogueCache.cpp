#include "fbaccess/IBCatalogueCache.h"

#include "fbaccess/IBSQL.h"
#include "fbaccess/transactionscope.h"

namespace {
// Columns of a relation that have a computed expression or a default value. The column's
// own default (RDB$RELATION_FIELDS) counts as well as its domain's.
const char* const kRelationSQL =
    "Select F.RDB$COMPUTED_BLR, coalesce(R.RDB$DEFAULT_VALUE, F.RDB$DEFAULT_VALUE), "
    "R.RDB$FIELD_NAME from RDB$RELATION_FIELDS R, RDB$FIELDS F where R.RDB$RELATION_NAME = "
    ":RELATION and R.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME and ((not F.RDB$COMPUTED_BLR is NULL) "
    "or      (not F.RDB$DEFAULT_VALUE is NULL) or (not R.RDB$DEFAULT_VALUE is NULL)) ";
} // namespace

IBCatalogueCache::IBCatalogueCache(TIBDatabase* database) : database_(database) {}

IBCatalogueCache::~IBCatalogueCache() = default;

const IBCatalogueCache::Columns& IBCatalogueCache::ColumnsOf(const QString& relation) {
    auto it = relations_.constFind(relation);
    if (it == relations_.constEnd())
        it = relations_.insert(relation, Read(relation));
    return *it;
}

IBCatalogueCache::Columns IBCatalogueCache::Read(const QString& relation) {
    TransactionScope scope(database_->InternalTransaction());
    if (!statement_) {
        statement_ = std::make_unique<TIBSQL>(nullptr);
        statement_->SetDatabase(database_);
        statement_->SetTransaction(database_->InternalTransaction());
        statement_->GoToFirstRecordOnExecute = false;
        statement_->SQL()->SetText(QString::fromLatin1(kRelationSQL));
    }
    Columns columns;
    statement_->ParamByName(QStringLiteral("RELATION"))->SetAsString(relation);
    ++reads_;
    try {
        statement_->ExecQuery();
        while (const TIBSQLDA* row = statement_->Next())
            columns.insert(row->Vars(2)->AsString().trimmed(),
                           {!row->Vars(0)->IsNull(), !row->Vars(1)->IsNull()});
        statement_->Close();
    } catch (...) {
        try {
            statement_->Close();
        } catch (...) {
            // the error of the read is the one to report
        }
        throw;
    }
    scope.Commit();
    return columns;
}
