#pragma once

#include "base/exception.h"
#include "base/properties.h"
#include "base/stringlist.h"
#include "controls/vexmessages.h"
#include "fbaccess/IBDatabase.h"
#include "platform/dataset/DBTypes.h"
#include "platform/forms/TForm.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <type_traits>

class TDataSet;
class TDataSource;

using TAbrirDatasetsProc = std::function<void(QObject* Sender, bool& ContinuarAbrir)>;
using TAbrirDatasetProc = std::function<void(TDataSet* dset, bool& ContinuarAbrir)>;
Q_DECLARE_METATYPE(TAbrirDatasetsProc)
// TAbrirDatasetProc is the dataset layer's TFilterRecordEvent type, declared there.

// The root of every framework window: bound to a company data module and a transaction,
// opened with an Id and a command text, titled from its header dataset, accepted or
// cancelled with its pending edits.
//
// A window is made in two phases: the constructor chain builds the components, then
// CreateForm (or a registered TFormClass) runs Loaded, FormCreate and AfterConstruction on
// the finished object. A window made with new alone is incomplete.
class TVexFormBase : public TForm, public TVexFrameworkWindow {
    Q_OBJECT
    Q_PROPERTY(int Id READ Id WRITE SetId)
    Q_PROPERTY(QString Code READ Code WRITE SetCode)
    Q_PROPERTY(bool AbrirDatasets MEMBER AbrirDatasets)
    Q_PROPERTY(bool RefrescarDatasets MEMBER RefrescarDatasets)
    Q_PROPERTY(bool EsMDIChild MEMBER EsMDIChild)
    Q_PROPERTY(TIBTransaction* IBTransaction READ IBTransaction WRITE SetIBTransaction)
    Q_PROPERTY(bool AutoCommit MEMBER AutoCommit)
    Q_PROPERTY(QString Titulo READ Titulo WRITE SetTitulo)
    Q_PROPERTY(TNotifyEvent OnBeforeClose READ onBeforeClose WRITE setOnBeforeClose)
    Q_PROPERTY(TNotifyEvent OnPonerTitulo READ onPonerTitulo WRITE setOnPonerTitulo)
    Q_PROPERTY(TAbrirDatasetsProc OnAbrirDatasets READ onAbrirDatasets WRITE setOnAbrirDatasets)
    Q_PROPERTY(TAbrirDatasetProc OnAbrirDataset READ onAbrirDataset WRITE setOnAbrirDataset)

public:
    // owner null: a top-level window of the application; else a window owned (and freed) by
    // that form.
    explicit TVexFormBase(QWidget* owner = nullptr);
    ~TVexFormBase() override;

    int Id() const { return id_; }
    QString Code() const { return code_; }
    QString Titulo() const { return titulo_; }
    void SetTitulo(const QString& titulo);
    TIBTransaction* IBTransaction() const { return ibTransaction_; }

    bool AbrirDatasets = true;
    bool RefrescarDatasets = false;
    bool EsMDIChild = false;
    bool AutoCommit = true;
    TNotifyEvent OnBeforeClose;
    TNotifyEvent OnPonerTitulo;
    TAbrirDatasetsProc OnAbrirDatasets;
    TAbrirDatasetProc OnAbrirDataset;

    TStringList ParesCodigo;
    TStringList* Variables = nullptr; // the company module's list; it outlives its windows
    // The opener (a TForm). Kept as a plain object: it may be read while the opener is being
    // destroyed, when it is no longer a TForm; TellOpener checks with qobject_cast.
    QPointer<QObject> FormularioPadre;
    double Escala = 1.0;
    QPointer<QObject> DataModule;
    bool Creado = false;
    QList<QPointer<QObject>> VentanasDeshabilitadas; // windows, read like FormularioPadre

    virtual void ParseCode(const QString& text);
    virtual void SetCode(const QString& text);
    virtual void SetId(int id);
    virtual bool PostDatasets();
    virtual bool CancelDatasets();
    virtual TDataSource* GetDataSourceActivo();
    virtual TDataSet* GetDataSetActivo();
    virtual TDataSet* GetCab();
    virtual void AccionDiferida(TVexMessageEvent* message);
    virtual void DespuesDeCrear();
    virtual void DBControlOnExit(QObject* sender);
    virtual void SetEscala(double escala);
    virtual void SetIBTransaction(TIBTransaction* transaction);
    virtual void SetDataModule(QObject* dataModule);
    virtual void HijoCerrado(TForm* hijo);
    virtual void SetFocusControl(QWidget* control);
    virtual QString GetTitulo();
    virtual void DoAbrirDatasets();
    virtual void AbrirDataset(TDataSet* dataSet);
    virtual void PonerTitulo();
    void Aceptar() override;
    virtual void Cancelar();
    virtual void PostSetFocus(QWidget* control);
    virtual void DeshabilitarVentanas(bool tambienPropias);
    virtual void HabilitarVentanas();

