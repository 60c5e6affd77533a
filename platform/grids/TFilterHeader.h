#pragma once

#include <QHeaderView>
#include <QList>
#include <QStringList>

#include <functional>

class QLineEdit;

// The title row of a grid with, while the filter row is shown, one text box per column
// under the titles. The boxes follow the sections as they are resized, moved or scrolled.
class TFilterHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit TFilterHeader(QWidget* parent = nullptr);

    bool FilterVisible() const { return filterVisible_; }
    void SetFilterVisible(bool on);
    // The boxes' texts by column (empty for a hidden column).
    QStringList FilterTexts() const;
    QLineEdit* FilterBox(int column) const { return boxes_.value(column); }
    // Empties every box without announcing a change.
    void ClearFilters();

    // Puts the boxes under their sections (after a horizontal scroll).
    void PlaceBoxes();

    // After any box's text changed.
    std::function<void()> OnFilterChanged;

    QSize sizeHint() const override;

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SyncBoxes();
    int BoxHeight() const;

    QList<QLineEdit*> boxes_;
    bool filterVisible_ = false;
    bool clearing_ = false;
};
