#pragma once

#include "base/properties.h"
#include "data/vexibdataset/frameworkdataset.h"
#include "fbaccess/IBDataSet.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class TDictionaryPlan;

extern template class TFrameworkDataSet<TIBDataSet>;

// The framework's editable dataset: a TIBDataSet with its data dictionary applied at every
// open, the framework's field classes, line counters, new-record initialisation, per-field
// protection and its commit policy (commit-retaining after insert, delete, scroll and
// refresh unless DelayCommit; never while it opens or closes).
class TVexIBDataSet : public TFrameworkDataSet<TIBDataSet> {
    Q_OBJECT
    Q_PROPERTY(QString TableName READ GetTableName WRITE SetTableName)
    Q_PROPERTY(QString Titulo READ Titulo WRITE SetTitulo)
    Q_PROPERTY(QString CondicionCampo READ CondicionCampo WRITE SetCondicionCampo)
    Q_PROPERTY(bool GranTabla READ GranTabla WRITE SetGranTabla)
    Q_PROPERTY(bool DelayCommit READ DelayCommit WRITE SetDelayCommit)
    Q_PROPERTY(bool DelayPost READ DelayPost WRITE SetDelayPost)
    Q_PROPERTY(bool PostSoloAlCambiar READ PostSoloAlCambiar WRITE SetPostSoloAlCambiar)
    Q_PROPERTY(bool CommitOnPost READ CommitOnPost WRITE SetCommitOnPost)
    Q_PROPERTY(bool ClaveAuto READ ClaveAuto WRITE SetClaveAuto)
    Q_PROPERTY(QString CampoInc READ CampoInc WRITE SetCampoInc)
    Q_PROPERTY(bool IncGenerador READ IncGenerador WRITE SetIncGenerador)
    Q_PROPERTY(QString CampoIncValor READ CampoIncValor)
    Q_PROPERTY(bool InsercionManual READ InsercionManual WRITE SetInsercionManual)
    Q_PROPERTY(bool RecargaDic READ RecargaDic WRITE SetRecargaDic)
    Q_PROPERTY(bool PProtegerNoNulo READ PProtegerNoNulo WRITE SetPProtegerNoNulo)
    Q_PROPERTY(bool ComprobarEtiqueta READ ComprobarEtiqueta WRITE SetComprobarEtiqueta)
    Q_PROPERTY(QString CampoCausante READ CampoCausante WRITE SetCampoCausante)
    Q_PROPERTY(TVexIBDataSet* DataSetCabecera READ DataSetCabecera WRITE SetDataSetCabecera)
    Q_PROPERTY(TNotifyEvent OnInicRegistro READ GetOnInicRegistro WRITE SetOnInicRegistro)
    Q_PROPERTY(TGetGeneradorEvent OnGetGenerador READ GetOnGetGenerador WRITE SetOnGetGenerador)
    Q_PROPERTY(TNotifyEvent OnSiguiente READ GetOnSiguiente WRITE SetOnSiguiente)
    Q_PROPERTY(TNotifyEvent OnAnterior READ GetOnAnterior WRITE SetOnAnterior)

public:
    Q_INVOKABLE explicit TVexIBDataSet(QObject* owner = nullptr);
    ~TVexIBDataSet() override;

    // --- Published settings of its own (the shared ones come with TFrameworkDataSet) ---
    virtual QString GetTableName() const { return tableName_; }
    virtual void SetTableName(const QString& value);
    TVexIBDataSet* DataSetCabecera() const { return dataSetCabecera_; }
    void SetDataSetCabecera(TVexIBDataSet* header) { dataSetCabecera_ = header; }

    // --- Members for the data source, the table and the dictionary routines ---
    // What applying the dictionary keeps from one open to the next.
    TDictionaryPlan* DictionaryPlan() const { return dictionaryPlan_.get(); }
    void AddCampoProtegido(const QString& condition, TField* field);
    void ClearCamposProtegidos();

    // Copies the settings of a TIBDataSet (and the framework's of a TVexIBDataSet), never
    // its connection, transaction, data source or generator field. Any other source raises
    // "Cannot assign a X to a Y.".
    virtual void Assign(const QObject* source);

    void Post() override;

    // Columns with a database default that the insert statement names: a new record that
    // leaves one empty is inserted without it, so the default applies, and is read again.
    void SetColumnasConDefecto(const QStringList& columns) { columnasConDefecto_ = columns; }
    const QStringList& ColumnasConDefecto() const { return columnasConDefecto_; }

protected:
    void InternalOpen() override;
    void DoAfterCancel() override;
    void DoAfterClose() override;
    void DoAfterPost() override;
    void DoBeforeInsert() override;
    void ChooseInsertSQL(TRecordBuffer buffer) override;

private:
    void ReadDictionaryWhenAsked();
    void CaptureOrderBy();
    void AssignFramework(const TVexIBDataSet& source);

    QString tableName_;
    QPointer<TVexIBDataSet> dataSetCabecera_;
    std::unique_ptr<TDictionaryPlan> dictionaryPlan_;
    QStringList columnasConDefecto_;
    QString insertCompleto_; // the insert statement as set, with every column
    QString insertElegido_;  // the text the last insert ran
};
