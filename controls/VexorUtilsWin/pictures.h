#pragma once

#include "platform/forms/TPicture.h"

#include <QString>

#include <memory>

class TStream;

// The kind of picture a file holds: by its extension (.bmp, .png, .ico, .jpg, .jpeg in any
// case), else by its first bytes.
TGraphicClass TipoImagenArchivo(const QString& fileName);
// The kind by the stream's first bytes (BMP, PNG, JPEG; GIF and anything else none); the
// stream is left at position 0.
TGraphicClass TipoImagen(TStream& stream);
// An empty graphic of the kind; null for gcNone.
std::unique_ptr<TGraphic> CrearGrafico(TGraphicClass kind);
// The picture takes the clipboard's image. False, the picture untouched, when the
// clipboard holds none.
bool PegarImagenDelPortapapeles(TPicture& picture);
