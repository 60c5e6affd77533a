#pragma once

#include <QPlainTextEdit>

// A plain-text editor that holds at most MaxLength characters (0: no limit), by typing
// and by pasting alike: a paste is cut to the room left. QPlainTextEdit has no limit.
class TLimitedPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TLimitedPlainTextEdit(QWidget* parent = nullptr);

    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int length) { maxLength_ = qMax(length, 0); }
    // Characters held, line breaks counted as one.
    int TextLength() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    // The characters that may still go in, the selection being replaced.
    int Room() const;

private:
    int maxLength_ = 0;
};
