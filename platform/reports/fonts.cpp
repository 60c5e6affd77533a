/*
 * Builds the fonts that reports measure and draw with, from a fixed set of families and face
 * files. ReportFont converts points to design units and hands over to ReportFontInUnits, which
 * loads the faces, swaps a family not offered for the default and fixes the settings that keep
 * text widths repeatable.
 */
#include "platform/reports/fonts.h"

#include "base/trace.h"

#include <QFontDatabase>
#include <QMutex>
#include <QSet>

#include <cmath>

namespace {

const QString kDefaultFamily = QStringLiteral("DejaVu Sans");
const char* const kFaces[] = {"DejaVuSans.ttf",     "DejaVuSans-Bold.ttf",
                              "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
                              "DejaVuSerif.ttf",    "DejaVuSerif-Bold.ttf"};

void AddFacesOnce() {
    // The initialiser of a function-local static runs once, even when threads arrive together; a
    // face that fails to load is traced and not tried again.
    static const bool added = [] {
        for (const char* face : kFaces) {
            const QString path =
                QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(face);
            if (QFontDatabase::addApplicationFont(path) < 0)
                Trace(tlWarning, QStringLiteral("No se puede cargar la fuente %1").arg(path));
        }
        return true;
    }();
    (void)added;
}

// A family a design names but that is not offered; traced the first time only.
QString OfferedFamily(const QString& family) {
    if (ReportFontFamilies().contains(family))
        return family;
    // Shared between threads, hence the mutex.
    static QMutex mutex;
    static QSet<QString> traced;
    const QMutexLocker lock(&mutex);
    if (!traced.contains(family)) {
        traced.insert(family);
        Trace(tlWarning, QStringLiteral("La fuente «%1» no está disponible; se usa «%2»")
                             .arg(family, kDefaultFamily));
    }
    return kDefaultFamily;
}

} // namespace

QStringList ReportFontFamilies() {
    return {kDefaultFamily, QStringLiteral("DejaVu Sans Mono"), QStringLiteral("DejaVu Serif")};
}

QFont ReportFont(const QString& family, int points, bool bold, bool italic) {
    // A point is 1/72 inch and an inch 2540 units: 10 points give 352.8, rounded to 353.
    return ReportFontInUnits(family, int(std::lround(points * 2540.0 / 72.0)), bold, italic);
}

QFont ReportFontInUnits(const QString& family, int pixelSize, bool bold, bool italic) {
    AddFacesOnce();
    QFont font(OfferedFamily(family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Without kerning a text is as wide as its characters added up, which line breaking counts on.
    font.setKerning(false);
    return font;
}
