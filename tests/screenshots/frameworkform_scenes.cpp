/*
 * Shows a form derived from the framework's base form, with every icon on a tool bar and an edit
 * and a grid bound to the same in-memory table. The constructor fills the table first and then
 * connects both controls through one data source, so they follow the same current record.
 * Everything is owned by the form or by a panel in it. The class uses Q_OBJECT inside a .cpp,
 * which is why the generated moc code is included at the end.
 */
#include "controls/vexdbedit.h"
#include "controls/vexdbgrid.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPanel.h"
#include "scenes.h"
#include "shell/unitformbase.h"
#include "shell/vexicons.h"

#include <QLabel>
#include <QToolBar>

namespace {

// A framework form with the framework's icons on a tool bar, a data edit and a data grid
// over a small table.
class TFormEjemplo : public TFormBase {
    Q_OBJECT

public:
    explicit TFormEjemplo(QWidget* owner = nullptr) : TFormBase(owner) {
        SetTitulo(QStringLiteral("Medios de pago"));
        resize(560, 340);
        auto* bar = new QToolBar(this);
        // The position of each text is the index of its icon, so the order must follow the icons.
        // A new icon needs a text here too: extra texts don't compile, but a missing one leaves a
        // null pointer and an action without text.
        const char* const hints[viCount] = {
            "Aceptar",      "Cancelar",      "Nuevo",      "Borrar",   "Buscar",  "Grabar",
            "Anterior",     "Siguiente",     "Ojear",      "Ficha",    "Filtrar", "Mostrar todo",
            "Ordenar asc.", "Ordenar desc.", "Preliminar", "Imprimir", "Lista"};
        for (int i = 0; i < viCount; ++i)
            bar->addAction(QIcon(VexIcons->Image(i)), QString::fromLatin1(hints[i]));
        SetAlign(bar, alTop);
        auto* table = new TRxMemoryData(this);
        // The fields are defined before Open, and AppendRecord gives its values in this same
        // order.
        table->FieldDefs().Add(QStringLiteral("CODIGO"), ftString, 4);
        table->FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 30);
        table->Open();
        const char* const rows[][2] = {{"EF", "Efectivo"},
                                       {"TD", "Tarjeta débito"},
                                       {"TC", "Tarjeta crédito"},
                                       {"TR", "Transferencia bancaria"}};
        // These texts carry accents and are read as UTF-8, while the plain ASCII hints above can
        // be read as Latin-1.
        for (const auto& row : rows)
            table->AppendRecord({QString::fromUtf8(row[0]), QString::fromUtf8(row[1])});
        // Appending leaves the cursor on the last row; going back to the first makes the edit show
        // Efectivo and the grid start there.
        table->First();
        auto* source = new TDataSource(this);
        source->SetDataSet(table);
        auto* top = new TPanel(this);
        // Only the height of 40 matters, as alTop stretches the width. The edit and its label are
        // placed by hand inside it.
        top->resize(560, 40);
        SetAlign(top, alTop);
        auto* caption = new QLabel(QStringLiteral("Nombre"), top);
        caption->setGeometry(10, 9, 60, 22);
        auto* edit = new TVexDBEdit(top);
        edit->setGeometry(75, 9, 220, 22);
        edit->SetDataSource(source);
        edit->SetDataField(QStringLiteral("NOMBRE"));
        auto* grid = new TVexDBGrid(this);
        grid->SetDataSource(source);
        TRxColumn* codigo = grid->AddColumn(QStringLiteral("CODIGO"));
        codigo->Title.Caption = QStringLiteral("Código");
        codigo->SetWidth(60);
        grid->AddColumn(QStringLiteral("NOMBRE"))->Title.Caption = QStringLiteral("Nombre");
        // The grid takes the space left under the tool bar and the panel.
        SetAlign(grid, alClient);
    }
};

} // namespace

QList<Scene> FrameworkFormScenes() {
    return {
        {QStringLiteral("frameworkform_window"),
         [] { return static_cast<QWidget*>(CreateForm<TFormEjemplo>(nullptr)); }},
    };
}

#include "frameworkform_scenes.moc"
