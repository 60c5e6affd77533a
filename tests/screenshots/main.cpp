/*
 * Renders every scene to a PNG named after it, and the exit code tells whether all of them
 * succeeded. The scene lists hold names and builders, so a window is made only when Render reaches
 * its scene, and it is freed before the next one is built. A failed picture is reported and
 * counted without stopping the run.
 */
#include "platform/forms/TApplication.h"
#include "scenes.h"

#include <QDir>
#include <QImage>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

// A picture of one colour means nothing was drawn.
bool IsBlank(const QImage& image) {
    // Needs a non-null image, which Render checks first. Only every fourth pixel of every fourth
    // row is compared, enough to notice a drawn window cheaply.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

// The widget that owns the scene's window: a dialog belongs to the grid it was opened over,
// and freeing the dialog alone would leave that grid behind.
QWidget* OutermostOwner(QWidget* window) {
    // A window without a parent is its own owner and is returned as it is.
    while (window->parentWidget())
        window = window->parentWidget();
    return window;
}

bool Render(const Scene& scene, const QDir& folder) {
    QWidget* window = scene.build();
    // Holds the outermost owner until the function returns, after the picture has been taken.
    const std::unique_ptr<QWidget> owner(OutermostOwner(window));
    window->show();
    // Handling one event can post others, such as layout and paint requests, so the queue is run
    // several times before the grab.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const QImage image = window->grab().toImage();
    const QString file = folder.filePath(scene.name + QStringLiteral(".png"));
    // The checks stop at the first failure, so a null or blank picture is never written.
    const bool ok = !image.isNull() && !IsBlank(image) && image.save(file);
    QTextStream(stdout) << (ok ? "saved " : "FAILED ") << file << '\n';
    return ok;
}

} // namespace

// Usage: vex_screenshots [folder]; the folder defaults to ./screens.
int main(int argc, char** argv) {
    // The platform is read when the application object is made, so it is set before that. A value
    // given in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TVexApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens"));
    // Also succeeds when the folder already exists.
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder.path()));
        return 1;
    }
    int failures = 0;
    // Scenes run in this order, and it matters for those sharing global state: the e-invoicing
    // worlds replace InitApp while they live, and KuzWindowScenes expects the earlier e-invoicing
    // scenes to have released theirs.
    for (const QList<Scene>& scenes :
         {FormScenes(),          GridScenes(),       ControlScenes(),      FormBaseScenes(),
          DBGridScenes(),        ButtonScenes(),     TreeViewScenes(),     AppMenuScenes(),
          FrameworkFormScenes(), DialogScenes(),     DataModuleScenes(),   MainWindowScenes(),
          EinvoiceScenes(),      ToolWindowScenes(), FormChildScenes(),    ReportScenes(),
          FormCabLinDetScenes(), FormSelScenes(),    FormConsultaScenes(), KuzWindowScenes(),
          ActionScenes(),        KuzRoadScenes()})
        for (const Scene& scene : scenes)
            failures += Render(scene, folder) ? 0 : 1;
    // The report pictures count as one failure at most, however many of them fail.
    failures += WriteReportScreens(folder) ? 0 : 1;
    return failures == 0 ? 0 : 1;
}
