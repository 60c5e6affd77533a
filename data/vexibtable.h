#pragma once

#include "base/properties.h"
#include "data/vexibdataset/frameworkdataset.h"
#include "fbaccess/IBTable.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class TStringList;

extern template class TFrameworkDataSet<TIBTable>;

// The framework's editable dataset over one table: a TIBTable whose generated select is
// narrowed to fixed values of some fields (ExcluirCampos = ExcluirValores) and ordered with
// descending fields (DescFieldNames), whose insert carries only the key, the excluded
// columns and the columns a record fills (so the table's defaults fill the rest), with the
// data dictionary applied at every open, line counters prepared before inserts and
// commit-retaining after inserts, deletes, scrolls and posts (never while it opens or
// closes).
class TVexIBTable : public TFrameworkDataSet<TIBTable> {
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

    // --- Published settings of its own (the shared ones come with TFrameworkDataSet) ---
    const QString& ExcluirCampos() const { return excluirCampos_; }
    void SetExcluirCampos(const QString& value) { excluirCampos_ = value; }
    const QString& ExcluirValores() const { return excluirValores_; }
    void SetExcluirValores(const QString& value) { excluirValores_ = value; }
    // The number of names in ExcluirCampos.
    virtual int NroExcluir() const;
    const QString& DescFieldNames() const { return descFieldNames_; }
    // A different value is stored; an open table switches its index again.
    virtual void SetDescFieldNames(const QString& value);

    // Exact, case-sensitive: a word of ExcluirCampos.
    virtual bool IsExcludedField(const QString& name) const;
    // The word of ExcluirValores at the field's place in ExcluirCampos; '' when not listed.
    QString ExclusionValue(const QString& name) const;
    // The insert statement's lines.
    TStringList* InsertSQL() const;
    // The dictionary's constant default of a column that the reduced insert does not take
    // as a parameter: kept here and written into the insert of every record that leaves
    // the column null. False for a column the insert always takes (key or excluded).
    bool KeepInsertConstant(const QString& column, const QString& value);

    // From a TIBTable its access-layer settings, from a TVexIBTable also the framework's;
    // other sources raise "Cannot assign a X to a Y.".
    virtual void Assign(const QObject* source);

    void Post() override;

protected:
    void InternalOpen() override;
    void DoBeforeInsert() override;
    void StatementGenerated(TIBSQL* statement) override;
    void ChooseInsertSQL(TRecordBuffer buffer) override;
    // Captions are taken when the table holds rows, wherever the cursor stands.
    bool HasCaptionRow() const override;

private:
    void RewriteSelect(TIBSQL* select);
    void RewriteInsert();
    bool IsBaseInsertColumn(const QString& column) const;
    void ApplyExclusions();
    void AssignFramework(const TVexIBTable& source);

    QString excluirCampos_;
    QString excluirValores_;
    QString descFieldNames_;
    bool orderByCaptured_ = false;

    QStringList baseInsertColumns_;                  // key and excluded columns: always inserted
    QStringList insertableColumns_;                  // every column an insert may carry
    QList<QPair<QString, QString>> insertConstants_; // column, SQL literal
};
