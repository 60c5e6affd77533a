#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSize>

// A list of same-sized pictures that image columns pick from by index.
class TImageList : public QObject {
    Q_OBJECT

public:
    explicit TImageList(QObject* owner = nullptr) : QObject(owner) {}

    int Count() const { return static_cast<int>(images_.size()); }
    int Add(const QPixmap& image);
    void Clear() { images_.clear(); }
    // The picture at an index; a null pixmap outside the list.
    QPixmap Image(int index) const;
    QSize ImageSize() const { return images_.isEmpty() ? QSize() : images_.first().size(); }

private:
    QList<QPixmap> images_;
};
