#include "base/stringlist.h"

#include "base/exception.h"
#include "base/spanishsortkeys.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <typeinfo>
#include <utility>

namespace {

int Sign(int r) {
    return (r > 0) - (r < 0);
}

QCollator MakeSpanishCollator(Qt::CaseSensitivity cs) {
    QCollator collator(QLocale(QLocale::Spanish, QLocale::Spain));
    collator.setCaseSensitivity(cs); // insensitive: secondary strength, accents still count
    return collator;
}

// One collator per thread and case mode: a QCollator must not be shared across threads.
const QCollator& SpanishCollator(bool caseSensitive) {
    thread_local const QCollator sensitive = MakeSpanishCollator(Qt::CaseSensitive);
    thread_local const QCollator insensitive = MakeSpanishCollator(Qt::CaseInsensitive);
    return caseSensitive ? sensitive : insensitive;
}

struct DelimitedSyntax {
    QChar delimiter;
    QChar quote;
    bool strict;
};

bool IsBlank(QChar c) {
    return c.unicode() <= ' ';
}

// An item in quotes starting at *pos; a doubled quote stands for one. An unterminated
// item runs to the end of the text.
QString ReadQuoted(const QString& text, qsizetype* pos, QChar quote) {
    QString item;
    qsizetype i = *pos + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                item += quote;
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        item += text[i++];
    }
    *pos = i;
    return item;
}

QString ReadPlain(const QString& text, qsizetype* pos, const DelimitedSyntax& syntax) {
    const qsizetype start = *pos;
    qsizetype i = start;
    while (i < text.size() && text[i] != syntax.delimiter && (syntax.strict || !IsBlank(text[i])))
        ++i;
    *pos = i;
    return text.mid(start, i - start);
}

QStringList SplitDelimited(const QString& text, const DelimitedSyntax& syntax) {
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (!syntax.strict && i < n && IsBlank(text[i]))
            ++i;
    };
    bool first = true;
    while (i < n) {
        if (!first && text[i] == syntax.delimiter)
            ++i;
        skipBlanks();
        if (i < n)
            items << (text[i] == syntax.quote ? ReadQuoted(text, &i, syntax.quote)
                                              : ReadPlain(text, &i, syntax));
        else if (!first)
            items << QString(); // a delimiter with nothing after it
        skipBlanks();
        first = false;
    }
    return items;
}

bool NeedsQuotes(const QString& s, const DelimitedSyntax& syntax) {
    return std::any_of(s.begin(), s.end(), [&](QChar c) {
        return c == syntax.quote || c == syntax.delimiter || c.unicode() == 0 ||
               (!syntax.strict && IsBlank(c));
    });
}

QString Quoted(const QString& s, QChar quote) {
    QString doubled = s;
    doubled.replace(quote, QString(2, quote));
    return quote + doubled + quote;
}

QString JoinDelimited(const QStringList& items, const DelimitedSyntax& syntax) {
    if (items.size() == 1 && items.front().isEmpty())
        return QString(2, syntax.quote); // so that one empty item reads back
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += syntax.delimiter;
        out += NeedsQuotes(items[i], syntax) ? Quoted(items[i], syntax.quote) : items[i];
    }
    return out;
}

// Lines end at CR LF, LF or CR; a break at the very end adds no empty line.
QStringList SplitLines(const QString& text) {
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        while (i < n && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            ++i;
        lines << text.mid(start, i - start);
        if (i < n && text[i] == QLatin1Char('\r'))
            ++i;
        if (i < n && text[i] == QLatin1Char('\n'))
            ++i;
    }
    return lines;
}

const DelimitedSyntax kCommaSyntax{QLatin1Char(','), QLatin1Char('"'), false};

} // namespace

TStringList::TStringList(QObject* parent) : QObject(parent) {}

TStringList::~TStringList() {
    OnChange = nullptr;
    OnChanging = nullptr;
    std::vector<Item> items = items_.TakeAll();
    DeleteOwnedObjects(items);
}

