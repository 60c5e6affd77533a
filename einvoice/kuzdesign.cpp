/*
 * Writes the five statements of a header dataset from one description and lays out extra pages of
 * edits on its form. The statements share the table alias A and the key condition from Condicion,
 * except the insert, which has neither. On the form side, a page is created first and then filled
 * with column edits or single controls, and PaginaHecha tells whether the edits are there already.
 */
#include "einvoice/kuzdesign.h"

#include "base/stringlist.h"
#include "controls/VexorUtilsWin/layout.h"
#include "controls/vexdbedit.h"
#include "fbaccess/IBDataSet.h"
#include "platform/dataset/TDataSet.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "shell/unitformcablindet.h"

namespace {

constexpr int kColumnHeightLimit = 240;

// Key ID with prefix OLD_ gives "Where A.ID = :OLD_ID"; an empty prefix gives ":ID". At least one
// key is required, as an empty list leaves a bare "Where".
QString Condicion(const QStringList& claves, const QString& prefijo) {
    QStringList partes;
    for (const QString& clave : claves)
        partes << QStringLiteral("A.") + clave + QStringLiteral(" = :") + prefijo + clave;
    return QStringLiteral("Where ") + partes.join(QStringLiteral(" And "));
}

QString Refresco(const TSentenciasKuz& s) {
    QStringList columnas;
    // The alias goes before each column: NAME and CITY give "A.NAME, A.CITY". With no columns
    // listed, the star reads the whole row.
    for (const QString& columna : s.refrescar)
        columnas << QStringLiteral("A.") + columna;
    const QString lista = columnas.isEmpty() ? QStringLiteral("*") : columnas.join(u", ");
    return QStringLiteral("Select ") + lista + QStringLiteral("\nFrom ") + s.tabla +
           QStringLiteral(" A\n") + Condicion(s.claves, QString());
}

QString Actualizacion(const TSentenciasKuz& s) {
    QStringList asignaciones;
    for (const QString& columna : s.actualizar)
        asignaciones << QStringLiteral("  A.") + columna + QStringLiteral(" = :") + columna;
    // The new values use plain parameters and the condition uses OLD_ ones, so a row is still
    // found by its stored key when the key was edited.
    return QStringLiteral("Update ") + s.tabla + QStringLiteral(" A Set\n") +
           asignaciones.join(QStringLiteral(",\n")) + u'\n' +
           Condicion(s.claves, QStringLiteral("OLD_"));
}

QString Insercion(const TSentenciasKuz& s) {
    // One list feeds both the names and the parameters, which keeps them in the same order. A
    // column must not be in both claves and actualizar, or the insert would name it twice.
    const QStringList columnas = s.claves + s.actualizar;
    return QStringLiteral("Insert Into ") + s.tabla + QStringLiteral(" (") + columnas.join(u", ") +
           QStringLiteral(")\nValues (:") + columnas.join(QStringLiteral(", :")) + u')';
}

} // namespace

void DarSentencias(TIBDataSet* dataSet, const TSentenciasKuz& s) {
    dataSet->SelectSQL()->SetText(s.select.join(u'\n'));
    dataSet->RefreshSQL()->SetText(Refresco(s));
    dataSet->ModifySQL()->SetText(Actualizacion(s));
    dataSet->InsertSQL()->SetText(Insercion(s));
    dataSet->DeleteSQL()->SetText(QStringLiteral("Delete From ") + s.tabla +
                                  QStringLiteral(" A\n") + Condicion(s.claves, QString()));
}

TTabSheet* NuevaPaginaCab(TPageControl* pages, const QString& nombre, const QString& caption) {
    auto* pagina = new TTabSheet(pages);
    pagina->setObjectName(nombre);
    pagina->SetCaption(caption);
    return pagina;
}

bool PaginaHecha(TTabSheet* pagina) {
    // The search covers nested children as well. A page that holds only other controls, such as
    // check boxes, counts as not made yet.
    return !pagina->findChildren<TVexDBEdit*>().isEmpty();
}

void ColumnasEnPagina(TFormCabLinDet* form, TTabSheet* pagina, TDataSource* source,
                      const QStringList& columnas) {
    int extraWidth = 0;
    int extraHeight = 0;
    CrearCamposDeLista(source, pagina, columnas, kColumnHeightLimit, extraWidth, extraHeight);
    // The width is the header's to give once it is arranged, from what the fields measure.
    if (extraHeight > 0) {
        // Form and header panel grow by the same height, so the room outside the panel is not
        // reduced.
        form->resize(form->width(), form->height() + extraHeight);
        form->PanelCab->resize(form->PanelCab->width(), form->PanelCab->height() + extraHeight);
    }
}

void ColocarEnPagina(TTabSheet* pagina, QWidget* control) {
    // The place is sought with the control's current width and height, so it needs its final size
    // before this call.
    const TFieldPlace place = BuscarHuecoCampo(pagina, kFieldLabelOffset, control->width(),
                                               kColumnHeightLimit, control->height());
    // move() counts from the control's parent, which therefore has to be the page. show() is
    // needed because Qt leaves a child hidden when it is added to a parent already visible.
    control->move(place.left, place.top);
    control->show();
}

void MarcarContrasenas(TDataSet* dataSet, const QStringList& campos) {
    // Names without a field are passed over. The mark is a dynamic property of the field object
    // and lasts only as long as that object.
    for (const QString& nombre : campos)
        if (TField* campo = dataSet->FindField(nombre))
            campo->setProperty("EsContrasena", true);
}
