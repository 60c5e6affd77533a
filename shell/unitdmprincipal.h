#pragma once

#include "base/datetime.h"
#include "base/stringlist.h"
#include "platform/forms/TActionList.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TDataModule.h"
#include "shell/unitdm.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>

class QWidget;
class TApplicationProperties;
class TDataSet;
class TDataSource;
class TField;
class TForm;

// The application's single data module: the company modules it opened, which one is
// current, the application-wide exception and idle handlers, and the application's actions.
class TDMPrincipal : public TDataModule {
    Q_OBJECT

public:
    // Builds the components; the creation proper is DataModuleCreate (CreateDataModule,
    // whose set-up step may set ClaseDM and CodAplicacion first).
    explicit TDMPrincipal(QObject* owner = nullptr);
    ~TDMPrincipal() override;

    // Components. The actions are in VexActions in this order.
    TActionList* VexActions;
    TAction* DBInsertar;
    TAction* DBInsertarHijo;
    TAction* DBBorrar;
    TAction* DBPrimero;
    TAction* DBAnterior;
    TAction* DBSiguiente;
    TAction* DBUltimo;
    TAction* DBFiltrar;
    TAction* DBMostrarTodo;
    TAction* DBLista;
    TAction* DBOjear;
    TAction* DBOjearFiltrar;
    TAction* DBOrdenarASC;
    TAction* DBOrdenarDESC;
    TAction* DBOrdenarCLEAR;
    TAction* DBEscape;
    TAction* DBExportarExcel;
    TAction* DBImportarExcel;
    TAction* DBInformacionFiltro;
    TAction* DBInfoRegistro;
    TAction* DBTotales;
    TAction* DBFicha;
    TAction* DBCopiarAnterior;
    TAction* Salir;
    TAction* Copiar;
    TAction* Pegar;
    TAction* Cortar;
    TAction* Aceptar;
    TAction* Cancelar;
    TAction* Imprimir;
    TAction* Preliminar;
    TAction* Importar;
    TAction* Exportar;
    TAction* Abrir;
    TAction* Guardar;
    TAction* GuardarComo;
    TAction* NavCtrlPgDown;
    TAction* NavCtrlPgUp;
    TAction* NavAbajo;
    TAction* NavArriba;
    TAction* NavIzquierda;
    TAction* NavDerecha;
    TAction* NavIntro;
    TAction* GridBuscar;
    TAction* GridFiltrarRapido;
    TAction* GridColumnas;
    TApplicationProperties* AppProps;

    // Fields.
    QString CodAplicacion;
    QString NombreEquipo;
    QString UsuarioSO;
    TDateTime FechaTrabajo = 0;
    TApplication::TExceptionEvent OnExcepcion;
    bool AccionEjecutada = false; // set by an action's handler when it acted
    TDMClass ClaseDM;             // TDM unless the creator chose another
    // One line per opened database: connection entry "=" company short name; the line's
    // object is the company module.
    TStringList* ListaDM;
    int IdxDMActual = -1;
    // Why the first database did not open (the user cancelled its credentials): the
    // server's text; empty when it opened. The program's start ends on it.
    QString FalloPrimeraBD;
    bool ModoPrueba = false;
    // The longest pause at the end of the destruction, in milliseconds: it lets the
    // listener threads of the company modules end, and ends as soon as none is running.
    int EsperaAlLiberar = 1500;

    // The context of the focused control and the active window.
    virtual TDataSource* GetDataSourceActivo();
    virtual bool DataSetActivo(TDataSource* DataSource);
    virtual TForm* GetFormActivo();
    virtual TForm* GetVentanaActiva();
    virtual QWidget* GetControlVentanaActiva();
    virtual QWidget* GetControlActivo();
    // The connection entry of the current module.
    virtual QString GetConnectionStr();
    virtual void SetFechaTrabajo(TDateTime Fecha);
    // Today's date, without time, until one is set.
    virtual TDateTime GetFechaTrabajo();
    virtual void SetExcelPath(const QString& Ruta);
    virtual void SetModoPrueba(bool Valor);
    // The module at IdxDMActual; null when the index is outside the list.
    virtual TDM* GetDMActual();
    virtual void SetIdxDMActual(int Index);
    // Notificar of every framework window on screen.
    virtual void Notificar(quint8 Codigo, qint64 Valor);
    // Titulo CR LF Texto to every framework window on screen (message 5131).
    virtual void EnviarTexto(const QString& Titulo, const QString& Texto);
    // Runs the action of that name: true when its handler acted. A name the list does not
    // hold does nothing.
    virtual bool EjecutarAccion(const QString& Accion);
    // The same with Sender (the control or menu item that asked) as the handler's sender;
    // a disabled or unassigned action does not run.
    virtual bool EjecutarAccion(const QString& Accion, QObject* Sender);
    // Whether the control's field (or the field) offers a look-up; the main window asks.
    virtual bool TieneOjear(QObject* controlOrField);

