#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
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
    void Clear();
    bool IsEmpty() const { return lists_.empty(); }
    const std::vector<KeyList>& Lists() const { return lists_; }

    // Splits every list into its entries and resolves each name to its select column;
    // entries naming no column are dropped. When a list is left without entries every
    // record must be re-read: the lists are replaced by the single empty list.
    // Raises the splitter's errors for a malformed text.
    void Prepare(const std::function<int(const QString& name)>& columnOf);

    // True when some prepared list matches the record whose column values valueAt gives:
    // an empty list always; otherwise every entry's value text, converted to the type of
    // the record's value, equals that value. A text that cannot be converted raises, as
    // the lists tried in their order would: only when no earlier list matches and the
    // entries before it hold.
    bool Matches(const std::function<QVariant(int column)>& valueAt) const;

private:
    // The lists of one group converted to one tuple of record value types, hashed by the
    // key of their converted values; lists whose texts do not convert are set aside.
    struct TypedIndex {
        std::vector<std::vector<QVariant>> values;      // per list of the group; empty: failing
        QHash<QString, std::vector<std::size_t>> byKey; // positions in the group, ascending
        std::vector<std::size_t> failing;               // positions in the group, ascending
    };
    // The lists whose entries name the same columns in the same order.
    struct Group {
        std::vector<int> columns;
        std::vector<std::size_t> lists; // indexes into lists_, ascending
        mutable QHash<QList<int>, TypedIndex> byTypes;
    };

    static bool ListMatches(const KeyList& list,
                            const std::function<QVariant(int column)>& valueAt);
    void BuildGroups();
    const TypedIndex& IndexFor(const Group& group, const QList<int>& types) const;
    // The first list of the group (index into lists_) whose converted values equal the
    // record's, else limit.
    static std::size_t FirstMatch(const Group& group, const TypedIndex& index,
                                  const std::vector<QVariant>& values, const QList<int>& types,
                                  std::size_t limit);
    // Tries, in their order, the lists that do not convert and come before limit.
    void TryFailing(std::vector<std::size_t> failing, std::size_t limit,
                    const std::function<QVariant(int column)>& valueAt) const;

    std::vector<KeyList> lists_;
    QSet<QString> texts_;
    std::vector<Group> groups_;
};
