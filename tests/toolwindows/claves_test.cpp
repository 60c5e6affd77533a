#include "controls/vexdbedit/TVexDBEdit.h"
#include "data/vexibdataset.h"
#include "platform/dataset/TField.h"
#include "platform/grids/TCustomDBGrid.h"
#include "platform/grids/TDataSetTableModel.h"
#include "platform/grids/TRxColumn.h"
#include "shell/unitformdesigner.h"
#include "shell/unitformdicinterno.h"
#include "shell/unitformnumeracion.h"
#include "tests/toolwindows/tooldbtest.h"

#include <QTest>

namespace {

// The tool windows' modify statements find a row by its old key and leave the key alone, so
// on a stored row the window must not let the key change: the edit would look saved and the
// database would keep the old row.
class Claves : public ToolDbTest {
protected:
    enum Ventana { Diccionario, Formularios, Numeraciones };

    TFormCabLinDet* AbrirVentana(Ventana ventana) {
        TFormCabLinDet* form = nullptr;
        switch (ventana) {
        case Diccionario:
            form = Abrir<TFormDicInterno>();
            break;
        case Formularios:
            form = Abrir<TFormDesigner>();
            break;
        case Numeraciones:
            form = Abrir<TFormNumeracion>();
            break;
        }
        if (!form)
            return nullptr;
        DejarLista(form);
        // A header with rows below it.
        static const char* const cabeceras[][2] = {
            {"NOMBRE", "KUZ_X"}, {"CODIGO", "FACTURAS"}, {"TABLA", "FACTURA"}};
        EXPECT_TRUE(form->GetCab()->Locate(QLatin1String(cabeceras[ventana][0]),
                                           QLatin1String(cabeceras[ventana][1])));
        SettleLevels(form);
        return form;
    }
};

// Where the window lets the user type into the field: data edits on it and the cells of its
// grid columns on the current row.
struct Controles {
    QList<TVexDBEdit*> edits;
    QList<QModelIndex> celdas;
};

Controles ControlesDe(TForm* form, TDataSet* dataSet, const QString& campo) {
    Controles controles;
    for (TVexDBEdit* edit : form->findChildren<TVexDBEdit*>())
        if (edit->DataSource() && edit->DataSource()->DataSet() == dataSet &&
            edit->DataField() == campo)
            controles.edits << edit;
    for (TCustomDBGrid* grid : form->findChildren<TCustomDBGrid*>()) {
        if (grid->DataSet() != dataSet)
            continue;
        const QList<TRxColumn*>& columns = grid->Columns();
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i]->FieldName == campo)
                controles.celdas << grid->Model()->index(grid->Model()->CurrentModelRow(), i);
    }
    return controles;
}

// Whether the field can be changed from the window (what its controls ask); when it cannot,
// no grid cell showing it opens an editor.
bool Cambiable(TForm* form, TDataSet* dataSet, const QString& campo) {
    const bool cambiable = dataSet->FieldByName(campo)->CanModify();
    if (!cambiable) {
        for (const QModelIndex& celda : ControlesDe(form, dataSet, campo).celdas)
            EXPECT_FALSE(celda.flags().testFlag(Qt::ItemIsEditable)) << campo.toStdString();
    }
    return cambiable;
}

// Typed into the field's data edit (when the window has one) as a user types.
void Teclear(TForm* form, TDataSet* dataSet, const QString& campo, const QString& texto) {
    const Controles controles = ControlesDe(form, dataSet, campo);
    if (controles.edits.isEmpty()) {
        if (dataSet->FieldByName(campo)->CanModify())
            dataSet->FieldByName(campo)->SetAsString(texto);
        return;
    }
    TVexDBEdit* edit = controles.edits.first();
    edit->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 2000));
    edit->selectAll();
    QTest::keyClicks(edit, texto);
    if (dataSet->State() == dsEdit || dataSet->State() == dsInsert)
        dataSet->UpdateRecord();
}

