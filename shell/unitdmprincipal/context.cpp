/*
 * Checks the focused control for the action handlers and wraps dataset work so that position,
 * edits and commits stay consistent. RecorrerDataSet supplies the loop and hands it to
 * ConRecorrido, which saves the bookmark, holds commits back through TCommitUnico, runs the walk,
 * returns to the bookmark and then commits once. GrabarCambioPendiente is separate: handlers call
 * it before they filter or sort.
 */
#include "shell/unitdmprincipal/context.h"

#include "base/exception.h"
#include "controls/vexdbgrid.h"
#include "data/vexibdataset/dictionary.h"
#include "fbaccess/IBCustomDataSet.h"
#include "platform/dataset/TDataSet.h"
#include "shell/unitinitappbase.h"
#include "shell/vexoption.h"

#include <utility>

namespace {

const char* const kDelayCommit = "DelayCommit";

// Sets a framework dataset's DelayCommit for its life, then restores it and commits
// (retaining) once, as the first scroll would have.
class TCommitUnico {
public:
    // Only a TIBCustomDataSet that declares DelayCommit is managed. For others dataSet_ becomes
    // null and the destructor and Terminar do nothing. The property is looked up first because
    // Qt's setProperty would otherwise create a dynamic one.
    explicit TCommitUnico(TDataSet* dataSet) : dataSet_(qobject_cast<TIBCustomDataSet*>(dataSet)) {
        if (!dataSet_ || dataSet_->metaObject()->indexOfProperty(kDelayCommit) < 0) {
            dataSet_ = nullptr;
            return;
        }
        previo_ = dataSet_->property(kDelayCommit).toBool();
        dataSet_->setProperty(kDelayCommit, true);
    }
    ~TCommitUnico() {
        if (dataSet_)
            dataSet_->setProperty(kDelayCommit, previo_);
    }
    TCommitUnico(const TCommitUnico&) = delete;
    TCommitUnico& operator=(const TCommitUnico&) = delete;

    // Passes the saved value, since the property itself is true for as long as this object lives.
    void Terminar() {
        if (dataSet_)
            CommitRetainingUnlessDelayed(dataSet_->Transaction(), previo_);
    }

private:
    TIBCustomDataSet* dataSet_;
    bool previo_ = false;
};

} // namespace

TVexAppOpt* Opciones() {
    if (!InitApp || !InitApp->PrgOpt())
        throw Exception(QStringLiteral("No se han cargado las opciones del programa."));
    return InitApp->PrgOpt();
}

TVexDBGrid* ComoRejilla(QWidget* control) {
    return qobject_cast<TVexDBGrid*>(control);
}

bool RejillaSoloLectura(QWidget* control) {
    TVexDBGrid* grid = ComoRejilla(control);
    return grid && grid->ReadOnly();
}

bool RejillaSinInsercion(QWidget* control) {
    TVexDBGrid* grid = ComoRejilla(control);
    return grid && (grid->ReadOnly() || grid->HasOption(dgDisableInsert));
}

void ConRecorrido(TDataSet* dataSet, const std::function<void()>& recorrido) {
    dataSet->WithControlsDisabled([&] {
        const TBookmark marca = dataSet->GetBookmark();
        const auto volver = [&] {
            try {
                dataSet->GotoBookmark(marca);
            } catch (const std::exception&) {
                // The walk's result (or error) stands without the old position.
            }
        };
        // Created before the walk and destroyed after the return to the bookmark, so moving back
        // also happens with DelayCommit on.
        TCommitUnico commit(dataSet);
        try {
            recorrido();
        } catch (...) {
            // After a failed walk the position is restored but Terminar is skipped, so no commit
            // is made here. volver swallows its own errors, so the walk's exception is the one
            // that reaches the caller.
            volver();
            throw;
        }
        volver();
        commit.Terminar();
    });
}

void RecorrerDataSet(TDataSet* dataSet, const std::function<void()>& porRegistro) {
    ConRecorrido(dataSet, [&] {
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
            porRegistro();
    });
}

void GrabarCambioPendiente(TDataSet* dataSet) {
    if (!dataSet || (dataSet->State() != dsEdit && dataSet->State() != dsInsert))
        return;
    dataSet->CheckBrowseMode();
    // Reads the dataset's current setting; a dataset without the property yields an invalid
    // variant, which counts as false.
    if (auto* ib = qobject_cast<TIBCustomDataSet*>(dataSet))
        CommitRetainingUnlessDelayed(ib->Transaction(), ib->property(kDelayCommit).toBool());
}
