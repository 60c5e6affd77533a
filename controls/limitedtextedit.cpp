/*
 * Holds typed and pasted text to a limit by working out the room left before the insertion is
 * made.
 */
#include "controls/limitedtextedit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>

#include <limits>

TLimitedPlainTextEdit::TLimitedPlainTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

int TLimitedPlainTextEdit::TextLength() const {
    // A Qt document counts its final paragraph mark too, so an empty one reports 1.
    return document()->characterCount() - 1;
}

int TLimitedPlainTextEdit::Room() const {
    if (maxLength_ <= 0)
        return std::numeric_limits<int>::max();
    const QTextCursor cursor = textCursor();
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    // Selected text is about to be replaced, so it counts as room: a limit of 10 with 10 held and
    // 3 selected leaves 3. Text set from code may exceed the limit, hence the floor at 0.
    return qMax(maxLength_ - TextLength() + selected, 0);
}

void TLimitedPlainTextEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool inserts =
        !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\r') ||
                            text.at(0) == QLatin1Char('\t'));
    if (inserts && !isReadOnly() && Room() < 1) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TLimitedPlainTextEdit::insertFromMimeData(const QMimeData* source) {
    if (!source || maxLength_ <= 0) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QString text = source->text();
    // Left as they are, such pairs would each use up two characters of the room.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    textCursor().insertText(text.left(Room()));
    ensureCursorVisible();
}
