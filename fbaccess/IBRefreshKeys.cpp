/*
 * Collects key texts, skipping exact repeats, and tells whether a record's column values satisfy
 * one of them. Add only stores a text; Prepare splits the texts, resolves names to columns and
 * groups the lists by their column sequence, so a list takes part in Matches only once Prepare has
 * run after its Add. Matches looks the record up in one hash per group, built on first use for the
 * record's value types, and compares the candidates exactly. Lists whose texts do not convert are
 * kept apart and replayed in list order, so their errors surface as in a plain walk through the
 * lists.
 */
#include "fbaccess/IBRefreshKeys.h"

#include "base/exception.h"
#include "base/stringlist.h"
#include "base/variants.h"
#include "base/vexutilsbase/conversions.h"
#include "base/vexutilsbase/texthelpers.h"

#include <algorithm>
#include <map>

namespace {

// The entries of a key-list text: as StringToList splits it, the name being the text
// before the first "=" (none without one: the splitter turns "FIELD=" into "FIELD") and the
// value the text after it, unquoted already by the splitter.
std::vector<TIBRefreshKeyLists::Entry> SplitKeyList(const QString& text) {
    TStringList items;
    StringToList(text, &items, true, true);
    std::vector<TIBRefreshKeyLists::Entry> entries;
    for (int i = 0; i < items.Count(); ++i) {
        const QString item = items.Strings(i);
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        TIBRefreshKeyLists::Entry entry;
        if (eq >= 0) {
            entry.name = item.left(eq);
            entry.value = GetPairValue(item);
        }
        // An item without "=" goes in with an empty name, which Prepare turns into column 0 and
        // drops.
        entries.push_back(entry);
    }
    return entries;
}

// A text that equal values of the template's type share (a necessary condition of
// VariantsEqual; candidates are compared exactly afterwards). Types without a safe text
// share one bucket. None for a value that equals no converted text.
std::optional<QString> HashKey(const QVariant& value, int templateType) {
    if (VarIsEmpty(value) || VarIsNull(value))
        return std::nullopt;
    try {
        switch (templateType) {
        case QMetaType::Short:
        case QMetaType::Int:
        case QMetaType::UChar:
        case QMetaType::UShort:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return QStringLiteral("i") + QString::number(value.toLongLong());
        // Seventeen significant digits tell different doubles apart, so unequal numbers do not
        // crowd one bucket.
        case QMetaType::Float:
        case QMetaType::Double:
            // + 0.0 joins -0 with 0.
            return QStringLiteral("f") + QString::number(VarToDouble(value) + 0.0, 'g', 17);
        case QMetaType::QDateTime:
        case QMetaType::QDate:
        case QMetaType::QTime:
            return QStringLiteral("d") + QString::number(VarToDateTime(value) + 0.0, 'g', 17);
        case QMetaType::QString:
            return QStringLiteral("s") + VarToStr(value);
        // The text is empty but present: such values still get a key, and ValuesEqual alone
        // decides between the lists in that bucket.
        default:
            return QString();
        }
    } catch (const EVariantError&) {
        return std::nullopt; // compares equal to nothing
    }
}

// The joined keys of a tuple of values; none when one value has none.
std::optional<QString> TupleKey(const std::vector<QVariant>& values, const QList<int>& types) {
    QString key;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::optional<QString> part = HashKey(values[i], types[static_cast<qsizetype>(i)]);
        if (!part)
            return std::nullopt;
        // The integer 7 and the string AB give "i7", 0x1f, "sAB", 0x1f. A string that itself
        // contains 0x1f can at worst make two tuples share a bucket, because the candidates are
        // compared exactly.
        key += *part + QChar(0x1f);
    }
    return key;
}

// The text converted to the type, unassigned when it does not convert.
QVariant Converted(const QString& text, int type) {
    try {
        return StringToVariant(text, QVariant(QMetaType(type)), true);
    } catch (const Exception&) {
        // IndexFor reads the unassigned value as a failed conversion; the error itself is left to
        // ListMatches, which converts the text again if a record gets that far.
        return Unassigned();
    }
}

// Tuples of different lengths are unequal and two empty ones are equal, which is how the list
// without entries matches any record.
bool ValuesEqual(const std::vector<QVariant>& a, const std::vector<QVariant>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), VariantsEqual);
}

} // namespace

bool TIBRefreshKeyLists::Add(const QString& text) {
    // Exact comparison: key values that differ only in case are different rows.
    if (texts_.contains(text))
        return false;
    texts_.insert(text);
    lists_.push_back(KeyList{text, {}});
    return true;
}

void TIBRefreshKeyLists::Clear() {
    lists_.clear();
    texts_.clear();
    // The groups hold indexes into lists_, so they cannot outlive the lists.
    groups_.clear();
}

void TIBRefreshKeyLists::Prepare(const std::function<int(const QString& name)>& columnOf) {
    for (KeyList& list : lists_) {
        list.entries = SplitKeyList(list.text);
        for (Entry& entry : list.entries)
            entry.column = entry.name.isEmpty() ? 0 : columnOf(entry.name);
        std::erase_if(list.entries, [](const Entry& entry) { return entry.column == 0; });
        if (list.entries.empty()) {
            // A list without entries matches every record, which makes the others pointless. The
            // assignment invalidates the loop's iterators and the reference list, so the loop has
            // to end right here.
            lists_.assign(1, KeyList{});
            break;
        }
    }
    BuildGroups();
}

