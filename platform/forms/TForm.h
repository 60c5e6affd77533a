#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QEventLoop;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

// A window of the program. It registers with Screen() while it lives. Closing asks
// CloseQuery (OnCloseQuery), then DoClose (OnClose) decides: hide, free, or stay.
// A form is a widget: inside another widget it is a plain child, not a window.
class TForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(TWindowState WindowState READ WindowState WRITE SetWindowState)
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)

public:
    enum TWindowState { wsNormal, wsMinimized, wsMaximized };
    Q_ENUM(TWindowState)

    using TCloseQueryEvent = std::function<void(QObject* Sender, bool& CanClose)>;
    using TCloseEvent = std::function<void(QObject* Sender, TCloseAction& Action)>;

    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    // The widget inside the form that has, or will get when the form is active, the focus.
    // While a control handles its loss of focus this already names the one receiving it.
    QWidget* ActiveControl() const;
    void SetActiveControl(QWidget* control);

    // Shown modally: ends the modal loop (cancel); otherwise asks CloseQuery and then acts
    // on the close action that DoClose leaves.
    void Close();
    // The action a close starts with; OnClose may change it.
    TCloseAction DefaultCloseAction() const { return defaultCloseAction_; }
    void SetDefaultCloseAction(TCloseAction action) { defaultCloseAction_ = action; }
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;

    // The window's position (of its frame) and size (of its client area).
    int Top() const { return y(); }
    void SetTop(int top) { move(x(), top); }
    int Left() const { return x(); }
    void SetLeft(int left) { move(left, y()); }
    int Width() const { return width(); }
    void SetWidth(int width) { resize(width, height()); }
    int Height() const { return height(); }
    void SetHeight(int height) { resize(width(), height); }
    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);

    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle style) { formStyle_ = style; }
    bool IsMDIChild() const { return formStyle_ == fsMDIChild; }

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);

    // Shows the form application-modal and runs a loop until ModalResult is set (and the
    // close query agrees); returns it. The form is hidden, or freed by caFree, afterwards.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result);
    bool ShownModally() const { return modalLoop_ != nullptr; }

protected:
    // True when the form may close; asks OnCloseQuery.
    virtual bool CloseQuery();
    // Runs OnClose, which may change the action.
    virtual void DoClose(TCloseAction& action);

    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Asks CloseQuery and DoClose; the action to take (caNone when the form stays).
    TCloseAction CloseAction();
    void ApplyCloseAction(TCloseAction action);

    TCloseAction defaultCloseAction_ = caHide;
    TFormStyle formStyle_ = fsNormal;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TModalResult modalResult_ = mrNone;
    QEventLoop* modalLoop_ = nullptr;
};

using TWindowState = TForm::TWindowState;
using enum TForm::TWindowState;
