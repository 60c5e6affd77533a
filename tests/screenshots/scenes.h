#pragma once

#include <QDir>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// One picture: a window built fresh, shown offscreen and saved as <name>.png; the window
// is freed with the widget that owns it, if any.
struct Scene {
    QString name;
    std::function<QWidget*()> build;
};

// The scenes of each area; main() renders them all.
QList<Scene> FormScenes();
QList<Scene> GridScenes();
QList<Scene> ControlScenes();
QList<Scene> FormBaseScenes();
QList<Scene> TreeViewScenes();
QList<Scene> DBGridScenes();
QList<Scene> ButtonScenes();
QList<Scene> AppMenuScenes();
QList<Scene> FrameworkFormScenes();
QList<Scene> DialogScenes();
QList<Scene> DataModuleScenes();
QList<Scene> MainWindowScenes();
QList<Scene> EinvoiceScenes();
QList<Scene> ToolWindowScenes();
QList<Scene> FormChildScenes();
QList<Scene> ReportScenes();
QList<Scene> FormCabLinDetScenes();
QList<Scene> FormSelScenes();
QList<Scene> FormConsultaScenes();
QList<Scene> KuzWindowScenes();
QList<Scene> KuzRoadScenes();
QList<Scene> ActionScenes();

// The invoice report sample as a PDF with its first and last pages as PNG files.
bool WriteReportScreens(const QDir& folder);
