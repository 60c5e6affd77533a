#pragma once

#include "controls/vexmessages.h"
#include "shell/unitdm.h"
#include "shell/unitformbase.h"

#include <QPointer>
#include <QString>

class TField;
class TMainMenu;
class TMenuItem;
class TStatusBar;
class TVexAppMenus;

// What the messages window offers the main window: a text appended to its list.
class TVexMessagesWindow {
public:
    virtual ~TVexMessagesWindow() = default;
    virtual void AnadirMensaje(const QString& Texto) = 0;
};

// The framework's main window: the application menu (its Formularios and Configuración
// menus filled from the database), the company switch, the title and status bar, the about
// box, the window list and messages window, and the look-up services for the data-aware
// controls. The application derives its own main window from it.
class TFormPrincipal : public TFormBase, public TVexMainFormServices, public IMostrarMensajes {
    Q_OBJECT

public:
    explicit TFormPrincipal(QWidget* owner = nullptr);
    ~TFormPrincipal() override;

    // Components of the stored form.
    TMainMenu* MainMenu;
    TMenuItem* Archivo;
    TMenuItem* Opciones;
    TMenuItem* ArchivoN1;
    TMenuItem* ArchivoN2;
    TMenuItem* Salir;
    TMenuItem* Configuracion;
    TMenuItem* Formularios;
    TMenuItem* Herramientas;
    TMenuItem* Consultas;
    TMenuItem* Diccionario;
    TMenuItem* Disenadorformularios;
    TMenuItem* Ayuda;
    TMenuItem* AcercaDe;
    TMenuItem* AyudaN1;
    TMenuItem* Listadeventanas;
    TMenuItem* Mensajes;
    TMenuItem* Prueba;
    TStatusBar* StatusBar;

    // New virtual methods, in this order.
    virtual void EmpresaClick(QObject* Sender);
    virtual void MenuItemClick(QObject* Sender);
    virtual bool AbrirDesdeMenu(QObject* Item);
    virtual bool EsComponente(const QObject* Componente, const QObject* Item);
    virtual bool AbrirFormularioTabla(TForm* Ventana, const QString& Tabla, const QString& Campos,
                                      const QString& Valores, int Id, const QString& Filtro);
    virtual QString TextoAcercaDe();
    void MostrarMensajes(const QString& Texto) override;
    virtual bool OjearCampo(TForm* Ventana, TField* Campo, int Id, const QString& Filtro);

    // Overridden.
    void DespuesDeCrear() override;
    void SetDataModule(QObject* dataModule) override;
    // Esc or the cancel action never close the main window.
    void Cancelar() override {}

    // Published handlers.
    void FormShow(QObject* Sender);
    void FormPonerTitulo(QObject* Sender);
    void SalirClick(QObject* Sender);
    void MenuClick(QObject* Sender);
    void AcercaDeClick(QObject* Sender);
    void ListadeventanasClick(QObject* Sender);
    void MensajesClick(QObject* Sender);

    // The about box's text.
    QString TextoAcercaDeCompleto();

    // The services of 5122, 5123 and 5125.
    int Ojear(QObject* control, bool filtrar) override;
    int TieneOjear(QObject* controlOrField) override;
    int ControlCreado(QObject* control) override;

protected:
    bool event(QEvent* event) override;
    bool CloseQuery() override;
    void DoShow() override;

private:
    void BuildMenu();
    TMenuItem* AddItem(TMenuItem* parent, const QString& name, const QString& caption,
                       const TNotifyEvent& onClick = {});
    void CrearItemsEmpresa();
    void MarcarEmpresaActual();
    // Replaces the database-made menu items with those of the current company's catalogue.
    void SeguirMenusEmpresa();
    void QuitarItemsDeBaseDatos();
    // The 5130 request: the focused field of the active framework window.
    void OjearCampoActivo();
    QString UsuarioOpciones() const;

    QPointer<TForm> mensajes_;
    QPointer<TVexAppMenus> menusEmpresa_; // whose items the menus hold
};

// The text a look-up writes for one pair of a window's code, in the literal pair form
// (NAME===VALUE, read by TVexDataSource::AddFiltroPar as an exact match of the value): the
// value quoted when it would not read back as that one value.
QString ParCodigo(const QString& Nombre, const QString& Valor);
