/*
 * Keeps the list of a window's datasets that wait for a delayed refresh, with the transactions and
 * databases they use. Add registers a pair, Marcar passes changed keys to the matching datasets,
 * and Refrescar later makes them re-read those records. The transaction and database lists are
 * derived from the entries, so a change to the entries must be followed by Rebuild or by clearing
 * the lists.
 */
#include "shell/unitformchild/dsetsrefresco.h"

#include "base/exception.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBDatabase.h"

namespace {

bool SameTable(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

[[noreturn]] void OutOfBounds(const char* method, int index) {
    throw Exception(QStringLiteral("TDSetsRefresco.") + QLatin1String(method) +
                    QStringLiteral(": index out of bounds (") + QString::number(index) +
                    QStringLiteral(")."));
}

} // namespace

TDSetsRefresco::TDSetsRefresco() = default;

TDSetsRefresco::~TDSetsRefresco() {
    Limpiar();
}

bool TDSetsRefresco::Existe(const QString& Tabla, const TIBCustomDataSet* DataSet) const {
    for (const Entry& entry : entries_)
        if (entry.dataSet == DataSet && SameTable(entry.table, Tabla))
            return true;
    return false;
}

void TDSetsRefresco::Add(const QString& Tabla, TIBCustomDataSet* DataSet) {
    if (!DataSet || Existe(Tabla, DataSet))
        return;
    // A dataset known under another table already has its destroyed connection and its place in
    // the lists. Connecting again would run Forget twice.
    bool known = false;
    for (const Entry& entry : entries_)
        known = known || entry.dataSet == DataSet;
    entries_.append({Tabla, DataSet});
    if (known)
        return;
    connect(DataSet, &QObject::destroyed, this, [this](QObject* gone) { Forget(gone); });
    Rebuild();
}

void TDSetsRefresco::Forget(QObject* dataSet) {
    entries_.removeIf([dataSet](const Entry& entry) {
        // QObject clears its QPointers before it emits destroyed, so the entries of the dying
        // dataset are recognised by the null test.
        return entry.dataSet.isNull() || entry.dataSet == dataSet;
    });
    Rebuild();
}

void TDSetsRefresco::Rebuild() {
    transactions_.clear();
    databases_.clear();
    for (const Entry& entry : entries_) {
        if (!entry.dataSet)
            continue;
        if (TIBTransaction* tr = entry.dataSet->Transaction(); tr && !transactions_.contains(tr))
            transactions_.append(tr);
        if (TIBDatabase* db = entry.dataSet->Database(); db && !databases_.contains(db))
            databases_.append(db);
    }
}

bool TDSetsRefresco::Marcar(const QString& Texto) {
    // Only the first semicolon splits: "T;1;2" gives table T and key list "1;2".
    const qsizetype semicolon = Texto.indexOf(u';');
    const QString table = semicolon < 0 ? Texto : Texto.left(semicolon);
    const QString keys = semicolon < 0 ? QString() : Texto.mid(semicolon + 1);
    bool added = false;
    for (const Entry& entry : entries_)
        if (entry.dataSet && SameTable(entry.table, table))
            added = entry.dataSet->AddRefreshKeyList(keys) || added;
    return added;
}

void TDSetsRefresco::Refrescar() {
    // A copy, so that entries added or removed during a refresh do not disturb the loop.
    const QList<Entry> entries = entries_;
    for (const Entry& entry : entries)
        if (entry.dataSet)
            entry.dataSet->RefreshChangedRecords();
}

void TDSetsRefresco::Limpiar() {
    // Without this, a dataset registered again after Limpiar would hold two connections.
    for (const Entry& entry : entries_)
        if (entry.dataSet)
            disconnect(entry.dataSet, &QObject::destroyed, this, nullptr);
    entries_.clear();
    transactions_.clear();
    databases_.clear();
}

TIBTransaction* TDSetsRefresco::GetTrans(int Index) const {
    // Valid indexes run from 0 to the count minus 1, and with an empty list any index raises.
    if (Index < 0 || Index >= TransCount())
        OutOfBounds("GetTrans", Index);
    return transactions_[Index];
}

TIBDatabase* TDSetsRefresco::GetDB(int Index) const {
    if (Index < 0 || Index >= DBCount())
        OutOfBounds("GetDB", Index);
    return databases_[Index];
}
