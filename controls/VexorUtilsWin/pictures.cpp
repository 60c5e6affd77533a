/*
 * Works out the graphic class of a file or stream, makes empty graphics of a class, and copies the
 * clipboard's image into a picture. A file name with a known extension is answered without opening
 * the file; any other goes on to the check of its first bytes. Icons are recognised by extension
 * alone, as the byte check has no case for them.
 */
#include "controls/VexorUtilsWin/pictures.h"

#include "base/streams.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>

#include <algorithm>

TGraphicClass TipoImagenArchivo(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QLatin1String("BMP"))
        return gcBitmap;
    if (ext == QLatin1String("PNG"))
        return gcPNG;
    if (ext == QLatin1String("ICO"))
        return gcIcon;
    if (ext == QLatin1String("JPG") || ext == QLatin1String("JPEG"))
        return gcJPEG;
    TFileStream file(fileName, TFileMode::fmOpenRead);
    return TipoImagen(file);
}

TGraphicClass TipoImagen(TStream& stream) {
    unsigned char b[8] = {};
    stream.SetPosition(0);
    const qint64 n = stream.Read(b, 8);
    stream.SetPosition(0);
    static const unsigned char png[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    if (n >= 2 && b[0] == 'B' && b[1] == 'M')
        return gcBitmap;
    // All eight bytes must have been read, so a shorter stream that starts like a PNG ends as
    // gcNone.
    if (n == 8 && std::equal(b, b + 8, png))
        return gcPNG;
    if (n >= 3 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F')
        return gcNone;
    if (n >= 2 && b[0] == 255 && b[1] == 216)
        return gcJPEG;
    return gcNone;
}

std::unique_ptr<TGraphic> CrearGrafico(TGraphicClass kind) {
    if (kind == gcNone)
        return nullptr;
    return std::make_unique<TGraphic>(kind);
}

bool PegarImagenDelPortapapeles(TPicture& picture) {
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull())
        return false;
    picture.SetImage(image, gcBitmap);
    return true;
}