int TStringList::Count() const {
    return static_cast<int>(items_.size());
}

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
}

void TStringList::CheckNotSorted() const {
    if (sorted_)
        throw EListError(QStringLiteral("Operation not allowed on sorted list"));
}

void TStringList::DeleteOwnedObjects(std::vector<Item>& items) const {
    if (!ownsObjects_)
        return;
    for (Item& item : items)
        delete std::exchange(item.object, nullptr);
}

QString TStringList::Strings(int index) const {
    CheckIndex(index);
    return items_[index].string;
}

void TStringList::SetStrings(int index, const QString& s) {
    CheckNotSorted();
    CheckIndex(index);
    Changing();
    items_[index].string = s;
    Changed();
}

QObject* TStringList::Objects(int index) const {
    CheckIndex(index);
    return items_[index].object;
}

void TStringList::SetObjects(int index, QObject* obj) {
    CheckIndex(index);
    Changing();
    items_[index].object = obj;
    Changed();
}

int TStringList::Add(const QString& s) {
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const QString& s, QObject* obj) {
    Item item{s, obj, HeadOf(s)};
    int index = Count();
    if (sorted_) {
        bool found = false;
        index = BisectLeft(item, &found);
        if (found && duplicates_ == TDuplicates::dupIgnore)
            return index;
        if (found && duplicates_ == TDuplicates::dupError)
            throw EListError(QStringLiteral("String list does not allow duplicates"));
    }
    InsertItem(index, std::move(item));
    return index;
}

void TStringList::Insert(int index, const QString& s) {
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const QString& s, QObject* obj) {
    CheckNotSorted();
    if (index < 0 || index > Count())
        RaiseListIndexError(index);
    InsertItem(index, Item{s, obj, {}});
}

void TStringList::InsertItem(int index, Item item) {
    Changing();
    items_.insert(index, std::move(item));
    Changed();
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    std::vector<Item> removed(1, items_[index]);
    items_.erase(index);
    DeleteOwnedObjects(removed); // after the item is gone, so its destructor sees a sane list
    Changed();
}

void TStringList::Clear() {
    if (items_.empty())
        return;
    Changing();
    std::vector<Item> removed = items_.TakeAll();
    DeleteOwnedObjects(removed);
    Changed();
}

void TStringList::Exchange(int a, int b) {
    CheckNotSorted();
    CheckIndex(a);
    CheckIndex(b);
    Changing();
    std::swap(items_[a], items_[b]);
    Changed();
}

void TStringList::Move(int from, int to) {
    if (from == to)
        return;
    CheckNotSorted();
    CheckIndex(from);
    CheckIndex(to);
    Changing();
    Item item = std::move(items_[from]);
    items_.erase(from);
    items_.insert(to, std::move(item));
    Changed();
}

void TStringList::AddStrings(const TStringList& other) {
    std::vector<Item> added = other.CopyItems(); // other may be this list
    if (ownsObjects_)
        for (Item& item : added)
            item.object = nullptr;
    // Whether the items are in this list's order with their heads, no two equal: a sorted
    // list may hold equal strings after its sorting or case rule was changed.
    const auto inOrderWithoutEquals = [&] {
        if (!sorted_ || !other.sorted_ || typeid(*this) != typeid(other) ||
            caseSensitive_ != other.caseSensitive_ || heads_ != other.heads_)
            return false;
        for (std::size_t i = 1; i < added.size(); ++i)
            if (CompareItems(added[i - 1], added[i]) >= 0)
                return false;
        return true;
    };
    if (Count() == 0 && inOrderWithoutEquals()) {
        // What the adds would leave, without sorting again.
        WithinUpdate([&] {
            if (added.empty())
                return;
            Changing();
            items_.Assign(std::move(added));
            Changed();
        });
        return;
    }
    AddItems(std::move(added));
}

void TStringList::AddStrings(const QStringList& strings) {
    std::vector<Item> added;
    added.reserve(static_cast<std::size_t>(strings.size()));
    for (const QString& s : strings)
        added.push_back(Item{s, nullptr, {}});
    AddItems(std::move(added));
}

