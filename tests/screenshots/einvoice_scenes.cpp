#include "base/trace.h"
#include "data/vexdb.h"
#include "einvoice/unitdmkuz.h"
#include "einvoice/unitdmprincipalkuz.h"
#include "einvoice/unitformdatosacceso.h"
#include "einvoice/unitformdatosemisor.h"
#include "einvoice/unitformnumdian.h"
#include "einvoice/unitformopciones.h"
#include "einvoice/unitformprincipalkuz.h"
#include "einvoice/unitinitapp.h"
#include "einvoice/unitoptionkuz.h"
#include "openmenu.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TPageControl.h"
#include "scenes.h"
#include "shell/unitformcablindet.h"
#include "tests/einvoice/demoinstallation.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/testmodules.h"

#include <QEventLoop>
#include <QTimer>

#include <QTemporaryDir>

#include <memory>

namespace {

// A copy of the demo database opened as the program opens it: the start-up over a temporary
// configuration, the main window and the application module. The scene owns them all and
// frees them in the program's order: windows, modules, start-up.
class EscenaKuz : public QWidget {
public:
    EscenaKuz()
        : db_({QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
               QStringLiteral("demo.sql")}) {
        inicio_.reset(TInitAppBase::Crear<TInitApp>(
            QStringLiteral("VexorKuz"), QStringLiteral(".vkx"), &TVexAppOptKuz::staticMetaObject,
            &TVexAppOptKuz::staticMetaObject, false, false, DemoInstallation(dir_, db_.Path())));
        InitApp = inicio_.get();
        Ventana = CreateForm<TFormPrincipalKuz>(this);
        Ventana->setGeometry(0, 0, 640, 360);
        Application()->SetMainForm(Ventana);
        modulo_ = CreateDataModule<TDMPrincipalKuz>(
            nullptr, std::function<void(TDMPrincipalKuz*)>(
                         [](TDMPrincipalKuz* m) { m->EsperaAlLiberar = 0; }));
        Ventana->DespuesDeCrear();
        Ventana->PonerTitulo();
    }
    ~EscenaKuz() override {
        delete Ventana;
        Application()->SetMainForm(nullptr);
        Liberar(modulo_);
        inicio_.reset();
        InitApp = nullptr;
        ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
    }
    EscenaKuz(const EscenaKuz&) = delete;
    EscenaKuz& operator=(const EscenaKuz&) = delete;

    TFormPrincipalKuz* Ventana = nullptr;