// Column order counts: lists on columns (1), (1, 2) and (1) form two groups, holding lists 0 and 2
// and list 1, while (2, 1) would open a third.
void TIBRefreshKeyLists::BuildGroups() {
    groups_.clear();
    std::map<std::vector<int>, std::size_t> groupOf;
    for (std::size_t i = 0; i < lists_.size(); ++i) {
        std::vector<int> columns;
        for (const Entry& entry : lists_[i].entries)
            columns.push_back(entry.column);
        // groups_.size() is the index a new group is about to get. The map copies columns as its
        // key, which leaves the original free to be moved into the group.
        const auto [it, added] = groupOf.try_emplace(columns, groups_.size());
        if (added)
            groups_.push_back(Group{std::move(columns), {}, {}});
        groups_[it->second].lists.push_back(i);
    }
}

// Builds the index on the first request for a tuple of types and keeps it in the group's mutable
// cache. Matches therefore writes although it is const, so calls from several threads need a lock.
// The reference points into the hash and must not be kept across another insertion into the same
// group.
const TIBRefreshKeyLists::TypedIndex& TIBRefreshKeyLists::IndexFor(const Group& group,
                                                                   const QList<int>& types) const {
    const auto found = group.byTypes.constFind(types);
    if (found != group.byTypes.constEnd())
        return *found;
    TypedIndex index;
    for (std::size_t position = 0; position < group.lists.size(); ++position) {
        const KeyList& list = lists_[group.lists[position]];
        std::vector<QVariant> values;
        for (std::size_t i = 0; i < list.entries.size(); ++i) {
            const QVariant converted = Converted(list.entries[i].value, types[i]);
            if (VarIsEmpty(converted))
                break;
            values.push_back(converted);
        }
        // Fewer values than entries means that one text did not convert. A list that converts but
        // gets no key, as with a null value, lands in neither failing nor byKey.
        if (values.size() < list.entries.size()) {
            index.failing.push_back(position);
            values.clear();
        } else if (const auto key = TupleKey(values, types)) {
            index.byKey[*key].push_back(position);
        }
        // Failing lists add an empty tuple as well, so that values stays indexed by position.
        index.values.push_back(std::move(values));
    }
    return *group.byTypes.insert(types, std::move(index));
}

bool TIBRefreshKeyLists::Matches(const std::function<QVariant(int column)>& valueAt) const {
    // The list count stands for "no match".
    std::size_t first = lists_.size();
    std::vector<std::size_t> failing;
    for (const Group& group : groups_) {
        std::vector<QVariant> values;
        QList<int> types;
        for (const int column : group.columns) {
            values.push_back(valueAt(column));
            // The type is that of this record's value, so a column whose values vary in type leads
            // to several indexes.
            types.push_back(values.back().typeId());
        }
        const TypedIndex& index = IndexFor(group, types);
        // A later group can hold an earlier list: if the first group matches list 2 and the second
        // list 1, first drops from 2 to 1.
        first = std::min(first, FirstMatch(group, index, values, types, first));
        for (const std::size_t position : index.failing)
            failing.push_back(group.lists[position]);
    }
    // Needed even when a match was found, since a failing list before it may have to raise first.
    TryFailing(std::move(failing), first, valueAt);
    return first < lists_.size();
}

std::size_t TIBRefreshKeyLists::FirstMatch(const Group& group, const TypedIndex& index,
                                           const std::vector<QVariant>& values,
                                           const QList<int>& types, std::size_t limit) {
    const std::optional<QString> key = TupleKey(values, types);
    const auto candidates = key ? index.byKey.constFind(*key) : index.byKey.constEnd();
    if (candidates == index.byKey.constEnd())
        return limit;
    // Positions ascend, so the first equal tuple belongs to the earliest matching list of the
    // group.
    for (const std::size_t position : *candidates)
        if (ValuesEqual(index.values[position], values))
            return group.lists[position];
    return limit;
}

void TIBRefreshKeyLists::TryFailing(std::vector<std::size_t> failing, std::size_t limit,
                                    const std::function<QVariant(int column)>& valueAt) const {
    // Such a list raises when tried, and the lists are tried in their order until one
    // matches.
    std::sort(failing.begin(), failing.end());
    for (const std::size_t i : failing) {
        // With a match at list 3 and failing lists 1 and 5, list 1 is tried and list 5 is not.
        if (i > limit)
            return;
        // Called only for the exception it may raise. An earlier entry that differs ends the list
        // before the bad text is reached, and then nothing is raised.
        ListMatches(lists_[i], valueAt);
    }
}

bool TIBRefreshKeyLists::ListMatches(const KeyList& list,
                                     const std::function<QVariant(int column)>& valueAt) {
    if (list.text.isEmpty())
        return true;
    for (const Entry& entry : list.entries) {
        const QVariant value = valueAt(entry.column);
        if (!VariantsEqual(StringToVariant(entry.value, value, false), value))
            return false;
    }
    return true;
}
