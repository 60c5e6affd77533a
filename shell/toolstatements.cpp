#include "shell/toolstatements.h"

#include "fbaccess/IBDataSet.h"
#include "platform/dataset/TDataLink.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"

#include <QPointer>

#include <memory>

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

// The modify statement finds the row by its old key and leaves the key as it was, so a key
// typed over a stored row would look saved and not be: the key fields the statement does not
// write are read-only but while a new row is being inserted. Fields made read-only by others
// stay so.
class ClaveFija : public QObject {
public:
    ClaveFija(TDataSet* dataSet, QStringList claves)
        : QObject(dataSet), claves_(std::move(claves)), link_(this) {
        // A source of its own, outside the window's tree: nothing looking for the window's
        // sources finds it.
        source_.SetDataSet(dataSet);
        link_.SetDataSource(&source_);
    }

private:
    class Link : public TDataLink {
    public:
        explicit Link(ClaveFija* owner) : owner_(owner) {}

    protected:
        void ActiveChanged() override { owner_->Aplicar(); }
        void EditingChanged() override { owner_->Aplicar(); }
        void DataSetChanged() override { owner_->Aplicar(); }

    private:
        ClaveFija* owner_;
    };

    void Aplicar() {
        TDataSet* dataSet = link_.DataSet();
        if (!dataSet || !dataSet->Active())
            return;
        const bool nueva = dataSet->State() == dsInsert;
        fijados_.removeIf([](const QPointer<TField>& f) { return f.isNull(); });
        for (const QString& clave : claves_) {
            TField* field = dataSet->FindField(clave);
            if (!field)
                continue;
            const bool fijado = fijados_.contains(field);
            if (nueva && fijado) {
                fijados_.removeOne(field);
                field->SetReadOnly(false);
            } else if (!nueva && !fijado && !field->ReadOnly()) {
                fijados_ << field;
                field->SetReadOnly(true);
            }
        }
    }

    const QStringList claves_;
    QList<QPointer<TField>> fijados_;
    TDataSource source_;
    Link link_;
};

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
    QStringList fijas;
    for (const QString& clave : t.clave)
        if (!t.modificar.contains(clave))
            fijas << clave;
    if (!fijas.isEmpty())
        new ClaveFija(dataSet, fijas);
}
