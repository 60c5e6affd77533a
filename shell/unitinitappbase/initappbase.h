#pragma once

#include "base/trace.h"
#include "shell/unitinitappbase/startenvironment.h"
#include "shell/vexoption/appoptions.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class TVexInstalacion;

// The framework's start-up: names the program's folders, reads the command line, loads the
// options, chooses the installation, sets up the trace, asks the lock service and has the
// credentials checked. It shows nothing itself: the three hooks are its only way to the
// user, so a subclass puts its dialogs there.
//
// Created in two phases through Crear, because a constructor cannot reach the subclass's
// hooks; freed with delete, which releases the options (saved when modified).
class TInitAppBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString NombreEmpresa READ NombreEmpresa)
    Q_PROPERTY(QString NombreApp READ NombreApp)
    Q_PROPERTY(QString AppVersion READ AppVersion)
    Q_PROPERTY(QString CarpetaPrograma READ CarpetaPrograma)
    Q_PROPERTY(QString NombrePrograma READ NombrePrograma)
    Q_PROPERTY(QString LineaComando READ LineaComando)
    Q_PROPERTY(QString CarpetaInstal READ CarpetaInstal)
    Q_PROPERTY(QString CarpetaActual READ CarpetaActual)
    Q_PROPERTY(QString CarpetaPersonal READ CarpetaPersonal)
    Q_PROPERTY(QString CarpetaConfigSys READ CarpetaConfigSys)
    Q_PROPERTY(QString CarpetaConfigUsr READ CarpetaConfigUsr)
    Q_PROPERTY(QString CarpetaConfigUsrOld READ CarpetaConfigUsrOld)
    Q_PROPERTY(QString TraceFileName READ TraceFileName)
    Q_PROPERTY(QString IniFileNameIni READ IniFileNameIni)
    Q_PROPERTY(QString IniFileName READ IniFileName)
    Q_PROPERTY(QString VXKExt READ VXKExt)
    Q_PROPERTY(QString VXKFileName READ VXKFileName)
    Q_PROPERTY(QString ClaveInstalacion READ ClaveInstalacion)
    Q_PROPERTY(QString EulaFileName READ EulaFileName)
    Q_PROPERTY(QString ReadmeFileName READ ReadmeFileName)
    Q_PROPERTY(TVexAppOpt* PrgOpt READ PrgOpt)
    Q_PROPERTY(bool DBConnected READ DBConnected WRITE SetDBConnected)

