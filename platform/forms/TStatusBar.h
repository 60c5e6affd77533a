#pragma once

#include <QLabel>
#include <QList>
#include <QStatusBar>
#include <QString>

// One panel of a status bar: a text in a box of its width. The bar's last panel takes at
// least that width and runs to the bar's edge, so its text is not cut short.
class TStatusPanel {
public:
    TStatusPanel(QLabel* label, int width);

    QString Text() const { return label_->text(); }
    void SetText(const QString& text) { label_->setText(text); }
    int Width() const { return width_; }
    void SetWidth(int width);
    void SetLast(bool last);

private:
    QLabel* label_; // owned by the bar
    int width_;
    bool last_ = false;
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
