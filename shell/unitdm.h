#pragma once

#include "base/datetime.h"
#include "base/stringlist.h"
#include "fbaccess/IBDatabase.h"

#include <QObject>
#include <QPointer>
#include <QString>

class TVexAppMenus;
class TVexCert;
class TVexDB;
class TVexorUDPListener;

// The data module of one opened company database: its connection and transactions, the
// connection and company data every bound window reads, and the command catalogue.
class TDM : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Conectado READ GetConectado WRITE SetConectado)

public:
    // Builds the components; the creation proper is DataModuleCreate.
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

    // Handlers of the module's creation and destruction.
    virtual void DataModuleCreate();
    virtual void DataModuleDestroy();

    virtual void EjecutarComando(QObject* Sender, const QString& Texto);
    virtual void SetSimulacion(int Valor);
    virtual void SetExcelPath(const QString& Ruta);
    virtual void SetConectado(bool Valor);
    virtual bool GetConectado();
    virtual void MostrarMensaje(QObject* Sender, const QString& Titulo, const QString& Texto);
};
