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

void TPicture::SetImage(const QImage& image, TGraphicClass kind) {
    image_ = image;
    kind_ = image.isNull() ? gcNone : kind;
    if (OnChange)
        OnChange();
}
