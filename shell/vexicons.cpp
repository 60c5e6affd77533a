#include "shell/vexicons.h"

#include "platform/grids/TImageList.h"

#include <QImage>
#include <QPixmap>

#include <vector>

namespace {

const char* const kNames[viCount] = {
    "aceptar",    "cancelar",    "nuevo",      "borrar",   "buscar",  "grabar",
    "anterior",   "siguiente",   "ojear",      "ficha",    "filtrar", "mostrartodo",
    "ordenarasc", "ordenardesc", "preliminar", "imprimir", "lista"};

// Decoded once: every window fills its list, and reading the pictures is most of that.
// Kept as images, which need no running application.
const std::vector<QImage>& Decoded() {
    static const std::vector<QImage> images = [] {
        std::vector<QImage> out;
        for (const char* name : kNames)
            out.emplace_back(QStringLiteral(":/vexicons/%1.xpm").arg(QLatin1String(name)));
        return out;
    }();
    return images;
}

} // namespace

void LoadVexIcons(TImageList* list) {
    list->Clear();
    for (const QImage& image : Decoded())
        list->Add(QPixmap::fromImage(image));
}
