#include "platform/forms/TPicture.h"

QString GraphicFormat(TGraphicClass kind) {
    switch (kind) {
    case gcBitmap:
        return QStringLiteral("BMP");
    case gcPNG:
        return QStringLiteral("PNG");
    case gcIcon:
        return QStringLiteral("ICO");
    case gcJPEG:
        return QStringLiteral("JPG");
    case gcNone:
        break;
    }
    return QString();
}

QString GraphicExtension(TGraphicClass kind) {
    switch (kind) {
    case gcBitmap:
        return QStringLiteral(".bmp");
    case gcPNG:
        return QStringLiteral(".png");
    case gcIcon:
        return QStringLiteral(".ico");
    case gcJPEG:
        return QStringLiteral(".jpg");
    case gcNone:
        break;
    }
    return QString();
}

QString GraphicFilter(TGraphicClass kind) {
    switch (kind) {
    case gcBitmap:
        return QStringLiteral("Mapas de bits (*.bmp)|*.bmp");
    case gcPNG:
        return QStringLiteral("Imágenes PNG (*.png)|*.png");
    case gcIcon:
        return QStringLiteral("Iconos (*.ico)|*.ico");
    case gcJPEG:
        return QStringLiteral("Imágenes JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg");
    case gcNone:
        break;
    }
    return QString();
}

void TPicture::SetImage(const QImage& image, TGraphicClass kind) {
    image_ = image;
    kind_ = image.isNull() ? gcNone : kind;
    if (OnChange)
        OnChange();
}
