/*
 * Looks up the format name, extension and dialog filter of a picture kind in one table, and stores
 * a picture's image together with its kind.
 */
#include "platform/forms/TPicture.h"

namespace {

// The file facts of each kind of picture.
struct TGraphicFacts {
    TGraphicClass Kind;
    const char* Format;
    const char* Extension;
    const char* Filter;
};

constexpr TGraphicFacts kFacts[] = {
    {gcBitmap, "BMP", ".bmp", "Mapas de bits (*.bmp)|*.bmp"},
    {gcPNG, "PNG", ".png", "Imágenes PNG (*.png)|*.png"},
    {gcIcon, "ICO", ".ico", "Iconos (*.ico)|*.ico"},
    {gcJPEG, "JPG", ".jpg", "Imágenes JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg"},
};

const TGraphicFacts* FactsOf(TGraphicClass kind) {
    for (const TGraphicFacts& facts : kFacts)
        if (facts.Kind == kind)
            return &facts;
    // gcNone has no row; the three look-ups turn this null into an empty string.
    return nullptr;
}

} // namespace

QString GraphicFormat(TGraphicClass kind) {
    const TGraphicFacts* facts = FactsOf(kind);
    return facts ? QString::fromLatin1(facts->Format) : QString();
}

QString GraphicExtension(TGraphicClass kind) {
    const TGraphicFacts* facts = FactsOf(kind);
    return facts ? QString::fromLatin1(facts->Extension) : QString();
}

QString GraphicFilter(TGraphicClass kind) {
    const TGraphicFacts* facts = FactsOf(kind);
    // UTF-8, unlike the other two columns, because the descriptions contain accented letters.
    return facts ? QString::fromUtf8(facts->Filter) : QString();
}

void TPicture::SetImage(const QImage& image, TGraphicClass kind) {
    image_ = image;
    // An image and its kind stay in step: a null image becomes gcNone even when the default
    // gcBitmap is passed.
    kind_ = image.isNull() ? gcNone : kind;
    if (OnChange)
        OnChange();
}
