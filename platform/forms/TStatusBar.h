#pragma once

#include <QLabel>
#include <QList>
#include <QStatusBar>
#include <QString>

// One panel of a status bar: a text in a box of fixed width.
class TStatusPanel {
public:
    explicit TStatusPanel(QLabel* label) : label_(label) {}

    QString Text() const { return label_->text(); }
    void SetText(const QString& text) { label_->setText(text); }
    int Width() const { return label_->width(); }
    void SetWidth(int width) { label_->setFixedWidth(width); }

private:
    QLabel* label_; // owned by the bar
};

// The bar at the bottom of a window, with its panels left to right.
class TStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit TStatusBar(QWidget* parent = nullptr);
    ~TStatusBar() override;

    // Adds a panel of that width at the right end.
    TStatusPanel* AddPanel(int width);
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    // Raises EListError out of range.
    TStatusPanel* Panels(int index) const;

private:
    QList<TStatusPanel*> panels_;
};
