/*
 * Shows a small frameless editor, runs it modally and hands the text and caret back through the
 * caller's references. An event filter on the editor and its viewport sees Enter, Esc and double
 * clicks before the editor does and sends them to the two form handlers. The dialog's own key and
 * mouse overrides lead to the same handlers for events that reach the dialog itself.
 */
#include "controls/unitvexdlgsimpletextbox.h"

#include "platform/forms/TApplication.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// The keypad modifier is not in this mask, so the keypad's Enter closes the box too.
constexpr Qt::KeyboardModifiers kModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// The far edge is tested first. On a screen 1920 wide starting at 0, a box 257 wide wanted at 1800
// would end at 2057, so it goes to 1920 - 257 - 1 = 1662.
int PlaceOnAxis(int wanted, int size, int start, int extent) {
    if (wanted + size >= start + extent)
        return start + extent - size - 1;
    if (wanted < start)
        return start;
    return wanted;
}

} // namespace

TVexDlgSimpleTextBox::TVexDlgSimpleTextBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      TextBox(new TLimitedPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Editar texto"));
    TextBox->setObjectName(QStringLiteral("TextBox"));
    TextBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextBox->setMinimumSize(1, 1); // the box is smaller than the editor's own minimum
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TextBox);
    resize(257, 47);
    // Keys go to the editor but mouse events go to its viewport, so both need the filter.
    TextBox->installEventFilter(this);
    TextBox->viewport()->installEventFilter(this);
}

bool TVexDlgSimpleTextBox::FormKeyDown(const QKeyEvent* event) {
    if (event->modifiers() & kModifiers)
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return false;
    }
}

void TVexDlgSimpleTextBox::FormDblClick() {
    accept();
}

bool TVexDlgSimpleTextBox::eventFilter(QObject* watched, QEvent* event) {
    bool taken = false;
    Guard(this, [&] {
        if (event->type() == QEvent::KeyPress && watched == TextBox)
            taken = FormKeyDown(static_cast<QKeyEvent*>(event));
        else if (event->type() == QEvent::MouseButtonDblClick) {
            FormDblClick();
            taken = true;
        }
    });
    return taken || QDialog::eventFilter(watched, event);
}

void TVexDlgSimpleTextBox::keyPressEvent(QKeyEvent* event) {
    bool taken = false;
    Guard(this, [&] { taken = FormKeyDown(event); });
    if (!taken)
        QDialog::keyPressEvent(event);
}

void TVexDlgSimpleTextBox::mouseDoubleClickEvent(QMouseEvent* event) {
    Q_UNUSED(event);
    Guard(this, [this] { FormDblClick(); });
}

QPoint PlaceOnScreen(QPoint wanted, QSize box, const QRect& screen) {
    return {PlaceOnAxis(wanted.x(), box.width(), screen.x(), screen.width()),
            PlaceOnAxis(wanted.y(), box.height(), screen.y(), screen.height())};
}

TModalResult EditarTextoSimple(int x, int y, QString& text, bool readOnly, int& caret,
                               int maxLength) {
    TVexDlgSimpleTextBox box;
    const QPoint wanted(x, y);
    QScreen* screen = QGuiApplication::screenAt(wanted);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        box.move(PlaceOnScreen(wanted, box.size(), screen->geometry()));
    box.TextBox->setPlainText(text);
    // Setting the limit does not cut the text just loaded; a longer value stays whole and leaves
    // no room for more.
    box.TextBox->SetMaxLength(maxLength);
    QTextCursor cursor = box.TextBox->textCursor();
    // Qt refuses a caret position outside the document, so one past the end is brought back to the
    // end.
    cursor.setPosition(qBound(0, caret, box.TextBox->TextLength()));
    box.TextBox->setTextCursor(cursor);
    box.TextBox->setReadOnly(readOnly);
    const int result = box.exec();
    text = box.TextBox->toPlainText();
    caret = box.TextBox->textCursor().position();
    return result == QDialog::Accepted ? mrOk : mrCancel;
}
