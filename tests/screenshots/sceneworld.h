#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

// A scene file's databases and modules, made at the first scene that needs them and freed with
// the application, before the client library goes.
template <class World> World& SceneWorld() {
    static World* world = [] {
        auto* made = new World;
        qAddPostRoutine([] { delete world; });
        return made;
    }();
    return *world;
}

// Lets posted work and the windows' timers run before a picture is taken.
inline void WaitScene(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
