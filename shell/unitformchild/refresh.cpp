/*
 * Lets a window re-read records that were changed elsewhere, a few seconds after it hears of them.
 * AddDSetRefresco records the window's interest in a table both in Z_CONEXION_REFRESCO and in
 * refresco_, and QuitarDSetsRefresco removes both. RefrescarDataSet marks changed keys and starts
 * the timer. TimRefrescoTimer then commits the transactions that allow it and refreshes the marked
 * records, or tries again later while the user is editing.
 */
#include "base/exception.h"
#include "base/trace.h"
#include "data/vexdbutils/connection.h"
#include "data/vexdbutils/datasetlookups.h"
#include "data/vexibdataset/dataset.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TParams.h"
#include "shell/unitformchild.h"
#include "shell/unitformchild/dsetsrefresco.h"

#include <QTimer>

// The delayed refresh of registered datasets.

namespace {

// The longest window name that takes part in the refresh, in characters.
constexpr int kMaxFormName = 60;
// Milliseconds. The short interval serves the retry while a dataset is being edited and stays in
// force until a pass completes.
constexpr int kRetryInterval = 1000;
constexpr int kRefreshInterval = 5000;

// Runs a statement with :COD_FORM (and :NOMBRE_TABLA when given) in a read-write
// transaction of its own on the database, committed.
void RunOwnTransaction(TIBDatabase* database, const QString& sql, const QString& form,
                       const QString& table = QString()) {
    DBComponentsScope scope;
    CreateDBComponents({}, {}, {}, {}, database, scope.Transaction, scope.Query, true, true, false);
    scope.Query->SQL()->SetText(sql);
    scope.Query->ParamByName(QStringLiteral("COD_FORM"))->SetAsString(form);
    // Tests for null and not for empty, because the default argument is a null string and such a
    // statement has no :NOMBRE_TABLA to set.
    if (!table.isNull())
        scope.Query->ParamByName(QStringLiteral("NOMBRE_TABLA"))->SetAsString(table);
    scope.Query->ExecSQL();
    scope.Transaction->Commit();
}

bool Editing(const TDataSet* dataSet) {
    return dataSet->State() == dsEdit || dataSet->State() == dsInsert;
}

} // namespace

// Both registering and removing ask this first, so a window whose name is too long writes no rows
// and has none to delete.
bool TFormChild::RefreshNameFits() const {
    return objectName().size() <= kMaxFormName;
}

void TFormChild::AddDSetRefresco(TDataSet* DataSet, const QString& NombreTabla) {
    auto* dataSet = qobject_cast<TIBCustomDataSet*>(DataSet);
    if (!RefreshNameFits() || !dataSet)
        return;
    try {
        // A name given by the caller wins over the dataset's own table name. If both are empty,
        // nothing is registered.
        const QString table = NombreTabla.isEmpty() ? GetDataSetTableName(dataSet) : NombreTabla;
        TIBDatabase* database = dataSet->Database();
        if (!database || !database->Connected() || table.isEmpty() ||
            refresco_->Existe(table, dataSet))
            return;
        Trace(tlTrace, QStringLiteral("TFormChild.AddDSetRefresco: marcar dset ") +
                           dataSet->objectName() + QStringLiteral(" de tabla ") + table +
                           QStringLiteral(" para refrescar..."));
        // The row is written before the local entry is added: if the statement fails, refresco_
        // stays unchanged and a later call can try again. The name is stored in upper case, just
        // as the delete in QuitarDSetsRefresco looks for it.
        RunOwnTransaction(database,
                          QStringLiteral("update or insert into Z_CONEXION_REFRESCO (ID_CONEXION, "
                                         "COD_FORM, NOMBRE_TABLA) values (CURRENT_CONNECTION, "
                                         ":COD_FORM, :NOMBRE_TABLA) "),
                          objectName().toUpper(), table);
        refresco_->Add(table, dataSet);
    } catch (const std::exception& e) {
        Trace(tlError, QStringLiteral("AddDSetRefresco(") + objectName() + QStringLiteral("): ") +
                           MessageOf(e));
    }
}