    // A window of the program on the company module (or another), which then owns the scene.
    template <class T> T* Abrir(TDM* dm = nullptr) {
        auto* form = new T(nullptr);
        form->DataModule = dm ? dm : qobject_cast<TDM*>(modulo_->ListaDM->Objects(0));
        form->DMPrincipal = modulo_;
        FinishFormCreation(form);
        form->ListaAlAbrir = false;
        setParent(form);
        hide();
        return form;
    }
    const TestDatabase& Db() const { return db_; }

private:
    QTemporaryDir dir_;
    TestDatabase db_;
    std::unique_ptr<TInitAppBase> inicio_;
    TDMPrincipalKuz* modulo_ = nullptr;
};

QWidget* VentanaPrincipalKuz() {
    auto* escena = new EscenaKuz;
    return escena->Ventana;
}

// The main window with one of its menus drawn open.
QWidget* MenuAbierto(TMenuItem* TFormPrincipalKuz::*menu) {
    auto* escena = new EscenaKuz;
    escena->Ventana->setGeometry(0, 0, 640, 480);
    DrawOpenMenu(escena->Ventana, escena->Ventana->MainMenu, escena->Ventana->*menu);
    return escena->Ventana;
}

// Lets the window lay out what its datasets opened.
QWidget* Asentada(QWidget* form) {
    form->resize(std::max(form->width(), 640), 420);
    form->show();
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    return form;
}

template <class T> QWidget* Ventana() {
    return Asentada((new EscenaKuz)->Abrir<T>());
}

// A company module connected as a user other than SYSDBA, owned by the window it serves.
class ModuloOperador : public QObject {
public:
    explicit ModuloOperador(const TestDatabase& db) : dm(std::make_unique<TDM>()) {
        dm->IBDBProd->SetDatabaseName(db.Path());
        dm->IBDBProd->Params()->AddStrings(
            {QStringLiteral("user_name=OPERADOR"), QStringLiteral("lc_ctype=WIN1252")});
        dm->IBDBProd->Open();
        vexDB = std::make_unique<ModuleVexDB>(*dm);
    }
    ~ModuloOperador() override {
        vexDB.reset();
        dm.reset();
    }
    std::unique_ptr<TDM> dm;
    std::unique_ptr<ModuleVexDB> vexDB;
};

// The access data as another user sees them: the password and the keys masked.
QWidget* DatosAccesoOperador(bool conexion) {
    auto* escena = new EscenaKuz;
    escena->Db().Isql(QStringLiteral(
        "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE T VARCHAR(63); BEGIN\n"
        "  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
        "INTO :T\n  DO EXECUTE STATEMENT 'GRANT SELECT ON \"' || T || '\" TO OPERADOR';\n"
        "  FOR SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES INTO :T\n"
        "  DO EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE \"' || T || '\" TO OPERADOR';\n"
        "END^\nSET TERM ; ^\nCOMMIT;"));
    auto* operador = new ModuloOperador(escena->Db());
    auto* form = escena->Abrir<TFormDatosAcceso>(operador->dm.get());
    // Freed before the scene, whose database it is connected to.
    operador->setParent(form);
    escena->setParent(nullptr);
    escena->setParent(form);
    escena->hide();
    if (conexion)
        form->PCCab->SetActivePage(form->TSCabConexion);
    return Asentada(form);
}

QWidget* Opciones(bool general) {
    auto* form = (new EscenaKuz)->Abrir<TFormOpciones>();
    if (general)
        form->PCCab->SetActivePage(form->TSCabGeneral);
    return Asentada(form);
}

// A catalogue as Configuración opens it: the grid window over its table.
QWidget* Catalogo(const QString& tabla) {
    auto* form = (new EscenaKuz)->Abrir<TFormCabLinDet>();
    form->SetCode(QStringLiteral("NOMBRE_TABLA=") + tabla + QStringLiteral(";TIPO_FORM=REJILLA"));
    Asentada(form);
    form->PonerTitulo();
    return form;
}

} // namespace

QList<Scene> EinvoiceScenes() {
    return {
        {QStringLiteral("einvoice_mainwindow_demo"), VentanaPrincipalKuz},
        {QStringLiteral("einvoice_mainwindow_configuracion"),
         [] { return MenuAbierto(&TFormPrincipalKuz::Configuracion); }},
        {QStringLiteral("einvoice_mainwindow_formularios"),
         [] { return MenuAbierto(&TFormPrincipalKuz::Formularios); }},
        {QStringLiteral("einvoice_numdian"), Ventana<TFormNumDian>},
        {QStringLiteral("einvoice_datosemisor"), Ventana<TFormDatosEmisor>},
        {QStringLiteral("einvoice_datosacceso_operador"),
         [] { return DatosAccesoOperador(false); }},
        {QStringLiteral("einvoice_datosacceso_operador_conexion"),
         [] { return DatosAccesoOperador(true); }},
        {QStringLiteral("einvoice_opciones_bds"), [] { return Opciones(false); }},
        {QStringLiteral("einvoice_opciones_general"), [] { return Opciones(true); }},
        {QStringLiteral("einvoice_catalogo_formas_pago"),
         [] { return Catalogo(QStringLiteral("FORMA_PAGO")); }},
        {QStringLiteral("einvoice_catalogo_poblaciones"),
         [] { return Catalogo(QStringLiteral("POBLACION")); }},
    };
}
