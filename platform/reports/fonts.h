#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The report fonts: the DejaVu faces of fonts-dejavu-core, added to the application font
// database once, so pages lay out and render the same on every machine. A font is sized in
// design units (hundredths of a millimetre) and unhinted, so text measured at preparation
// keeps its line breaks at every resolution.

// "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif".
QStringList ReportFontFamilies();
// The font of a text object; a family not offered becomes "DejaVu Sans", traced once.
QFont ReportFont(const QString& family, int points, bool bold, bool italic);
// The same, sized in design units already (a prepared text's font read back).
QFont ReportFontInUnits(const QString& family, int pixelSize, bool bold, bool italic);
