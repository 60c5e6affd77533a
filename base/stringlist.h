#pragma once

#include "base/blocklist.h"
#include "base/properties.h"
#include "base/spanishsortkeys.h"

#include <QCollatorSortKey>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The run-time library's string list, as the framework's lists build on it: strings with
// an optional object each, sorted or not, a duplicate policy, case sensitivity, name=value
// access, delimited and CR LF texts, update brackets and change events.
//
// Comparison follows Spanish collation, fixed (never the machine's locale): case-insensitive
// lists ignore case but not accents; case-sensitive lists put lower case before upper case
// among otherwise equal strings. A sorted list is searched with the same comparison, so a
// subclass that overrides DoCompareText stays searchable.
//
// Errors are EListError with the run time's texts: "List index (%d) out of bounds",
// "String list does not allow duplicates", "Operation not allowed on sorted list".
// Duplicates are looked for only in sorted lists.

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Sorted READ Sorted WRITE SetSorted)
    Q_PROPERTY(bool CaseSensitive READ CaseSensitive WRITE SetCaseSensitive)
    Q_PROPERTY(bool OwnsObjects READ OwnsObjects WRITE SetOwnsObjects)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString CommaText READ CommaText WRITE SetCommaText)
    Q_PROPERTY(QString DelimitedText READ DelimitedText WRITE SetDelimitedText)
    Q_PROPERTY(int Count READ Count)

public:
    explicit TStringList(QObject* parent = nullptr);
    ~TStringList() override; // frees the objects when it owns them
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    int Count() const;
    QString Strings(int index) const; // raises EListError out of range
    void SetStrings(int index, const QString& s);
    QString operator[](int index) const { return Strings(index); }
    QObject* Objects(int index) const;
    void SetObjects(int index, QObject* obj); // does not free the object replaced

    // On a sorted list with dupIgnore, a string already present yields the existing index
    // and the object passed is not stored (the caller keeps it).
    virtual int Add(const QString& s);
    virtual int AddObject(const QString& s, QObject* obj);
    virtual void Insert(int index, const QString& s); // raises on a sorted list
    virtual void InsertObject(int index, const QString& s, QObject* obj);
    virtual void Delete(int index); // frees the object when it owns it
    virtual void Clear();
    void Exchange(int a, int b); // raises on a sorted list, which it would unsort
    void Move(int from, int to); // raises on a sorted list, before anything moves
    // Copies strings and objects; a list that owns its objects takes the strings only, so
    // no object ever gets two owners.
    void AddStrings(const TStringList& other);
    void AddStrings(const QStringList& strings);
    // Clear, then the delimiter settings (Delimiter, QuoteChar, NameValueSeparator,
    // StrictDelimiter, LineBreak) and AddStrings. Sorting, duplicates and case are kept.
    virtual void Assign(const TStringList& source);

    // Searches: exact under the list's comparison; sorted lists search by bisection.
    virtual int IndexOf(const QString& s) const;
    // Sorted lists give the insertion point when absent; unsorted ones search in order and
    // give Count when absent.
    bool Find(const QString& s, int* index) const;
    int IndexOfName(const QString& name) const;
    int IndexOfObject(const QObject* obj) const;

    // Name=value access with NameValueSeparator. A string without the separator has no
    // name and an empty value. Names match under the list's comparison.
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    QString Values(const QString& name) const;
    // An empty value deletes the item. On a sorted list the changed item moves to its new
    // place (keeping its object) instead of raising as SetStrings does.
    void SetValues(const QString& name, const QString& value);

    // Text joins every string with LineBreak (CR LF) after each; SetText splits on CR LF,
    // LF or CR.
    QString Text() const;
    void SetText(const QString& text);
    // DelimitedText: an item holding a blank or control character (unless StrictDelimiter),
    // the quote or the delimiter is quoted, inner quotes doubled; a single empty item reads
    // "". Reading: quoted items take doubled quotes as one; without StrictDelimiter blanks
    // around items are skipped and a blank also separates items; a delimiter at the end
    // adds an empty item. CommaText is the same with "," and '"' and never strict.
    QString CommaText() const;
    void SetCommaText(const QString& text);
    QString DelimitedText() const;
    void SetDelimitedText(const QString& text);
    QChar Delimiter() const { return delimiter_; }
    void SetDelimiter(QChar c) { delimiter_ = c; }
    QChar QuoteChar() const { return quoteChar_; }
    void SetQuoteChar(QChar c) { quoteChar_ = c; }
    QChar NameValueSeparator() const { return nameValueSeparator_; }
    void SetNameValueSeparator(QChar c) { nameValueSeparator_ = c; }
    bool StrictDelimiter() const { return strictDelimiter_; }
    void SetStrictDelimiter(bool on) { strictDelimiter_ = on; }
    QString LineBreak() const { return lineBreak_; }
    void SetLineBreak(const QString& s) { lineBreak_ = s; }

    bool Sorted() const { return sorted_; }
    virtual void SetSorted(bool on); // sorts at once when switched on
    bool CaseSensitive() const { return caseSensitive_; }
    virtual void SetCaseSensitive(bool on); // re-sorts a sorted list
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates d) { duplicates_ = d; }
    bool OwnsObjects() const { return ownsObjects_; }
    void SetOwnsObjects(bool on) { ownsObjects_ = on; }

    // Both do nothing on a sorted list, which is in order already (the run time's rule).
    virtual void Sort();
    using CompareFunction = std::function<int(const TStringList&, int, int)>;
    void CustomSort(const CompareFunction& compare);

    // Inside an update bracket OnChanging fires at the first change and OnChange once, at
    // the last EndUpdate, when something changed.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    // Runs work inside BeginUpdate/EndUpdate, closing the bracket when work raises.
    void WithinUpdate(const std::function<void()>& work);
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

    QStringList ToQStringList() const;
    bool Equals(const TStringList& other) const; // same strings in the same order

    // The comparison used for sorting and searching: < 0, 0 or > 0.
    virtual int DoCompareText(const QString& a, const QString& b) const;

