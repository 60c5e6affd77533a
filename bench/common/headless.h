#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace bench {

// Before the application object is made: widgets draw offscreen unless the caller chose a
// platform.
inline void Headless() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Headless, and the program's own connections take the server in the process, as the test
// database does.
inline void HeadlessEmbedded() {
    Headless();
    qputenv("VEXOR_FB_EMBEDDED", "1");
}

} // namespace bench
