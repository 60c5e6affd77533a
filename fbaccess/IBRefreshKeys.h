#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

// The key lists of rows that another workstation reported as changed, kept by a dataset
// until it re-reads the matching cached records (TIBCustomDataSet::RefreshChangedRecords).
//
// A key list is a text "FIELD=value;FIELD=value" (split as StringToList does: ";" between
// entries, double quotes and apostrophes quote, duplicates kept, so two entries for one
// field must both hold). The empty text stands for every record. Kept free of the dataset
// so that splitting and matching are tested alone.
class TIBRefreshKeyLists {
public:
    // One FIELD=value entry and the 1-based select column FIELD names (0: none).
    struct Entry {
        QString name;
        QString value;
        int column = 0;
    };
    struct KeyList {
        QString text;
        std::vector<Entry> entries;
    };

    // Registers the text; false when that exact text is registered already.
    bool Add(const QString& text);
    void Clear() { lists_.clear(); }
    bool IsEmpty() const { return lists_.empty(); }
    const std::vector<KeyList>& Lists() const { return lists_; }

    // Splits every list into its entries and resolves each name to its select column;
    // entries naming no column are dropped. When a list is left without entries every
    // record must be re-read: the lists are replaced by the single empty list.
    // Raises the splitter's errors for a malformed text.
    void Prepare(const std::function<int(const QString& name)>& columnOf);

    // True when some prepared list matches the record whose column values valueAt gives:
    // an empty list always; otherwise every entry's value text, converted to the type of
    // the record's value, equals that value. A text that cannot be converted raises.
    bool Matches(const std::function<QVariant(int column)>& valueAt) const;

private:
    static bool ListMatches(const KeyList& list,
                            const std::function<QVariant(int column)>& valueAt);

    std::vector<KeyList> lists_;
};