    // The creation steps after the constructor chain, in this order; CreateForm runs them.
    virtual void Loaded();
    virtual void FormCreate();
    virtual void RestoreWindowState();
    virtual void AfterConstruction();

protected:
    void DoClose(TCloseAction& action) override;
    virtual void DoHide();
    virtual void DoShow();
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    bool Loading() const { return loading_; }
    // Ends the window's data work while the calling class's part is whole: posts the pending
    // edits (a new record nothing was typed into is cancelled; one whose post fails is traced
    // and cancelled, and an ECambioDescartado goes to the application's handler once the
    // window is gone), ends the transaction when AutoCommit holds, then cuts every event of
    // the window's own datasets, data sources and transactions. Ending the transaction closes the
    // datasets, whose events would otherwise run into a window whose derived part is gone. The
    // destructor of every window class whose windows hold datasets calls it first, so their edits
    // are posted through that class's hooks; later calls find nothing to do.
    void ReleaseData() noexcept;

private:
    friend void FinishFormCreation(TVexFormBase* form);

    TNotifyEvent onBeforeClose() const { return OnBeforeClose; }
    void setOnBeforeClose(const TNotifyEvent& e) { OnBeforeClose = e; }
    TNotifyEvent onPonerTitulo() const { return OnPonerTitulo; }
    void setOnPonerTitulo(const TNotifyEvent& e) { OnPonerTitulo = e; }
    TAbrirDatasetsProc onAbrirDatasets() const { return OnAbrirDatasets; }
    void setOnAbrirDatasets(const TAbrirDatasetsProc& e) { OnAbrirDatasets = e; }
    TAbrirDatasetProc onAbrirDataset() const { return OnAbrirDataset; }
    void setOnAbrirDataset(const TAbrirDatasetProc& e) { OnAbrirDataset = e; }

    bool ShownAsModal() const;
    void OpenSequence();
    void ScaleToolBars(double ratio);
    void DisableRemembering(TForm* form, bool tambienPropias);
    void HandleMessage(TVexMessageEvent* message);
    void TellOpener();
    void DeactivateTransaction();
    void EndPendingEdit(TDataSet* dataSet) noexcept;

    int id_ = 0;
    QString code_;
    QString titulo_;
    bool tituloDelRegistro_ = false; // titulo_ is a record's description: plain text
    QPointer<TIBTransaction> ibTransaction_;
    bool loading_ = true;
};

// Runs the creation steps on a constructed window: its name, Loaded, FormCreate, the state
// restore, AfterConstruction. When one raises the window is deleted and the error passes on.
void FinishFormCreation(TVexFormBase* form);

// Makes a framework window: the constructor chain, then the creation steps.
template <class T, class... Args> T* CreateForm(QWidget* owner, Args&&... args) {
    static_assert(std::is_base_of_v<TVexFormBase, T>, "not a framework window");
    static_assert(QtPrivate::HasQ_OBJECT_Macro<T>::Value,
                  "a window class needs Q_OBJECT: its class name names it");
    T* form = new T(owner, std::forward<Args>(args)...);
    FinishFormCreation(form);
    return form;
}

// A window class that can be made by its name.
struct TFormClass {
    QString ClassName;
    std::function<TForm*(QWidget* owner)> Create;
};

// A window's pending edit that could not be posted while the window was freed, and so was
// discarded: the window's title (else its name) and the reason.
class ECambioDescartado : public Exception {
public:
    ECambioDescartado(const QString& ventana, const QString& motivo);
    QString Ventana;
    QString Motivo;
};
// "Se ha descartado el cambio sin guardar de la ventana «V»:\nM"
QString SCambioDescartado(const QString& ventana, const QString& motivo);

class EClassNotFound : public Exception {
public:
    using Exception::Exception;
};

void RegisterFormClass(const TFormClass& formClass);
template <class T> void RegisterFormClass() {
    RegisterFormClass(TFormClass{QString::fromLatin1(T::staticMetaObject.className()),
                                 [](QWidget* owner) -> TForm* { return CreateForm<T>(owner); }});
}
// "La ventana «X» no está disponible en este programa.", X the class name without its
// leading T.
QString SVentanaNoDisponible(const QString& className);
// Raises EClassNotFound (the message above, the class name in the trace) for a name never
// registered.
const TFormClass& FindFormClass(const QString& className);
// The names of the registered classes.
QStringList FormClassNames();
// The windows of this library (shell/registershellforms.cpp: every shell window adds its
// line there).
void RegisterShellForms();

// Opens a window of the class from another one (see the notes on ownership and showing).
TForm* AbrirFormulario(TForm* owner, const TFormClass& clase, int id, const QString& code);
TForm* AbrirFormularioDeshabilitando(TForm* owner, const TFormClass& clase, int id,
                                     const QString& code);
