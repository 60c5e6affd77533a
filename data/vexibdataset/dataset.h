#pragma once

#include "base/properties.h"
#include "data/vexibdataset/linecounter.h"
#include "fbaccess/IBDataSet.h"

#include <QPointer>
#include <QString>

#include <memory>

class TDictionaryPlan;
class TRels;
class TStringList;

// The framework's editable dataset: a TIBDataSet with its data dictionary applied at every
// open, the framework's field classes, line counters, new-record initialisation, per-field
// protection and its commit policy (commit-retaining after insert, delete, scroll and
// refresh unless DelayCommit; never while it opens or closes).
class TVexIBDataSet : public TIBDataSet {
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

    // --- Published settings ---
    virtual QString GetTableName() const { return tableName_; }
    virtual void SetTableName(const QString& value);
    const QString& Titulo() const { return titulo_; }
    void SetTitulo(const QString& value) { titulo_ = value; }
    const QString& CondicionCampo() const { return condicionCampo_; }
    // Stores the text, then runs the after-open processing again when open.
    virtual void SetCondicionCampo(const QString& value);
    bool GranTabla() const { return granTabla_; }
    void SetGranTabla(bool on) { granTabla_ = on; }
    bool DelayCommit() const { return delayCommit_; }
    void SetDelayCommit(bool on) { delayCommit_ = on; }
    bool DelayPost() const { return delayPost_; }
    void SetDelayPost(bool on) { delayPost_ = on; }
    bool PostSoloAlCambiar() const { return postSoloAlCambiar_; }
    void SetPostSoloAlCambiar(bool on) { postSoloAlCambiar_ = on; }
    bool CommitOnPost() const { return commitOnPost_; }
    void SetCommitOnPost(bool on) { commitOnPost_ = on; }
    bool ClaveAuto() const { return claveAuto_; }
    void SetClaveAuto(bool on) { claveAuto_ = on; }
    const QString& CampoInc() const { return campoInc_; }
    void SetCampoInc(const QString& value) { campoInc_ = value; }
    bool IncGenerador() const { return incGenerador_; }
    void SetIncGenerador(bool on) { incGenerador_ = on; }
    const QString& CampoIncValor() const { return campoIncValor_; }
    bool InsercionManual() const { return insercionManual_; }
    void SetInsercionManual(bool on) { insercionManual_ = on; }
    bool RecargaDic() const { return recargaDic_; }
    void SetRecargaDic(bool on) { recargaDic_ = on; }
    bool PProtegerNoNulo() const { return pProtegerNoNulo_; }
    void SetPProtegerNoNulo(bool on) { pProtegerNoNulo_ = on; }
    bool ComprobarEtiqueta() const { return comprobarEtiqueta_; }
    void SetComprobarEtiqueta(bool on) { comprobarEtiqueta_ = on; }
    const QString& CampoCausante() const { return campoCausante_; }
    void SetCampoCausante(const QString& value) { campoCausante_ = value; }
    TVexIBDataSet* DataSetCabecera() const { return dataSetCabecera_; }
    void SetDataSetCabecera(TVexIBDataSet* header) { dataSetCabecera_ = header; }

    TNotifyEvent OnInicRegistro;
    TGetGeneradorEvent OnGetGenerador;
    TNotifyEvent OnSiguiente;
    TNotifyEvent OnAnterior;
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnInicRegistro)
    VEX_EVENT_ACCESSORS(TGetGeneradorEvent, OnGetGenerador)
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnSiguiente)
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnAnterior)

    // --- Members for the data source, the table and the dictionary routines ---
    TRels* Rels() const { return rels_.get(); }
    // What applying the dictionary keeps from one open to the next.
    TDictionaryPlan* DictionaryPlan() const { return dictionaryPlan_.get(); }
    // Condition text per line, the field as its object; rebuilt at each open.
    TStringList* CamposProtegidos() const { return camposProtegidos_.get(); }
    void AddCampoProtegido(const QString& condition, TField* field);
    void ClearCamposProtegidos();
    // The select's text after "ORDER BY ", captured at the first open.
    const QString& OrderByText() const { return orderByText_; }
    bool OrdenadoPorUsuario() const { return ordenadoPorUsuario_; }
    void SetOrdenadoPorUsuario(bool on) { ordenadoPorUsuario_ = on; }
    bool DicLeido() const { return dicLeido_; }
    // The generator or procedure of the line counter: "-" not searched yet, empty none.
    const QString& NombreGenerador() const { return nombreGenerador_; }

    // The dictionary entry's default filter of the field; empty without one.
    virtual void GetFiltroPorDefecto(const QString& fieldName, QString& filter) const;

    // Copies the settings of a TIBDataSet (and the framework's of a TVexIBDataSet), never
    // its connection, transaction, data source or generator field. Any other source raises
    // "Cannot assign a X to a Y.".
    virtual void Assign(const QObject* source);

    // Keeps DelayCommit True while the dataset opens or closes.
    void SetActive(bool value) override;
    void Post() override;
    const QMetaObject* GetFieldClass(TFieldType type) const override;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void DoAfterOpen() override;
    void DoAfterScroll() override;
    void DoAfterRefresh() override;
    void DoAfterInsert() override;
    void DoAfterDelete() override;
    void DoAfterCancel() override;
    void DoAfterClose() override;
    void DoAfterPost() override;
    void DoBeforeInsert() override;
    void DoOnNewRecord() override;

private:
    void CommitUnlessDelayed();
    // Evaluates the protection conditions; skipReadOnly leaves read-only fields alone.
    void ProtectFields(bool skipReadOnly);
    void AfterOpenProcessing();
    void TakeCaptions();
    void ReadDictionaryWhenAsked();
    void CaptureOrderBy();
    void AssignFramework(const TVexIBDataSet& source);

    QString tableName_;
    QString titulo_;
    QString condicionCampo_;
    bool granTabla_ = false;
    bool delayCommit_ = false;
    bool delayPost_ = false;
    bool postSoloAlCambiar_ = false;
    bool commitOnPost_ = true;
    bool claveAuto_ = false;
    QString campoInc_;
    bool incGenerador_ = false;
    QString campoIncValor_;
    bool insercionManual_ = false;
    bool recargaDic_ = false;
    bool pProtegerNoNulo_ = false;
    bool comprobarEtiqueta_ = false;
    QString campoCausante_;
    QPointer<TVexIBDataSet> dataSetCabecera_;

    std::unique_ptr<TRels> rels_;
    std::unique_ptr<TDictionaryPlan> dictionaryPlan_;
    std::unique_ptr<TStringList> camposProtegidos_;
    QString orderByText_;
    bool ordenadoPorUsuario_ = false;
    bool dicLeido_ = false;
    QString nombreGenerador_ = QStringLiteral("-");
};
