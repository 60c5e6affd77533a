#pragma once

#include <QDateTime>
#include <QString>

// The text of a grid's quick search: the keys typed with less than 1.5 s between them on the
// program's clock. A longer pause ends the search, and the next key starts a new one.
class TGridQuickSearch {
public:
    static constexpr qint64 kPauseMs = 1500;

    // The search with the key's text added (alone after a pause).
    QString Add(const QString& typed);
    // Keys were typed and the pause has not ended the search.
    bool Pending() const;
    void Clear();

private:
    QString text_;
    QDateTime last_;
};
