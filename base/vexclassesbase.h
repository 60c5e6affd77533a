#pragma once

#include "base/streams.h"
#include "base/stringlist.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

#include <array>

// The framework's small base classes on top of the string list and the string stream, the
// name-to-variant list that carries parameter values between the tokenizer, the datasets
// and the windows, and the table of Firebird character sets.

// A string list that can sort in descending order. Sorting, sorted insertion and the
// search of a sorted list all go through DoCompareText, so a descending list stays
// searchable.
class TVexStringList : public TStringList {
    Q_OBJECT
    Q_PROPERTY(bool SortDesc READ SortDesc WRITE SetSortDesc)

public:
    using TStringList::TStringList;

    bool SortDesc() const { return sortDesc_; }
    // A sorted list re-sorts at once in the new direction; an unsorted one takes it at the
    // next sort.
    virtual void SetSortDesc(bool on);

    int DoCompareText(const QString& a, const QString& b) const override;

private:
    bool sortDesc_ = false;
};

// A string stream created for a code page, positioned at its end: a reader seeks to 0
// first. Text that is not empty keeps its own code page and the one passed is ignored;
// empty text takes the one passed, 0 meaning the process's default.
class TVexStringStream : public TStringStream {
public:
    // Our texts are Unicode: a QString is held as UTF-8 and tagged 65001.
    TVexStringStream(const QString& text, quint16 codePage);
    // Bytes tagged with their own code page (0 = the process's default).
    TVexStringStream(const QByteArray& bytes, quint16 bytesCodePage, quint16 codePage);
};

// A holder of one variant value.
class TVexVarObj : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant Valor MEMBER Valor)

public:
    explicit TVexVarObj(QObject* parent = nullptr) : QObject(parent) {}
    explicit TVexVarObj(const QVariant& value, QObject* parent = nullptr)
        : QObject(parent), Valor(value) {}

    QVariant Valor;
};

// Name-to-variant map: the item strings are the names, each item's object (when present)
// a TVexVarObj holding its value. The list owns the holders.
class TVexVarSL : public TStringList {
    Q_OBJECT

public:
    // Duplicates ignored, sorted, case-sensitive: the form every caller uses.
    explicit TVexVarSL(QObject* parent = nullptr);
    // The list tests duplicates only when sorted, so the "ignore" and "error" policies force
    // Sorted on.
    TVexVarSL(TDuplicates duplicates, bool sorted, bool caseSensitive, QObject* parent = nullptr);

    // A copy of another TVexVarSL (settings and values, in one update bracket); any other
    // source is copied as a plain list.
    void Assign(const TStringList& source) override;

    // Unassigned when the item has no TVexVarObj; an index out of range raises as the list.
    virtual QVariant GetValor(int index) const;
    // A replaced object of another kind is freed, as the list owns it.
    virtual void SetValor(int index, const QVariant& value);
    virtual QVariant GetValorByName(const QString& name) const; // Unassigned when absent
    virtual void SetValorByName(const QString& name, const QVariant& value);
    // Adds the name under the list's duplicate policy (an existing name in an "ignore"
    // list yields its index) and sets the value there; returns the index.
    virtual int AddValor(const QString& name, const QVariant& value);

    // One trace line: name:[value],name:[value]...
    QString TraceString() const;
    // True when every name of other is here with an equal value (one way: this list may
    // hold more). A null other gives true.
    bool SameValues(const TVexVarSL* other) const;
};

// Firebird character-set names and their code pages.
struct CPIdentifier {
    quint16 CodePage;
    const char* RunTimeName; // the code page's name in the run time (not used by the lookup)
    const char* FirebirdName;
};
using CPIdentifiers = std::array<CPIdentifier, 4>;
// The first three are the framework's; UTF8 is Firebird's other name for UTF-8 clients.
inline constexpr CPIdentifiers kCPIdentifiers = {{
    {65001, "utf8", "UNICODE_FSS"},
    {1252, "cp1252", "WIN1252"},
    {28591, "iso88591", "ISO8859_1"},
    {65001, "utf8", "UTF8"},
}};

// The code page of a Firebird character-set name, matched exactly (case-sensitive). An
// unknown name raises Exception "El CodePage <name> no está definido en vexclasses.".
quint16 CodePageFromCharsetName(const QString& name);

// The printable form of a value in traces: "<unassigned>", "<null>", the run time's text
// of numbers, dates and Booleans, "(String) " + text (no prefix with noPrefix) cut at 120
// characters with control characters as 0xNN, and arrays with their bounds and elements (an
// array of three or more dimensions with its bounds only).
QString VariantToText(const QVariant& v, bool noPrefix);