// A table over the key of every row these windows store: on a stored row the key cannot be
// changed from the window (its other columns can); a new row's key can until it is posted,
// and the row is stored with it.
TEST_F(Claves, AStoredRowsKeyIsReadOnlyAndANewRowsKeyIsTypedUntilPosted) {
    const struct {
        Ventana ventana;
        const char* dataSet;
        const char* campo;
        const char* otro; // a column of the same row that the window does write
        // A new row: its key, the other columns it needs, and where the database shows it.
        const char* nuevo;
        QList<QPair<const char*, const char*>> resto;
        const char* leer;
    } cases[] = {
        {Diccionario, "Cab", "NOMBRE", "DESCRIPCION", nullptr, {}, nullptr},
        {Diccionario, "Lin", "NOMBRE_CAMPO", "ETIQUETA", nullptr, {}, nullptr},
        {Diccionario, "Lin", "NOMBRE_TABLA", "ETIQUETA", nullptr, {}, nullptr},
        {Formularios,
         "Cab",
         "CODIGO",
         "NOMBRE",
         "CLAVE_NUEVA",
         {{"NOMBRE", "Nueva"}},
         "select NOMBRE from Z_FORM where COD_APLICACION = 'KUZ' and CODIGO = 'CLAVE_NUEVA'"},
        {Formularios,
         "Lin",
         "CODIGO",
         "ETIQUETA",
         "PESTANA_NUEVA",
         {{"ETIQUETA", "Nueva"}},
         "select ETIQUETA from Z_FORM_PESTANA where CODIGO = 'PESTANA_NUEVA'"},
        {Numeraciones,
         "Cab",
         "TABLA",
         "COD_SISTEMA",
         "TABLA_NUEVA",
         {{"RECTIFICATIVO", "N"}, {"COD_SISTEMA", "Nueva"}},
         "select COD_SISTEMA from QTV_NUMERACION_TABLAS where TABLA = 'TABLA_NUEVA'"},
        {Numeraciones,
         "Lin",
         "MES",
         "NUMERO",
         "11",
         {{"RECTIFICATIVO", "N"}, {"ANNO", "2031"}, {"NUMERO", "1111"}},
         "select NUMERO from QTV_NUMERACION_CONTADOR where ANNO = 2031 and MES = 11"},
        {Numeraciones,
         "Lin",
         "ANNO",
         "NUMERO",
         "2032",
         {{"RECTIFICATIVO", "N"}, {"MES", "12"}, {"NUMERO", "1212"}},
         "select NUMERO from QTV_NUMERACION_CONTADOR where ANNO = 2032 and MES = 12"},
    };
    for (const auto& c : cases) {
        const QString campo = QLatin1String(c.campo);
        SCOPED_TRACE(QStringLiteral("%1.%2").arg(QLatin1String(c.dataSet), campo).toStdString());
        TFormCabLinDet* form = AbrirVentana(c.ventana);
        ASSERT_TRUE(form);
        auto* dataSet = form->findChild<TVexIBDataSet*>(QLatin1String(c.dataSet));
        ASSERT_TRUE(dataSet);
        ASSERT_FALSE(dataSet->IsEmpty());

        // A stored row: the key stays; the database and the window agree.
        const QString clave = dataSet->FieldByName(campo)->AsString();
        EXPECT_FALSE(Cambiable(form, dataSet, campo));
        EXPECT_TRUE(Cambiable(form, dataSet, QLatin1String(c.otro)));
        Teclear(form, dataSet, campo, QStringLiteral("99"));
        EXPECT_EQ(dataSet->FieldByName(campo)->AsString(), clave);
        EXPECT_EQ(dataSet->State(), dsBrowse);

        // A new row: its key is typed and stored with it; once posted it is fixed.
        if (c.nuevo) {
            dataSet->Append();
            EXPECT_TRUE(Cambiable(form, dataSet, campo));
            for (const auto& [otro, valor] : c.resto)
                dataSet->FieldByName(QLatin1String(otro))->SetAsString(QString::fromUtf8(valor));
            Teclear(form, dataSet, campo, QLatin1String(c.nuevo));
            EXPECT_EQ(dataSet->FieldByName(campo)->AsString(), QLatin1String(c.nuevo));
            dataSet->Post();
            form->IBT->CommitRetaining();
            EXPECT_EQ(Fuera(QLatin1String(c.leer)), QString::fromUtf8(c.resto.last().second));
            EXPECT_FALSE(Cambiable(form, dataSet, campo));
            dataSet->Delete();
            form->IBT->CommitRetaining();
            EXPECT_EQ(Fuera(QStringLiteral("select count(*) from (%1)").arg(QLatin1String(c.leer))),
                      QStringLiteral("0"));
        }
        // Cancelling a new row leaves the key fixed on the row the cursor returns to.
        if (c.nuevo) {
            dataSet->Append();
            dataSet->Cancel();
            EXPECT_FALSE(Cambiable(form, dataSet, campo));
        }
    }
}

} // namespace
