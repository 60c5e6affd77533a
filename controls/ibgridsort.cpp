/*
 * Turns a grid's list of sort fields into one comma-separated ORDER BY entry and hands it to the
 * Firebird dataset under the grid's name, raising a database error when the dataset refuses it.
 */
#include "controls/ibgridsort.h"

#include "fbaccess/IBCustomDataSet.h"
#include "platform/dataset/DBError.h"
#include "platform/grids/TGridSortEngine.h"

#include <QStringList>

namespace {

void SortIBDataSet(TDataSet* dataSet, const QList<TSortField>& fields, const QString& gridName) {
    QStringList terms;
    for (const TSortField& field : fields)
        terms.append(field.Descending ? field.FieldName + QStringLiteral(" DESC")
                                      : field.FieldName);
    // The cast is unchecked; it relies on this function being registered for the TIBCustomDataSet
    // class.
    auto* ds = static_cast<TIBCustomDataSet*>(dataSet);
    if (!ds->SetParsedSQLPart(1, gridName, true, terms.join(QStringLiteral(", "))))
        DatabaseError(
            QStringLiteral("No se puede ordenar por %1").arg(terms.join(QStringLiteral(", "))));
}

} // namespace

void RegisterIBGridSortEngine() {
    RegisterSortEngine(&TIBCustomDataSet::staticMetaObject, SortIBDataSet);
}
