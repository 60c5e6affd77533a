/*
 * Appends pictures and returns their positions, which Image() checks against the list's bounds.
 */
#include "platform/grids/TImageList.h"

int TImageList::Add(const QPixmap& image) {
    images_.append(image);
    return static_cast<int>(images_.size()) - 1;
}

QPixmap TImageList::Image(int index) const {
    return index >= 0 && index < images_.size() ? images_.at(index) : QPixmap();
}