std::vector<TStringList::Item> TStringList::CopyItems() const {
    std::vector<Item> items;
    items.reserve(static_cast<std::size_t>(Count()));
    items_.ForEach([&](const Item& item) { items.push_back(item); });
    return items;
}

// As one AddObject per item inside an update bracket; a sorted list sorts once instead.
void TStringList::AddItems(std::vector<Item> added) {
    WithinUpdate([&] {
        if (sorted_) {
            AddSortedItems(std::move(added));
            return;
        }
        for (Item& item : added)
            InsertItem(Count(), std::move(item));
    });
}

// What adding the items one by one would leave, sorting once: an item goes before the equal
// strings already there, so the later added come first among equals (dupAccept); an item
// equal to one there is dropped, the first one kept (dupIgnore); the first duplicate stops
// the adding with the error, the items before it added (dupError).
void TStringList::AddSortedItems(std::vector<Item> added) {
    for (Item& item : added)
        item.head = HeadOf(item.string);
    bool duplicateFound = false;
    if (duplicates_ == TDuplicates::dupError) {
        const std::size_t clean = ItemsBeforeFirstDuplicate(added);
        duplicateFound = clean < added.size();
        added.resize(clean);
    }
    if (!added.empty()) {
        // The added ones in reverse, then the ones there: a stable sort then leaves every
        // run of equal strings in the order single adds would.
        struct Entry {
            Item item;
            bool added;
        };
        std::vector<Entry> entries;
        entries.reserve(added.size() + static_cast<std::size_t>(Count()));
        for (auto it = added.rbegin(); it != added.rend(); ++it)
            entries.push_back({std::move(*it), true});
        for (Item& item : items_.TakeAll())
            entries.push_back({std::move(item), false});
        const auto less = [this](const Entry& a, const Entry& b) {
            return CompareItems(a.item, b.item) < 0;
        };
        std::stable_sort(entries.begin(), entries.end(), less);
        std::vector<Item> merged;
        merged.reserve(entries.size());
        bool anyAdded = false;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // dupIgnore drops an added item that an equal one follows: the ones there come
            // after every added one, and the first added after the later ones.
            if (duplicates_ == TDuplicates::dupIgnore && entries[i].added &&
                i + 1 < entries.size() && !less(entries[i], entries[i + 1]))
                continue;
            anyAdded = anyAdded || entries[i].added;
            merged.push_back(std::move(entries[i].item));
        }
        if (anyAdded)
            Changing();
        items_.Assign(std::move(merged));
        if (anyAdded)
            Changed();
    }
    if (duplicateFound)
        throw EListError(QStringLiteral("String list does not allow duplicates"));
}

// How many of the items can be added before one equals a string there or an earlier item.
std::size_t TStringList::ItemsBeforeFirstDuplicate(const std::vector<Item>& added) const {
    std::size_t first = added.size();
    for (std::size_t i = 0; i < added.size() && i < first; ++i) {
        bool found = false;
        BisectLeft(added[i], &found);
        if (found)
            first = i;
    }
    std::vector<std::size_t> order(added.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return CompareItems(added[a], added[b]) < 0;
    });
    // Within a run of equal items every one but the first added is a duplicate.
    for (std::size_t i = 1; i < order.size(); ++i)
        if (CompareItems(added[order[i - 1]], added[order[i]]) == 0)
            first = std::min(first, order[i]);
    return first;
}

void TStringList::Assign(const TStringList& source) {
    if (&source == this)
        return;
    WithinUpdate([&] {
        Clear();
        delimiter_ = source.delimiter_;
        quoteChar_ = source.quoteChar_;
        nameValueSeparator_ = source.nameValueSeparator_;
        strictDelimiter_ = source.strictDelimiter_;
        lineBreak_ = source.lineBreak_;
        AddStrings(source);
    });
}

