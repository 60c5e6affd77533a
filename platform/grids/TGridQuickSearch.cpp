/*
 * Joins typed keys into one search text, measuring the pause from the last key added.
 */
#include "platform/grids/TGridQuickSearch.h"

#include "base/clock.h"

QString TGridQuickSearch::Add(const QString& typed) {
    // Keys at 0, 1000 and 2400 ms join; one at 3900 ms, exactly 1500 later, starts anew.
    if (!Pending())
        text_.clear();
    text_ += typed;
    last_ = CurrentDateTime();
    return text_;
}

bool TGridQuickSearch::Pending() const {
    if (text_.isEmpty())
        return false;
    // A clock set back counts as a pause too.
    const qint64 since = last_.msecsTo(CurrentDateTime());
    return since >= 0 && since < kPauseMs;
}

void TGridQuickSearch::Clear() {
    text_.clear();
}
