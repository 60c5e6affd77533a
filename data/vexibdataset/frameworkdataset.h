#pragma once

#include "base/properties.h"
#include "data/vexibdataset/linecounter.h"
#include "platform/dataset/DBTypes.h"

#include <QString>

#include <memory>

class TRels;
class TStringList;

// What the framework's editable datasets (TVexIBDataSet over a TIBDataSet, TVexIBTable over
// a TIBTable) add alike to the access layer's dataset: the shared settings and events, the
// dictionary's field classes, captions and field protection, and the commit policy
// (commit-retaining after insert, delete, scroll and refresh unless DelayCommit; never while
// it opens or closes). Each class publishes the settings and adds its own open, insert and
// post. Instantiated for TIBDataSet and TIBTable only (frameworkdataset.cpp).
template <class Base> class TFrameworkDataSet : public Base {
public:
    explicit TFrameworkDataSet(QObject* owner);
    ~TFrameworkDataSet() override;

    // --- Published settings ---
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

    TNotifyEvent OnInicRegistro;
    TGetGeneradorEvent OnGetGenerador;
    TNotifyEvent OnSiguiente;
    TNotifyEvent OnAnterior;
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnInicRegistro)
    VEX_EVENT_ACCESSORS(TGetGeneradorEvent, OnGetGenerador)
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnSiguiente)
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnAnterior)

    // --- Unpublished state ---
    TRels* Rels() const { return rels_.get(); }
    // Condition text per line, the field as its object; rebuilt at each open.
    TStringList* CamposProtegidos() const { return camposProtegidos_.get(); }
    // The select's text after its ORDER BY, captured at the first open.
    const QString& OrderByText() const { return orderByText_; }
    bool OrdenadoPorUsuario() const { return ordenadoPorUsuario_; }
    void SetOrdenadoPorUsuario(bool on) { ordenadoPorUsuario_ = on; }
    bool DicLeido() const { return dicLeido_; }
    // The generator or procedure of the line counter: "-" not searched yet, empty none.
    const QString& NombreGenerador() const { return nombreGenerador_; }

    // The dictionary entry's default filter of the field; empty without one.
    virtual void GetFiltroPorDefecto(const QString& fieldName, QString& filter) const;

    // Keeps DelayCommit True while the dataset opens or closes.
    void SetActive(bool value) override;
    const QMetaObject* GetFieldClass(TFieldType type) const override;

protected:
    void InternalClose() override;
    void DoAfterOpen() override;
    void DoAfterScroll() override;
    void DoAfterRefresh() override;
    void DoAfterInsert() override;
    void DoAfterDelete() override;
    // The new record's initial values; with ClaveAuto the record is posted at once, and a
    // failing post cancels the insert and raises.
    void DoOnNewRecord() override;

    // Whether the after-open processing may take captions from the current row.
    virtual bool HasCaptionRow() const;
    void AfterOpenProcessing();
    void CommitUnlessDelayed();
    // Evaluates the protection conditions; skipReadOnly leaves read-only fields alone.
    void ProtectFields(bool skipReadOnly);
    // The first steps of a post: a CampoCausante whose entry is not refreshed keeps the
    // posted row from being read back; CampoCausante is emptied.
    void TakeCampoCausante();
    // The last step of a post: commit-retaining when CommitOnPost and the transaction runs.
    void CommitAfterPost();
    // The line counter's settings as they stand, for the table of that name.
    TLineCounterRequest LineCounterRequest(const QString& tableName) const;
    // Copies the settings both classes assign from their own kind.
    void AssignSettings(const TFrameworkDataSet& source);
    // Closes from a destructor: a failure is traced with the prefix, never raised.
    void CloseForDestroy(const QString& tracePrefix);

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

    std::unique_ptr<TRels> rels_;
    std::unique_ptr<TStringList> camposProtegidos_;
    QString orderByText_;
    bool ordenadoPorUsuario_ = false;
    bool dicLeido_ = false;
    QString nombreGenerador_ = QStringLiteral("-");
};
