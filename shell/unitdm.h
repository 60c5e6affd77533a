#pragma once

#include "base/datetime.h"
#include "base/stringlist.h"
#include "fbaccess/IBDatabase.h"
#include "platform/forms/TDataModule.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>

class TDMPrincipal;
class TVexAppMenus;
class TVexQuery;
class TVexCert;
class TVexDB;
class TVexorUDPListener;

// The main window's messages pane, as a company module reaches it.
class IMostrarMensajes {
public:
    virtual ~IMostrarMensajes() = default;
    virtual void MostrarMensajes(const QString& Texto) = 0;
};

// The data module of one opened company database: its connection and transactions, the
// connection and company data every bound window reads, and the command catalogue.
class TDM : public TDataModule {
    Q_OBJECT
    Q_PROPERTY(bool Conectado READ GetConectado WRITE SetConectado)

public:
    // Builds the components; the creation proper is DataModuleCreate (CreateDataModule).
    explicit TDM(QObject* owner = nullptr);
    ~TDM() override;

    // Components.
    TIBDatabase* IBDBProd;
    TIBTransaction* IBTrProdRO;
    TIBTransaction* IBTrProdRW;

    // Fields, all public to the framework.
    QObject* FDMPrincipal = nullptr; // the owner: the application data module
    TStringList* Variables;          // sorted, case-insensitive name=value lines
    QPointer<TVexorUDPListener> ListenerUDP;
    int PuertoUDP = -1;
    QString CodAplicacion;
    QString ConnectionString;
    QString UserName;
    QString RoleName;
    QString Password;
    TVexDB* VexDB = nullptr;
    qint64 IdConexion = -1;
    QString EmpresaNombre;
    QString EmpresaNombreCorto;
    QString EmpresaCifNif;
    QString EmpresaTel;
    QString EmpresaEmail;
    QString EmpresaCodDivisa;
    QString ClaveInstalacion;
    QString ClaveInstalacionGrupo;
    int VersionBD = -1;
    TDateTime FechaServidor = 0;
    TVexCert* CertAut = nullptr;
    TVexCert* CertFirma = nullptr;
    int SimulacionConexion = 0;
    QString ExcelPath;
    TVexAppMenus* Menus = nullptr;
    // Told the name of each step of the creation as it ends ("connection", "registration",
    // "company data", "catalogue", "menus applied", "listener"); may be empty. Set it in the
    // creation's set-up step to time the steps.
    std::function<void(const char* Step)> OnStepDone;

    // Handlers of the module's creation and destruction.
    void DataModuleCreate() override;
    void DataModuleDestroy() override;

    virtual void EjecutarComando(QObject* Sender, const QString& Texto);
    virtual void SetSimulacion(int Valor);
    virtual void SetExcelPath(const QString& Ruta);
    virtual void SetConectado(bool Valor);
    virtual bool GetConectado();
    virtual void MostrarMensaje(QObject* Sender, const QString& Titulo, const QString& Texto);

    // Fills CertAut ('' or "AUT") and CertFirma ('' or "FIRMA") from the options' CERT.
    void CargarCertificados(const QString& Uso);
    // The listener's notices: a command arrived (main thread); the listener ended.
    void ComandoUDPRecibido(QObject* Sender);
    void ListenerUDPLiberado(QObject* Sender);

private:
    TDMPrincipal* Principal() const;
    // The steps of the creation.
    void Inicializar(TDMPrincipal* principal);
    void Conectar();
    void LeerCodAplicacion();
    QString UsuarioServidor();
    void RegistrarUsuario();
    void RegistrarConexion(TDMPrincipal* principal);
    void EjecutarSetConexion(const QVariantList& entradas);
    void LeerEmpresa();
    void TomarEmpresa(TVexQuery* query);
    void LeerVersion();
    void CargarMenus();
    void StepDone(const char* step) const;
    void BorrarDatosConexion();
    // The OnClick of the component of the first window on screen with that name.
    void PulsarComponente(const QString& form, const QString& comp);
};

// The class of the company modules that the application module creates: its name and how
// to make (and create) one for an owner.
struct TDMClass {
    QString ClassName;
    std::function<TDM*(QObject* owner)> Create;
};

template <class T> TDMClass DMClass() {
    static_assert(std::is_base_of_v<TDM, T>, "not a company data module");
    return TDMClass{QString::fromLatin1(T::staticMetaObject.className()),
                    [](QObject* owner) -> TDM* { return CreateDataModule<T>(owner); }};
}
