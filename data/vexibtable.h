#pragma once

#include "base/properties.h"
#include "data/vexibdataset/linecounter.h"
#include "fbaccess/IBTable.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class TRels;
class TStringList;

// The framework's editable dataset over one table: a TIBTable whose generated select is
// narrowed to fixed values of some fields (ExcluirCampos = ExcluirValores) and ordered with
// descending fields (DescFieldNames), whose insert carries only the key, the excluded
// columns and the columns a record fills (so the table's defaults fill the rest), with the
// data dictionary applied at every open, line counters prepared before inserts and
// commit-retaining after inserts, deletes, scrolls and posts (never while it opens or
// closes).
class TVexIBTable : public TIBTable {
    Q_OBJECT
    Q_PROPERTY(TNotifyEvent OnSiguiente READ GetOnSiguiente WRITE SetOnSiguiente)
    Q_PROPERTY(TNotifyEvent OnAnterior READ GetOnAnterior WRITE SetOnAnterior)
    Q_PROPERTY(bool GranTabla READ GranTabla WRITE SetGranTabla)
    Q_PROPERTY(TNotifyEvent OnInicRegistro READ GetOnInicRegistro WRITE SetOnInicRegistro)
    Q_PROPERTY(TGetGeneradorEvent OnGetGenerador READ GetOnGetGenerador WRITE SetOnGetGenerador)
    Q_PROPERTY(bool InsercionManual READ InsercionManual WRITE SetInsercionManual)
    Q_PROPERTY(QString CondicionCampo READ CondicionCampo WRITE SetCondicionCampo)
    Q_PROPERTY(QString Titulo READ Titulo WRITE SetTitulo)
    Q_PROPERTY(bool DelayCommit READ DelayCommit WRITE SetDelayCommit)
    Q_PROPERTY(bool DelayPost READ DelayPost WRITE SetDelayPost)
    Q_PROPERTY(bool PostSoloAlCambiar READ PostSoloAlCambiar WRITE SetPostSoloAlCambiar)
    Q_PROPERTY(bool ClaveAuto READ ClaveAuto WRITE SetClaveAuto)
    Q_PROPERTY(QString CampoInc READ CampoInc WRITE SetCampoInc)
    Q_PROPERTY(QString CampoIncValor READ CampoIncValor)
    Q_PROPERTY(bool RecargaDic READ RecargaDic WRITE SetRecargaDic)
    Q_PROPERTY(bool ComprobarEtiqueta READ ComprobarEtiqueta WRITE SetComprobarEtiqueta)
    Q_PROPERTY(bool CommitOnPost READ CommitOnPost WRITE SetCommitOnPost)
    Q_PROPERTY(bool PProtegerNoNulo READ PProtegerNoNulo WRITE SetPProtegerNoNulo)
    Q_PROPERTY(QString CampoCausante READ CampoCausante WRITE SetCampoCausante)
    Q_PROPERTY(QString ExcluirCampos READ ExcluirCampos WRITE SetExcluirCampos)
    Q_PROPERTY(QString ExcluirValores READ ExcluirValores WRITE SetExcluirValores)
    Q_PROPERTY(int NroExcluir READ NroExcluir)
    Q_PROPERTY(QString DescFieldNames READ DescFieldNames WRITE SetDescFieldNames)
    Q_PROPERTY(bool IncGenerador READ IncGenerador WRITE SetIncGenerador)

public:
    Q_INVOKABLE explicit TVexIBTable(QObject* owner = nullptr);
    ~TVexIBTable() override;

