#pragma once

#include <QScrollArea>

// A container that scrolls its children. Children go into Content(), whose size follows
// them: it covers every child and at least the visible area, so the bars appear exactly
// when a child lies outside the view. A child's position is in content coordinates and
// does not change when the box scrolls.
class TScrollBox : public QScrollArea {
    Q_OBJECT

public:
    explicit TScrollBox(QWidget* parent = nullptr);

    QWidget* Content() const { return widget(); }
    // Sizes the content to its children and the view again.
    void UpdateContentSize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
