/*
 * Checks the zoom dialog that MostrarRegistro opens for a dataset: its title and one row for each
 * field. A watch made by VerZoom copies the dialog into a TVistaZoom and presses OK, which lets
 * MostrarRegistro return. The expectations are checked only after that, on the copy.
 */
#include "tests/actions/fixture.h"

#include "controls/vexbuttons/TVexBitBtn.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBQuery.h"
#include "shell/unitdlgzoom.h"

#include <QTest>

namespace {

// The zoom's title and rows as "label|value|name".
struct TVistaZoom {
    QString Titulo;
    QStringList Filas;
};

ModalWatch VerZoom(TVistaZoom& vista) {
    // Reads everything before the click, while the dialog and its list are still there. The view
    // must outlive the watch.
    return WhenModal<TDlgZoom>([&vista](TDlgZoom* d) {
        vista.Titulo = d->Caption();
        TDataSet* lista = d->Lista;
        for (lista->First(); !lista->Eof(); lista->Next())
            vista.Filas << d->ListaNomCampo->AsString() + u'|' + d->ListaContCampo->AsString() +
                               u'|' + d->ListaNomInt->AsString();
        QTest::mouseClick(d->BtnAceptar, Qt::LeftButton);
    });
}

} // namespace

TEST_F(ActionsTest, TheRecordDialogListsEveryFieldUnderTheQueryText) {
    auto* w = Abrir();
    TIBQuery query;
    query.SetDatabase(w->IBT->DefaultDatabase());
    query.SetTransaction(w->IBT);
    query.SQL()->SetText(
        QStringLiteral("select ID, NOMBRE, IMPORTE\nfrom ACC_REGISTRO\nwhere ID = 2"));
    query.Open();
    // Only this field gets a label of its own, so its row shows label and name apart; the other
    // two repeat the name.
    query.FieldByName("NOMBRE")->SetDisplayLabel(QStringLiteral("Nombre"));
    TVistaZoom vista;
    {
        const ModalWatch watch = VerZoom(vista);
        MostrarRegistro(&query);
    }
    // Line breaks are removed from the query text, not replaced by spaces, hence "IMPORTEfrom".
    EXPECT_EQ(vista.Titulo,
              QStringLiteral("Zoom - select ID, NOMBRE, IMPORTEfrom ACC_REGISTROwhere ID = 2"));
    EXPECT_EQ(vista.Filas, QStringList({"ID|2|ID", "Nombre|Dos|NOMBRE", "IMPORTE|2,25|IMPORTE"}));
}

TEST_F(ActionsTest, TheRecordDialogOfADatasetWithoutFieldsIsEmpty) {
    TVexIBDataSet ds;
    // There is no query text here and the test never opens the dataset, so the title falls back to
    // the table name.
    ds.SetTableName(QStringLiteral("ACC_REGISTRO"));
    TVistaZoom vista;
    {
        const ModalWatch watch = VerZoom(vista);
        MostrarRegistro(&ds);
    }
    EXPECT_EQ(vista.Titulo, QStringLiteral("Zoom - ACC_REGISTRO"));
    EXPECT_TRUE(vista.Filas.isEmpty());
}