    TNotifyEvent OnSiguiente;
    TNotifyEvent OnAnterior;
    TNotifyEvent OnInicRegistro;
    TGetGeneradorEvent OnGetGenerador;
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnSiguiente)
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnAnterior)
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnInicRegistro)
    VEX_EVENT_ACCESSORS(TGetGeneradorEvent, OnGetGenerador)

    bool GranTabla() const { return granTabla_; }
    void SetGranTabla(bool on) { granTabla_ = on; }
    bool InsercionManual() const { return insercionManual_; }
    void SetInsercionManual(bool on) { insercionManual_ = on; }
    const QString& CondicionCampo() const { return condicionCampo_; }
    // Stores the text, then runs the after-open step again when open.
    virtual void SetCondicionCampo(const QString& value);
    const QString& Titulo() const { return titulo_; }
    void SetTitulo(const QString& value) { titulo_ = value; }
    bool DelayCommit() const { return delayCommit_; }
    void SetDelayCommit(bool on) { delayCommit_ = on; }
    bool DelayPost() const { return delayPost_; }
    void SetDelayPost(bool on) { delayPost_ = on; }
    bool PostSoloAlCambiar() const { return postSoloAlCambiar_; }
    void SetPostSoloAlCambiar(bool on) { postSoloAlCambiar_ = on; }
    bool ClaveAuto() const { return claveAuto_; }
    void SetClaveAuto(bool on) { claveAuto_ = on; }
    const QString& CampoInc() const { return campoInc_; }
    void SetCampoInc(const QString& value) { campoInc_ = value; }
    const QString& CampoIncValor() const { return campoIncValor_; }
    bool RecargaDic() const { return recargaDic_; }
    void SetRecargaDic(bool on) { recargaDic_ = on; }
    bool ComprobarEtiqueta() const { return comprobarEtiqueta_; }
    void SetComprobarEtiqueta(bool on) { comprobarEtiqueta_ = on; }
    bool CommitOnPost() const { return commitOnPost_; }
    void SetCommitOnPost(bool on) { commitOnPost_ = on; }
    bool PProtegerNoNulo() const { return pProtegerNoNulo_; }
    void SetPProtegerNoNulo(bool on) { pProtegerNoNulo_ = on; }
    const QString& CampoCausante() const { return campoCausante_; }
    void SetCampoCausante(const QString& value) { campoCausante_ = value; }
    const QString& ExcluirCampos() const { return excluirCampos_; }
    void SetExcluirCampos(const QString& value) { excluirCampos_ = value; }
    const QString& ExcluirValores() const { return excluirValores_; }
    void SetExcluirValores(const QString& value) { excluirValores_ = value; }
    // The number of names in ExcluirCampos.
    virtual int NroExcluir() const;
    const QString& DescFieldNames() const { return descFieldNames_; }
    // A different value is stored; an open table switches its index again.
    virtual void SetDescFieldNames(const QString& value);
    bool IncGenerador() const { return incGenerador_; }
    void SetIncGenerador(bool on) { incGenerador_ = on; }

    // --- Unpublished state ---
    const QString& OrderByText() const { return orderByText_; }
    bool OrdenadoPorUsuario() const { return ordenadoPorUsuario_; }
    void SetOrdenadoPorUsuario(bool on) { ordenadoPorUsuario_ = on; }
    bool DicLeido() const { return dicLeido_; }
    const QString& NombreGenerador() const { return nombreGenerador_; }
    TRels* Rels() const { return rels_.get(); }
    TStringList* CamposProtegidos() const { return camposProtegidos_.get(); }

    // Exact, case-sensitive: a word of ExcluirCampos.
    virtual bool IsExcludedField(const QString& name) const;
    // The word of ExcluirValores at the field's place in ExcluirCampos; '' when not listed.
    QString ExclusionValue(const QString& name) const;
    virtual void GetFiltroPorDefecto(const QString& fieldName, QString& filter) const;
    // The insert statement's lines.
    TStringList* InsertSQL() const;
    // The dictionary's constant default of a column that the reduced insert does not take
    // as a parameter: kept here and written into the insert of every record that leaves
    // the column null. False for a column the insert always takes (key or excluded).
    bool KeepInsertConstant(const QString& column, const QString& value);

    // From a TIBTable its access-layer settings, from a TVexIBTable also the framework's;
    // other sources raise "Cannot assign a X to a Y.".
    virtual void Assign(const QObject* source);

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
    void DoBeforeInsert() override;
    void DoOnNewRecord() override;
    void StatementGenerated(TIBSQL* statement) override;
    void ChooseInsertSQL(TRecordBuffer buffer) override;

private:
    void RewriteSelect(TIBSQL* select);
    void RewriteInsert();
    bool IsBaseInsertColumn(const QString& column) const;
    void CommitUnlessDelayed();
    void ProtectFields(bool skipReadOnly);
    void AfterOpenProcessing();
    void TakeCaptions();
    void ApplyExclusions();
    void AssignFramework(const TVexIBTable& source);

    bool granTabla_ = false;
    bool insercionManual_ = false;
    QString condicionCampo_;
    QString titulo_;
    bool delayCommit_ = false;
    bool delayPost_ = false;
    bool postSoloAlCambiar_ = false;
    bool claveAuto_ = false;
    QString campoInc_;
    QString campoIncValor_;
    bool recargaDic_ = false;
    bool comprobarEtiqueta_ = false;
    bool commitOnPost_ = true;
    bool pProtegerNoNulo_ = false;
    QString campoCausante_;
    QString excluirCampos_;
    QString excluirValores_;
    QString descFieldNames_;

    QString orderByText_;
    bool ordenadoPorUsuario_ = false;
    bool dicLeido_ = false;
    bool orderByCaptured_ = false;
    bool incGenerador_ = false;
    QString nombreGenerador_ = QStringLiteral("-");
    std::unique_ptr<TRels> rels_;
    std::unique_ptr<TStringList> camposProtegidos_;

    QStringList baseInsertColumns_;                  // key and excluded columns: always inserted
    QStringList insertableColumns_;                  // every column an insert may carry
    QList<QPair<QString, QString>> insertConstants_; // column, SQL literal
};
