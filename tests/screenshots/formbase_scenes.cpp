/*
 * Pictures the framework's base window at normal size and enlarged by half. The sample class
 * builds all its contents in the constructor, and FrameworkWindow applies the scale once the
 * window is complete. As the class is declared with Q_OBJECT in a source file, the generated moc
 * code has to be included at the end.
 */
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPanel.h"
#include "platform/grids/TRxDBGrid.h"
#include "scenes.h"
#include "shell/unitvexformbase.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>

namespace {

// A framework window with a tool bar, an edit and a grid over a small table.
class TVentanaEjemplo : public TVexFormBase {
    Q_OBJECT

public:
    // The controls are created from top to bottom: the tool bar, the search panel and last the
    // grid, which is aligned to the client area. The window owns them directly or through the
    // panel, so nothing is freed by hand.
    explicit TVentanaEjemplo(QWidget* owner = nullptr) : TVexFormBase(owner) {
        SetTitulo(QStringLiteral("Clientes"));
        resize(560, 340);
        auto* bar = new QToolBar(this);
        const QStyle* look = style();
        bar->addAction(look->standardIcon(QStyle::SP_FileIcon), QStringLiteral("Nuevo"));
        bar->addAction(look->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Guardar"));
        bar->addAction(look->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Borrar"));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        SetAlign(bar, alTop);
        auto* top = new TPanel(this);
        top->resize(560, 40);
        SetAlign(top, alTop);
        auto* caption = new QLabel(QStringLiteral("Buscar"), top);
        // The label spans x 10 to 70 and the edit starts at 75. Both are 22 high at y 9, which
        // centres them in the 40 pixel panel.
        caption->setGeometry(10, 9, 60, 22);
        auto* edit = new QLineEdit(QStringLiteral("Ñandú"), top);
        edit->setGeometry(75, 9, 200, 22);
        auto* table = new TRxMemoryData(this);
        table->FieldDefs().Add(QStringLiteral("CODIGO"), ftInteger);
        table->FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 30);
        table->Open();
        // These narrow strings hold accented letters as UTF-8 and are decoded explicitly below.
        // The loop bound of 4 must change along with the number of names; the codes run from 101
        // to 104.
        const char* const names[] = {"Ñandú Café S.A.S.", "Distribuidora Andina",
                                     "Papelería El Sol", "Ferretería Núñez"};
        for (int i = 0; i < 4; ++i)
            table->AppendRecord({101 + i, QString::fromUtf8(names[i])});
        table->First();
        auto* source = new TDataSource(this);
        source->SetDataSet(table);
        auto* grid = new TRxDBGrid(this);
        // Changes only the point size on a copy of the grid's font, so the family and style are
        // kept.
        QFont font = grid->font();
        font.setPointSize(10);
        grid->setFont(font);
        grid->SetDataSource(source);
        grid->AddColumn(QStringLiteral("CODIGO"))->Title.Caption = QStringLiteral("Código");
        grid->AddColumn(QStringLiteral("NOMBRE"))->Title.Caption = QStringLiteral("Nombre");
        SetAlign(grid, alClient);
    }
};

QWidget* FrameworkWindow(double escala) {
    auto* window = CreateForm<TVentanaEjemplo>(nullptr);
    // Scaling comes after creation, so the controls placed by the constructor already exist when
    // it is applied. The plain scene passes 1.0 through the same path.
    window->SetEscala(escala);
    return window;
}

} // namespace

QList<Scene> FormBaseScenes() {
    return {
        {QStringLiteral("formbase_window"), [] { return FrameworkWindow(1.0); }},
        {QStringLiteral("formbase_window_scaled"), [] { return FrameworkWindow(1.5); }},
    };
}

#include "formbase_scenes.moc"