protected:
    virtual void Changed();
    virtual void Changing();

private:
    struct Item {
        QString string;
        QObject* object = nullptr;
        SpanishKeyHead head; // while heads_
    };
    void CheckIndex(int index) const;
    void CheckNotSorted() const;
    void KeepHeads(bool keep);
    SpanishKeyHead HeadOf(const QString& s) const;
    int CompareItems(const Item& a, const Item& b) const;
    int BisectLeft(const Item& sought, bool* found) const;
    void InsertItem(int index, Item item);
    void DeleteOwnedObjects(std::vector<Item>& items) const;
    std::vector<Item> CopyItems() const;
    void AddItems(std::vector<Item> added);
    void AddSortedItems(std::vector<Item> added);
    std::size_t ItemsBeforeFirstDuplicate(const std::vector<Item>& added) const;
    void SortItems();
    void SortBy(const std::function<bool(int, int)>& less);
    void ReplaceAll(const QStringList& strings);

    BlockList<Item> items_;
    bool sorted_ = false;
    bool heads_ = false; // every item holds its string's key head under the case rule
    bool caseSensitive_ = false;
    bool ownsObjects_ = false;
    bool strictDelimiter_ = false;
    TDuplicates duplicates_ = TDuplicates::dupIgnore;
    QChar delimiter_ = QLatin1Char(',');
    QChar quoteChar_ = QLatin1Char('"');
    QChar nameValueSeparator_ = QLatin1Char('=');
    QString lineBreak_ = QStringLiteral("\r\n");
    int updateCount_ = 0;
    bool changedInUpdate_ = false;
};

using TStrings = TStringList;

// Two texts in the string lists' order (Spanish collation): < 0, 0 or > 0. Without case
// sensitivity, texts that differ only in case compare equal.
int CompareSpanishText(const QString& a, const QString& b, bool caseSensitive);

// A text compared many times in that order (sorting records): its collation key is worked
// out once, and Compare gives what CompareSpanishText gives.
class SpanishTextKey {
public:
    SpanishTextKey(const QString& text, bool caseSensitive);
    int Compare(const SpanishTextKey& other) const;

private:
    QString text_;
    QCollatorSortKey key_;
    bool caseSensitive_;
};
