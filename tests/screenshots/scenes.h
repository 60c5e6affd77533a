#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// One picture: a top-level widget built fresh, shown offscreen and saved as <name>.png.
struct Scene {
    QString name;
    std::function<QWidget*()> build;
};

// The scenes of each area; main() renders them all.
QList<Scene> FormScenes();
QList<Scene> GridScenes();
QList<Scene> FormBaseScenes();
