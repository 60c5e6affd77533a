#pragma once

#include "controls/vexbuttons/speedbuttonlayout.h"
#include "platform/forms/TForm.h"

#include <QImage>
#include <QPointer>
#include <QPushButton>

// The push button with a glyph of the dialogs (OK, Cancel): a click sets the form's
// ModalResult when it has one, Default takes Enter and Cancel takes Esc anywhere in its
// window, and every key it receives is written to the trace first.
class TVexBitBtn : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(int Layout READ LayoutValue WRITE SetLayoutValue)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)

public:
    explicit TVexBitBtn(QWidget* parent = nullptr);

    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result) { modalResult_ = result; }
    bool Default() const { return default_; }
    void SetDefault(bool on);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool on);
    // The glyph: NumGlyphs cells side by side (up, disabled, down ...); the first is shown,
    // the second when disabled.
    const QImage& Glyph() const { return glyph_; }
    void SetGlyph(const QImage& glyph);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout layout);
    int Spacing() const { return spacing_; }
    void SetSpacing(int spacing);
    int Margin() const { return margin_; }
    void SetMargin(int margin);
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int count);

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Clicked();
    void WatchWindow();
    QImage GlyphCell(int cell) const;

    TModalResult modalResult_ = mrNone;
    bool default_ = false;
    bool cancel_ = false;
    QImage glyph_;
    TButtonLayout layout_ = blGlyphLeft;
    int spacing_ = 4;
    int margin_ = -1;
    int numGlyphs_ = 1;
    QPointer<QWidget> watched_;

    int LayoutValue() const { return layout_; }
    void SetLayoutValue(int v) { SetLayout(TButtonLayout(v)); }
};
