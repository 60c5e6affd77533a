#include "fbaccess/IBRefreshKeys.h"

#include "base/stringlist.h"
#include "base/vexutilsbase/conversions.h"
#include "base/vexutilsbase/texthelpers.h"

#include <algorithm>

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
        entries.push_back(entry);
    }
    return entries;
}

} // namespace

bool TIBRefreshKeyLists::Add(const QString& text) {
    // Exact comparison: key values that differ only in case are different rows.
    const bool known = std::any_of(lists_.begin(), lists_.end(),
                                   [&](const KeyList& list) { return list.text == text; });
    if (known)
        return false;
    lists_.push_back(KeyList{text, {}});
    return true;
}

void TIBRefreshKeyLists::Prepare(const std::function<int(const QString& name)>& columnOf) {
    for (KeyList& list : lists_) {
        list.entries = SplitKeyList(list.text);
        for (Entry& entry : list.entries)
            entry.column = entry.name.isEmpty() ? 0 : columnOf(entry.name);
        std::erase_if(list.entries, [](const Entry& entry) { return entry.column == 0; });
        if (list.entries.empty()) {
            lists_.assign(1, KeyList{});
            return;
        }
    }
}

bool TIBRefreshKeyLists::Matches(const std::function<QVariant(int column)>& valueAt) const {
    return std::any_of(lists_.begin(), lists_.end(),
                       [&](const KeyList& list) { return ListMatches(list, valueAt); });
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
