#include "shell/vexicons.h"

#include "platform/grids/TImageList.h"

#include <QPixmap>

namespace {

const char* const kNames[viCount] = {
    "aceptar",    "cancelar",    "nuevo",      "borrar",   "buscar",  "grabar",
    "anterior",   "siguiente",   "ojear",      "ficha",    "filtrar", "mostrartodo",
    "ordenarasc", "ordenardesc", "preliminar", "imprimir", "lista"};

} // namespace

void LoadVexIcons(TImageList* list) {
    list->Clear();
    for (const char* name : kNames)
        list->Add(QPixmap(QStringLiteral(":/vexicons/%1.xpm").arg(QLatin1String(name))));
}
