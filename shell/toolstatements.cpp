#include "shell/toolstatements.h"

#include "fbaccess/IBDataSet.h"

namespace {

// Every column put into the pattern (each "%1" becomes the column), joined.
QString Lista(const QStringList& columnas, const QString& patron, const QString& entre) {
    QStringList partes;
    for (const QString& columna : columnas)
        partes << QString(patron).replace(QStringLiteral("%1"), columna);
    return partes.join(entre);
}

QString Donde(const QStringList& clave, const QString& patron) {
    return QStringLiteral("\nWhere ") + Lista(clave, patron, QStringLiteral(" And "));
}

} // namespace

void AsignarSentencias(TIBDataSet* dataSet, const TTablaEditable& t) {
    const QString columnas = t.columnas.isEmpty()
                                 ? QStringLiteral("*")
                                 : Lista(t.columnas, QStringLiteral("A.%1"), QStringLiteral(", "));
    const QString seleccion = QStringLiteral("Select ") + columnas + QStringLiteral("\nFrom ") +
                              t.tabla + QStringLiteral(" A");
    const QString porClave = Donde(t.clave, QStringLiteral("A.%1 = :%1"));
    dataSet->SelectSQL()->SetText(t.resto.isEmpty() ? seleccion : seleccion + u'\n' + t.resto);
    dataSet->RefreshSQL()->SetText(seleccion + porClave);
    dataSet->DeleteSQL()->SetText(QStringLiteral("Delete From ") + t.tabla + QStringLiteral(" A") +
                                  porClave);
    dataSet->ModifySQL()->SetText(
        QStringLiteral("Update ") + t.tabla + QStringLiteral(" A Set\n  ") +
        Lista(t.modificar, QStringLiteral("A.%1 = :%1"), QStringLiteral(",\n  ")) +
        Donde(t.clave, QStringLiteral("A.%1 = :OLD_%1")));
    if (!t.insertar.isEmpty())
        dataSet->InsertSQL()->SetText(
            QStringLiteral("Insert Into ") + t.tabla + QStringLiteral(" (") +
            t.insertar.join(QStringLiteral(", ")) + QStringLiteral(")\nValues (") +
            Lista(t.insertar, QStringLiteral(":%1"), QStringLiteral(", ")) + u')');
}
