#pragma once

#include "base/stringlist.h"
#include "platform/forms/TForm.h"
#include "platform/grids/TImageList.h"
#include "platform/propstorage/TXMLPropStorage.h"
#include "shell/unitvexformbase.h"
#include "shell/vexappmenus/formmenu.h"

#include <QPointer>
#include <QString>

class TDataSet;
class TDataSource;
class TDM;
class TDMPrincipal;

// The window every window of the application derives from: bound to a company data module
// and to the application data module, with its own transaction, its window state kept in
// the installation's options file, the database menus with their short-cuts, the
// framework's keys, and the refresh and post requests of the other windows.
class TFormBase : public TVexFormBase {
    Q_OBJECT

public:
    explicit TFormBase(QWidget* owner = nullptr);
    ~TFormBase() override;

    // Components of the stored form.
    TIBTransaction* IBT;
    TXMLPropStorage* XMLPropStorage;
    TImageList* VexIcons;

    // Fields.
    QPointer<TVexFormMenu> FormMenu; // the catalogue's: it goes with the catalogue
    QPointer<TDMPrincipal> DMPrincipal;
    TWindowState EstadoRestaurado = wsNormal;
    TStringList* RefrescosPendientes; // sorted, duplicates ignored

    // Virtual methods of the framework form, in this order.
    // The published DataSource of the active control; null for a grid or a code tree view.
    virtual TDataSource* GetDataSourceEdicion();
    // Posts 5132 when the module changes to a non-null one after the window was created.
    virtual void SetDMPrincipal(TDMPrincipal* module);
    // DataModule when it is a TDM.
    virtual TDM* GetDM();
    // Run by 5132.
    virtual void DespuesDeRestaurar();
    // Run by 5126 and by the application data module.
    virtual void Notificar(quint8 Codigo, qint64 Valor);
    // Reopens the dataset, keeping its record, when it shows the table.
    virtual void RefrescarDataset(TDataSet* DataSet, const QString& Tabla, TStringList* Claves);
    // Decides which keys stay with the control and which the form handles.
    virtual void FiltroTecla(QWidget* Control, int Key, Qt::KeyboardModifiers Shift,
                             bool& UsarAtajos, bool& UsarAtajosBD, bool& AnularTecla);

    // Overridden from the window base.
    void SetDataModule(QObject* dataModule) override;
    void DespuesDeCrear() override;
    void FormCreate() override;
    void RestoreWindowState() override;
    // The window became the active one.
    virtual void Activate();

    // Published handlers.
    void FormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    // The storage's events, hooked once here: descendants override and call the inherited.
    virtual void XMLPropStorageRestoreProperties(QObject* Sender);
    void XMLPropStorageSavingProperties(QObject* Sender);
    // After the window's element was written; empty here.
    virtual void XMLPropStorageSaveProperties(QObject* Sender);
    void FormWindowStateChange(QObject* Sender);

    // Runs the refresh requests received and empties the list.
    void ProcesarRefrescos();

protected:
    // The short-cut of Key+Shift among FormMenu's items whose short-cut the database gave
    // (Propio false) or not (Propio true).
    void BuscarAtajoMenu(bool Propio, int Key, Qt::KeyboardModifiers Shift, bool& Handled);

    void DoClose(TCloseAction& action) override;
    bool event(QEvent* event) override;

    // Message handlers.
    void OnUWMNotify(TVexMessageEvent* message);
    void OnUWMPostDataSet(TVexMessageEvent* message);
    void OnUWMRefrescar(TVexMessageEvent* message);
    void OnUWMRestaurado(TVexMessageEvent* message);

private:
    void Centrar();
    void PonerEsquina(const QPoint& corner);
    // Moves the window the least that puts its frame inside the area.
    void TraerDentro(const QRect& area);
    void HandleFormMessage(TVexMessageEvent* message);
    // The actions of the keys table; may turn Enter into Tab.
    bool RunKeyAction(TDMPrincipal* module, QWidget* control, int& Key,
                      Qt::KeyboardModifiers Shift);
};
