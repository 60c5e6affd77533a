#pragma once

#include "controls/limitedtextedit.h"
#include "platform/forms/TForm.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The long-text box: a borderless popup editor in which the edit and the grid let the user
// write a long value. Enter or a double click close it with OK, Esc with cancel; keys with
// Shift, Ctrl or Alt stay with the text.
class TVexDlgSimpleTextBox : public QDialog {
    Q_OBJECT

public:
    explicit TVexDlgSimpleTextBox(QWidget* parent = nullptr);

    TLimitedPlainTextEdit* TextBox;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // True when the key closed the box.
    bool FormKeyDown(const QKeyEvent* event);
    void FormDblClick();
};

// Where a box of that size goes for a wanted top-left point: moved inside the screen, one
// pixel clear of its right and bottom edges when it would reach them.
QPoint PlaceOnScreen(QPoint wanted, QSize box, const QRect& screen);

// Shows the box modally at (x, y) of the screen holding that point, with the text, the
// caret and the limit (0: none). The text and caret come back whatever the result, which
// is mrOk or mrCancel.
TModalResult EditarTextoSimple(int x, int y, QString& text, bool readOnly, int& caret,
                               int maxLength);
