/*
 * Reads from a dataset's dictionary how its filter field looks up values in another table, for the
 * code that builds and applies filter panels.
 */
#include "shell/unitformchild/filterpanel.h"

#include "base/vexutilsbase/texthelpers.h"
#include "data/vexdbdic.h"
#include "data/vexibdataset/dictionary.h"
#include "data/vexibdataset/fields.h"
#include "platform/dataset/TDataSet.h"

bool TFiltroLookUp::SameWordCounts() const {
    const TCharSet delims(";");
    return WordCount(datos, delims, false) == WordCount(excluir, delims, false);
}

TFiltroLookUp LookUpOf(TDataSet* dataSet) {
    TFiltroLookUp lookUp;
    const TDicInterno* dic = DataSetDictionary(dataSet);
    if (!dic || dic->CampoFiltrar.isEmpty())
        return lookUp;
    // Set before the checks below, so a result may carry a field while its texts are empty.
    // Callers therefore test tabla or campo as well.
    lookUp.field = dataSet->FindField(dic->CampoFiltrar);
    const auto* extras = dynamic_cast<const TVexFieldExtras*>(lookUp.field);
    // Only string and integer fields can drive a panel. A field that was not found fails the cast
    // above.
    if (!extras || !(qobject_cast<TVexIBStringField*>(lookUp.field) ||
                     qobject_cast<TVexIntegerField*>(lookUp.field)))
        return lookUp;
    lookUp.tabla = extras->OjearTabla();
    lookUp.campo = extras->OjearCampo();
    lookUp.datos = extras->OjearDatos();
    lookUp.excluir = extras->OjearExcluir();
    return lookUp;
}