    // The field of the focused data control; null when none.
    TField* CampoActivo();
    // The file name proposed for a spreadsheet export of the dataset.
    void NombreFicheroExportacion(TDataSet* DataSet, QString& Fichero);
    // Null installs MostrarExcepcion.
    void SetOnExcepcion(const TApplication::TExceptionEvent& Handler);

    // The actions' handlers: each works on the active window, its focused control, that
    // control's data source and field, and sets AccionEjecutada when it acted.
    // Records and navigation.
    void DBInsertarExecute(QObject* Sender);
    void DBInsertarHijoExecute(QObject* Sender);
    void DBBorrarExecute(QObject* Sender);
    void DBPrimeroExecute(QObject* Sender);
    void DBAnteriorExecute(QObject* Sender);
    void DBSiguienteExecute(QObject* Sender);
    void DBUltimoExecute(QObject* Sender);
    void DBListaExecute(QObject* Sender);
    void DBOjearExecute(QObject* Sender);
    void DBOjearFiltrarExecute(QObject* Sender);
    void DBOrdenarASCExecute(QObject* Sender);
    void DBOrdenarDESCExecute(QObject* Sender);
    void DBOrdenarCLEARExecute(QObject* Sender);
    void DBEscapeExecute(QObject* Sender);
    void DBInfoRegistroExecute(QObject* Sender);
    void DBFichaExecute(QObject* Sender);
    void DBCopiarAnteriorExecute(QObject* Sender);
    void SalirExecute(QObject* Sender);
    void AceptarExecute(QObject* Sender);
    void CancelarExecute(QObject* Sender);
    void ImprimirExecute(QObject* Sender);
    void PreliminarExecute(QObject* Sender);
    void NavCtrlPgDownExecute(QObject* Sender);
    void NavCtrlPgUpExecute(QObject* Sender);
    void NavAbajoExecute(QObject* Sender);
    void NavArribaExecute(QObject* Sender);
    void NavIzquierdaExecute(QObject* Sender);
    void NavDerechaExecute(QObject* Sender);
    void NavIntroExecute(QObject* Sender);
    void GridBuscarExecute(QObject* Sender);
    void GridFiltrarRapidoExecute(QObject* Sender);
    void GridColumnasExecute(QObject* Sender);
    // Filters and totals.
    void DBFiltrarExecute(QObject* Sender);
    void DBMostrarTodoExecute(QObject* Sender);
    void DBInformacionFiltroExecute(QObject* Sender);
    void DBTotalesExecute(QObject* Sender);
    // Clipboard.
    void CopiarExecute(QObject* Sender);
    void CortarExecute(QObject* Sender);
    void PegarExecute(QObject* Sender);
    // Files and export.
    void DBExportarExcelExecute(QObject* Sender);
    void DBImportarExcelExecute(QObject* Sender);
    void ImportarExecute(QObject* Sender);
    void ExportarExecute(QObject* Sender);
    void AbrirExecute(QObject* Sender);
    void GuardarExecute(QObject* Sender);
    void GuardarComoExecute(QObject* Sender);

    // Other handlers.
    void MostrarExcepcion(QObject* Sender, const std::exception& E);
    void AppIdle(QObject* Sender, bool& Done);
    void DataModuleCreate() override;
    void DataModuleDestroy() override;

private:
    void CrearAcciones();
    // The active data source when its dataset is open; null otherwise.
    TDataSource* DataSourceAbierto();
    void Navegar(bool (*navegar)(QWidget*));
    void CambiarPestana(bool siguiente);
    void Ojear(bool filtrar);
    void Ordenar(bool ascendente);
    // Copy or cut by the focused control; cortar asks no hexadecimal question.
    void CopiarOCortar(QObject* Sender, bool cortar);
    void CargarTraducciones();
    void AbrirBasesDeDatos();
    // Creates the module of the new line entry "=" with IdxDMActual pointing at it.
    void CrearModulo(const QString& entrada);
    // Until no listener thread runs, at most EsperaAlLiberar.
    void EsperarListeners() const;

    bool creando_ = false;
    bool mostrandoExcepcion_ = false;
    bool hooksPuestos_ = false;
    QString ultimoErrorIdle_;
    TApplication::TShowMessageEvent mensajeAnterior_;
};

// The text of the totals box: label = total (rounded to 4 decimals) for each float,
// currency or BCD field, nulls skipped, then the record count. The dataset comes back to
// its record.
QString TextoTotales(TDataSet* DataSet);

// The SYLK export of the dataset's visible fields into the file, written whole (a failure
// leaves the previous file); the dataset comes back to its record. The number of rows.
int ExportarHojaDeCalculo(TDataSet* DataSet, const QString& Fichero);

// The entries of a ";"-separated list such as the connection list: none for '', empty ones
// between two ";" counted.
QStringList EntradasLista(const QString& lista);