// A sorted list of this very class compares as CompareSpanishText does, so it keeps each
// string's key head in its item: most comparisons of a search or a sort then end on the
// heads, read from the block searched, without reading strings that in a big list lie all
// over the heap. A subclass may compare otherwise (DoCompareText), so it goes without.
void TStringList::KeepHeads(bool keep) {
    heads_ = keep && typeid(*this) == typeid(TStringList);
    for (int i = 0; heads_ && i < Count(); ++i)
        items_[i].head = HeadOf(items_[i].string);
}

SpanishKeyHead TStringList::HeadOf(const QString& s) const {
    return heads_ ? SpanishKeyHeadOf(s, caseSensitive_) : SpanishKeyHead{};
}

// DoCompareText's answer, from the heads when they differ.
int TStringList::CompareItems(const Item& a, const Item& b) const {
    if (heads_ && a.head != b.head)
        return a.head < b.head ? -1 : 1;
    return DoCompareText(a.string, b.string);
}

// The leftmost position whose string is not below the sought one's: the first of equal
// strings, or where it would go. sought carries its head when the list keeps heads.
int TStringList::BisectLeft(const Item& sought, bool* found) const {
    const int low =
        items_.PartitionPoint([&](const Item& item) { return CompareItems(item, sought) < 0; });
    *found = low < Count() && CompareItems(items_[low], sought) == 0;
    return low;
}

bool TStringList::Find(const QString& s, int* index) const {
    bool found = false;
    int at = Count();
    if (sorted_ && at > 0) {
        at = BisectLeft(Item{s, nullptr, HeadOf(s)}, &found);
    } else {
        for (int i = 0; i < Count() && !found; ++i)
            if (DoCompareText(items_[i].string, s) == 0) {
                at = i;
                found = true;
            }
    }
    if (index)
        *index = at;
    return found;
}

int TStringList::IndexOf(const QString& s) const {
    int index = -1;
    return Find(s, &index) ? index : -1;
}

int TStringList::IndexOfName(const QString& name) const {
    for (int i = 0; i < Count(); ++i) {
        const QString& s = items_[i].string;
        const qsizetype at = s.indexOf(nameValueSeparator_);
        if (at >= 0 && DoCompareText(s.left(at), name) == 0)
            return i;
    }
    return -1;
}

int TStringList::IndexOfObject(const QObject* obj) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i].object == obj)
            return i;
    return -1;
}

QString TStringList::Names(int index) const {
    const QString s = Strings(index);
    const qsizetype at = s.indexOf(nameValueSeparator_);
    return at >= 0 ? s.left(at) : QString();
}

QString TStringList::ValueFromIndex(int index) const {
    const QString s = Strings(index);
    const qsizetype at = s.indexOf(nameValueSeparator_);
    return at >= 0 ? s.mid(at + 1) : QString();
}

QString TStringList::Values(const QString& name) const {
    const int index = IndexOfName(name);
    return index >= 0 ? ValueFromIndex(index) : QString();
}

void TStringList::SetValues(const QString& name, const QString& value) {
    const int index = IndexOfName(name);
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    const QString line = name + nameValueSeparator_ + value;
    if (index < 0) {
        Add(line);
    } else if (!sorted_) {
        SetStrings(index, line);
    } else {
        // Re-placed directly: going through Delete and Add could lose the item to the
        // duplicate policy.
        Changing();
        Item item = std::move(items_[index]);
        items_.erase(index);
        item.string = line;
        item.head = HeadOf(line);
        bool found = false;
        const int at = BisectLeft(item, &found);
        items_.insert(at, std::move(item));
        Changed();
    }
}

QString TStringList::Text() const {
    QString out;
    items_.ForEach([&](const Item& item) { out += item.string + lineBreak_; });
    return out;
}

void TStringList::SetText(const QString& text) {
    ReplaceAll(SplitLines(text));
}

QString TStringList::CommaText() const {
    return JoinDelimited(ToQStringList(), kCommaSyntax);
}

