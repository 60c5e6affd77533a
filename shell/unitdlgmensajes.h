#pragma once

#include "shell/unitdlginput.h"
#include "shell/unitformprincipal.h"

// The messages window of the main window: the texts it is given, one line each (or more),
// along the bottom of the screen. It keeps the last 501 lines so that a long session
// cannot fill the memory; closing it hides it, empty, for the next message.
class TDlgMensajes : public TDlgInput, public TVexMessagesWindow {
    Q_OBJECT

public:
    static constexpr int kMaxLineas = 501;

    explicit TDlgMensajes(QWidget* owner = nullptr);
    ~TDlgMensajes() override;

    void FormCreate() override;
    // Appends the text as new lines (CR LF, LF or CR break it) and drops the oldest lines
    // beyond kMaxLineas.
    void AnadirMensaje(const QString& Texto) override;

protected:
    void DoClose(TCloseAction& action) override;
};