void TFormChild::QuitarDSetsRefresco() {
    if (!RefreshNameFits() || refresco_->Count() == 0)
        return;
    // One delete per database, as the datasets may belong to several. Limpiar must come last
    // because it empties the list this loop reads.
    for (int i = 0; i < refresco_->DBCount(); ++i)
        RunOwnTransaction(refresco_->GetDB(i),
                          QStringLiteral("delete from Z_CONEXION_REFRESCO where "
                                         "ID_CONEXION=CURRENT_CONNECTION and COD_FORM=:COD_FORM "),
                          objectName().toUpper());
    refresco_->Limpiar();
}

void TFormChild::RefrescarDataSet(const QString& Texto) {
    Trace(tlTrace, QStringLiteral("TFormChild.RefrescarDataSet(") + Texto + QStringLiteral(")..."));
    // False when no dataset has the table or the keys were already marked. In both cases the timer
    // is left alone.
    if (!refresco_->Marcar(Texto)) {
        Trace(tlTrace, QStringLiteral("...refresco ya existe."));
        return;
    }
    Trace(tlTrace, QStringLiteral("...refresco nuevo."));
    // QTimer restarts on start(): a running timer keeps "5 s after the first new mark".
    if (!TimRefresco->isActive())
        TimRefresco->start();
}

void TFormChild::TimRefrescoTimer() {
    if (destroying_)
        return;
    Trace(tlTrace, QStringLiteral("TFormChild.TimRefrescoTimer..."));
    TimRefresco->stop();
    // Transactions that must not be committed here, because one of their datasets does not commit
    // on post and may hold changes the user has yet to confirm.
    QList<TIBTransaction*> excluded;
    QList<TIBTransaction*> registered;
    for (int i = 0; i < refresco_->TransCount(); ++i)
        registered << refresco_->GetTrans(i);
    // Looks at the window's other datasets too, not just the registered ones, since a commit
    // affects whatever shares the transaction.
    for (auto* dataSet : findChildren<TIBCustomDataSet*>()) {
        if (!dataSet->Active() || !registered.contains(dataSet->Transaction()))
            continue;
        if (const auto* vex = qobject_cast<TVexIBDataSet*>(dataSet);
            vex && !vex->CommitOnPost() && !excluded.contains(dataSet->Transaction())) {
            Trace(tlTrace, QStringLiteral("...no se puede hacer commit de la trans. ") +
                               dataSet->Transaction()->objectName() + QStringLiteral(" (") +
                               dataSet->objectName() + QStringLiteral(".CommitOnPost=False)..."));
            excluded << dataSet->Transaction();
        }
        // One dataset in edit or insert state puts off the whole pass. This happens before the
        // commit loop, so nothing has been committed or refreshed yet and the marks remain for the
        // next try.
        if (Editing(dataSet)) {
            Trace(tlTrace, QStringLiteral("...se está editando el dset ") + dataSet->objectName() +
                               QStringLiteral(" - reintentarlo en 1 segundo..."));
            TimRefresco->setInterval(kRetryInterval);
            TimRefresco->start();
            return;
        }
    }
    for (TIBTransaction* tr : registered) {
        if (excluded.contains(tr))
            continue;
        Trace(tlTrace, QStringLiteral("...commit retain de la trans. ") + tr->objectName() +
                           QStringLiteral("..."));
        // Commits but keeps the transaction's context, so its open datasets are not closed.
        tr->CommitRetaining();
    }
    Trace(tlTrace, QStringLiteral("...refrescar datasets..."));
    // Follows the commits. Datasets in an excluded transaction are refreshed as well, just without
    // a commit.
    refresco_->Refrescar();
    Trace(tlTrace, QStringLiteral("...TFormChild.TimRefrescoTimer: resetear timer a 5 segundos."));
    // Undoes the shorter retry interval. The timer itself stays stopped until RefrescarDataSet
    // brings a new mark.
    TimRefresco->setInterval(kRefreshInterval);
}