void TStringList::SetCommaText(const QString& text) {
    ReplaceAll(SplitDelimited(text, kCommaSyntax));
}

QString TStringList::DelimitedText() const {
    return JoinDelimited(ToQStringList(), {delimiter_, quoteChar_, strictDelimiter_});
}

void TStringList::SetDelimitedText(const QString& text) {
    ReplaceAll(SplitDelimited(text, {delimiter_, quoteChar_, strictDelimiter_}));
}

void TStringList::SetSorted(bool on) {
    if (on == sorted_)
        return;
    KeepHeads(on);
    if (on)
        SortItems();
    sorted_ = on;
}

void TStringList::SetCaseSensitive(bool on) {
    if (on == caseSensitive_)
        return;
    caseSensitive_ = on;
    if (sorted_) {
        KeepHeads(true);
        SortItems();
    }
}

void TStringList::Sort() {
    if (!sorted_)
        SortItems();
}

void TStringList::SortItems() {
    SortBy([this](int a, int b) { return CompareItems(items_[a], items_[b]) < 0; });
}

void TStringList::CustomSort(const CompareFunction& compare) {
    if (sorted_)
        return;
    SortBy([this, &compare](int a, int b) { return compare(*this, a, b) < 0; });
}

// Sorts a permutation, so the comparison sees the list unchanged while it runs; stable,
// so equal strings keep their order.
void TStringList::SortBy(const std::function<bool(int, int)>& less) {
    if (items_.size() < 2)
        return;
    std::vector<int> order(static_cast<std::size_t>(items_.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), less);
    Changing();
    std::vector<Item> items = items_.TakeAll();
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (int i : order)
        sorted.push_back(std::move(items[static_cast<std::size_t>(i)]));
    items_.Assign(std::move(sorted));
    Changed();
}

void TStringList::ReplaceAll(const QStringList& strings) {
    WithinUpdate([&] {
        Clear();
        AddStrings(strings);
    });
}

void TStringList::BeginUpdate() {
    ++updateCount_;
}

void TStringList::WithinUpdate(const std::function<void()>& work) {
    BeginUpdate();
    try {
        work();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStringList::EndUpdate() {
    if (updateCount_ == 0)
        return;
    if (--updateCount_ == 0 && changedInUpdate_) {
        changedInUpdate_ = false;
        if (OnChange)
            OnChange(this);
    }
}

void TStringList::Changing() {
    if (updateCount_ > 0) {
        if (changedInUpdate_)
            return;
        changedInUpdate_ = true;
    }
    if (OnChanging)
        OnChanging(this);
}

void TStringList::Changed() {
    if (updateCount_ > 0) {
        changedInUpdate_ = true;
        return;
    }
    if (OnChange)
        OnChange(this);
}

QStringList TStringList::ToQStringList() const {
    QStringList out;
    out.reserve(Count());
    items_.ForEach([&](const Item& item) { out << item.string; });
    return out;
}

bool TStringList::Equals(const TStringList& other) const {
    return ToQStringList() == other.ToQStringList();
}

int TStringList::DoCompareText(const QString& a, const QString& b) const {
    return CompareSpanishText(a, b, caseSensitive_);
}

int CompareSpanishText(const QString& a, const QString& b, bool caseSensitive) {
    if (a == b)
        return 0;
    const int byCollation = Sign(SpanishCollator(caseSensitive).compare(a, b));
    return byCollation != 0 ? byCollation : BreakSpanishTie(a, b, caseSensitive);
}

SpanishTextKey::SpanishTextKey(const QString& text, bool caseSensitive)
    : text_(text), key_(SpanishCollator(caseSensitive).sortKey(text)),
      caseSensitive_(caseSensitive) {}

int SpanishTextKey::Compare(const SpanishTextKey& other) const {
    if (text_ == other.text_)
        return 0;
    const int byCollation = Sign(key_.compare(other.key_));
    return byCollation != 0 ? byCollation : BreakSpanishTie(text_, other.text_, caseSensitive_);
}
