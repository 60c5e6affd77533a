/*
 * Fills a dataset's key field with the next value of a generator. Apply decides whether a value is
 * needed, then GetNextValue runs the text from NextValueSQL on the dataset's own database and
 * transaction.
 */
#include "fbaccess/IBGenerator.h"

#include "base/exception.h"
#include "base/format.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBSQL.h"

TIBGenerator::TIBGenerator(TIBCustomDataSet* owner) : QObject(owner), owner_(owner) {}

void TIBGenerator::SetIncrement(int value) {
    // Zero passes, and Gen_ID then returns the current value without advancing it.
    if (value < 0)
        throw Exception(QStringLiteral("A Generator Increment cannot be negative"));
    increment_ = value;
}

QString TIBGenerator::NextValueSQL() const {
    return Format(QStringLiteral("Select Gen_ID(%s,%d) as ID From RDB$Database"),
                  {generator_, increment_});
}

qint64 TIBGenerator::GetNextValue(TIBDatabase* database, TIBTransaction* transaction) const {
    // A local without an owner, so it is destroyed even when a check or the query raises.
    TIBSQL sql(nullptr);
    if (!database)
        IBError(ibeCannotSetDatabase);
    sql.SetDatabase(database);
    if (!transaction)
        IBError(ibeCannotSetTransaction);
    sql.SetTransaction(transaction);
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    sql.SQL()->SetText(NextValueSQL());
    sql.Prepare();
    sql.ExecQuery();
    const qint64 value = sql.FieldByName(QStringLiteral("ID"))->AsInt64();
    sql.Close();
    return value;
}

void TIBGenerator::Apply() {
    if (generator_.isEmpty() || field_.isEmpty())
        return;
    TField* field = owner_->FieldByName(field_);
    // A key that already has a value is kept, and no generator number is used up.
    if (field->IsNull())
        field->SetAsLargeInt(GetNextValue(owner_->Database(), owner_->Transaction()));
}
