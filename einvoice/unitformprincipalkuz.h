#pragma once

#include "shell/unitformprincipal.h"

// The e-invoicing program's main window: its Configuración and Formularios items open the
// application's windows and the catalogue grids.
class TFormPrincipalKuz : public TFormPrincipal {
    Q_OBJECT

public:
    explicit TFormPrincipalKuz(QWidget* owner = nullptr);

    // Configuración.
    TMenuItem* Datosdeacceso;
    TMenuItem* Datosemisor;
    TMenuItem* Numeracionesdian;
    TMenuItem* ConfiguracionN1;
    TMenuItem* Motivosdeabono;
    TMenuItem* Formasdepago;
    TMenuItem* Tiposdeiva;
    TMenuItem* Ivadeterceros;
    TMenuItem* Tiposderetencionvexor;
    TMenuItem* Tiposdeidentificacion;
    TMenuItem* Poblaciones;
    TMenuItem* ConfiguracionN2;
    TMenuItem* Mediosdepago;
    TMenuItem* Tiposdeoperacion;
    TMenuItem* Subtiposdeoperacion;
    TMenuItem* Tiposrespfiscal;
    TMenuItem* Tiposdetributo;
    TMenuItem* Tiposderetencion;
    // Formularios.
    TMenuItem* Documentos;
    TMenuItem* Resultados;

    void FormCreate() override;
    // Opens the window of the first item the sender stands for; never the framework's
    // tool windows, which this program does not offer. Always false.
    bool AbrirDesdeMenu(QObject* Item) override;
    // The exchanges and the access data open on the look-up's pairs; always false.
    bool AbrirFormularioTabla(TForm* Ventana, const QString& Tabla, const QString& Campos,
                              const QString& Valores, int Id, const QString& Filtro) override;
    // A check of the issue answer's reading on a sample held here; nothing is shown or kept.
    void PruebaClick(QObject* Sender);

protected:
    void DoShow() override;

private:
    // What an item opens: a window class with an empty code, or the grid of a table.
    struct Destino {
        TMenuItem* item;
        QString clase;
        QString codigo;
    };

    void BuildKuzMenu();
    QList<Destino> destinos_;
};