public:
    TInitAppBase() = default;
    ~TInitAppBase() override;
    TInitAppBase(const TInitAppBase&) = delete;
    TInitAppBase& operator=(const TInitAppBase&) = delete;

    // A T started up. When the start-up raises, the options are released without saving,
    // the object is freed and the error propagates.
    template <class T>
    static T* Crear(const QString& Title, const QString& Ext, const QMetaObject* OptClass,
                    const QMetaObject* BaseOptClass, bool ForzarLogin,
                    bool EnCarpetaPrograma = false,
                    const StartEnvironment& env = StartEnvironment::FromProcess()) {
        T* result = new T();
        result->IniciarOLiberar(Title, Ext, OptClass, BaseOptClass, ForzarLogin, EnCarpetaPrograma,
                                env);
        return result;
    }

    // The start-up sequence; Crear runs it once.
    virtual void Inicializar(const QString& Title, const QString& Ext, const QMetaObject* OptClass,
                             const QMetaObject* BaseOptClass, bool ForzarLogin,
                             bool EnCarpetaPrograma, const StartEnvironment& env);

    // Hooks. The key when neither the command line nor the options name one: by default
    // the first entry's key, or empty.
    virtual QString GetClaveInstalacion();
    // Establishes the credentials, which it may change: by default true when the
    // connection, user and password are all given.
    virtual bool AbrirBaseDeDatos(QString& Conexion, QString& Usuario, QString& Grupo,
                                  QString& Contrasena, bool Forzar);
    // An error that must not stop the caller: by default raised.
    virtual void MostrarError(const QString& Texto);

    // The values the start-up traces at its end, each with its label, in order.
    QList<QPair<QString, QString>> Resumen() const;

    // When the database publishes a newer program, writes it into the start folder and
    // starts it from there: true when another instance was started and the caller must end.
    // Flag is not used.
    bool ActualizarPrograma(bool Flag);

    QString NombreEmpresa() const { return nombreEmpresa_; }
    QString NombreApp() const { return nombreApp_; }
    QString AppVersion() const { return appVersion_; }
    QString CarpetaPrograma() const { return carpetaPrograma_; }
    QString NombrePrograma() const { return nombrePrograma_; }
    QString LineaComando() const { return lineaComando_; }
    QString CarpetaInstal() const { return carpetaInstal_; }
    QString CarpetaActual() const { return carpetaActual_; }
    QString CarpetaPersonal() const { return carpetaPersonal_; }
    QString CarpetaConfigSys() const { return carpetaConfigSys_; }
    QString CarpetaConfigUsr() const { return carpetaConfigUsr_; }
    QString CarpetaConfigUsrOld() const { return carpetaConfigUsrOld_; }
    QString TraceFileName() const { return traceFileName_; }
    QString IniFileNameIni() const { return iniFileNameIni_; }
    QString IniFileName() const { return iniFileName_; }
    QString VXKExt() const { return vxkExt_; }
    QString VXKFileName() const { return vxkFileName_; }
    QString ClaveInstalacion() const { return claveInstalacion_; }
    QString EulaFileName() const { return eulaFileName_; }
    QString ReadmeFileName() const { return readmeFileName_; }
    TVexAppOpt* PrgOpt() const { return prgOpt_; }
    bool DBConnected() const { return dbConnected_; }
    void SetDBConnected(bool Value) { dbConnected_ = Value; }
    // The user cancelled the start's credentials dialog: why the database did not open (the
    // server's text), so that nothing asks again; empty otherwise.
    const QString& ConexionCancelada() const { return conexionCancelada_; }
    void SetConexionCancelada(const QString& Fallo) { conexionCancelada_ = Fallo; }

    TTraceLevel NivelTraceInicial() const { return nivelTraceInicial_; }
    bool LlamadoPorActualizacion() const { return llamadoPorActualizacion_; }
    bool GuardarPatron() const { return guardarPatron_; }
    const QStringList& OtrosParametros() const { return otrosParametros_; }

private:
    void IniciarOLiberar(const QString& Title, const QString& Ext, const QMetaObject* OptClass,
                         const QMetaObject* BaseOptClass, bool ForzarLogin, bool EnCarpetaPrograma,
                         const StartEnvironment& env);

    // The steps of the sequence, in order.
    void Nombrar(const QString& Title, const QString& Ext, const StartEnvironment& env);
    void LeerArgumentos(const StartEnvironment& env);
    void BuscarFicheroBase();
    void IniciarTraza(const QString& folder);
    void CrearOpciones(const QMetaObject* OptClass, const QMetaObject* BaseOptClass);
    // Loads an options file into the tree; a damaged one raises naming the file.
    void CargarOpciones(const QString& FileName);
    void ElegirClave();
    void CargarFicheroInstalacion();
    void BuscarConfiguracionAntigua(const TVexInstalacion& entrada);
    void GuardarCopiaPatron();
    void TrazaInstalacion();
    void ComprobarBaseDeDatos(bool ForzarLogin);
    void GuardarModificado();
    void CargarFicheroUltimoArgumento();
    void BuscarEulaReadme();
    void TrazarResumen(const QString& commandLine) const;
    void CargarEnCarpetaPrograma();

    QString NombreBase() const { return nombreBase_; }

    QString nombreEmpresa_;
    QString nombreApp_;
    QString appVersion_;
    QString carpetaPrograma_;
    QString nombrePrograma_;
    QString lineaComando_;
    QString carpetaInstal_;
    QString carpetaActual_;
    QString carpetaPersonal_;
    QString carpetaConfigSys_;
    QString carpetaConfigUsr_;
    QString carpetaConfigUsrOld_;
    QString traceFileName_;
    QString iniFileNameIni_;
    QString iniFileName_;
    QString vxkExt_;
    QString vxkFileName_;
    QString claveInstalacion_;
    QString eulaFileName_;
    QString readmeFileName_;
    TVexAppOpt* prgOpt_ = nullptr;
    bool dbConnected_ = false;
    QString conexionCancelada_;

    QString nombreBase_; // the program's file name without extension
    TTraceLevel nivelTraceInicial_ = tlNone;
    bool llamadoPorActualizacion_ = false;
    bool guardarPatron_ = false;
    QStringList otrosParametros_;
};

// The program's start-up object; set by the program's entry, cleared when it is freed.
extern TInitAppBase* InitApp;
