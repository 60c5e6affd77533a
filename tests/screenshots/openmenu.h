#pragma once

#include "platform/forms/TMenus.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>

// A pop-up is a window of its own: the entry's menu is grabbed apart and drawn on the scene
// below its entry of the bar (the bar at the scene's top left); the picture.
inline QLabel* DrawOpenMenu(QWidget* scene, QMenuBar* bar, TMenuItem* entry) {
    QMenu* open = entry->SubMenu();
    open->adjustSize();
    auto* picture = new QLabel(scene);
    picture->setPixmap(open->grab());
    picture->adjustSize();
    bar->adjustSize();
    picture->move(bar->actionGeometry(entry).left(), bar->sizeHint().height());
    picture->raise();
    picture->show();
    return picture;
}
