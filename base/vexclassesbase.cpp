/*
 * Implements the list classes that keep variant values under names, a list whose order can be
 * reversed, a string stream that opens already filled, and the trace text of variants. In the
 * name-to-variant list, reads and writes by name find an index first and then go through the
 * access by index, which keeps each value in a holder object attached to the item. Tracing a list
 * or an array calls VariantToText for each element, which calls itself again for nested arrays.
 */
#include "base/vexclassesbase.h"

#include "base/codepages.h"
#include "base/exception.h"
#include "base/variants.h"

#include <algorithm>

// --- TVexStringList ---

void TVexStringList::SetSortDesc(bool on) {
    sortDesc_ = on;
    if (Sorted()) {
        // The items still stand in the old direction, which a search using the new comparison
        // could not follow; switching Sorted off and on makes the list order them again.
        SetSorted(false);
        SetSorted(true);
    }
}

int TVexStringList::DoCompareText(const QString& a, const QString& b) const {
    // Negating leaves 0 as 0, so texts that compare equal do so in both directions and only the
    // order changes.
    const int r = TStringList::DoCompareText(a, b);
    return sortDesc_ ? -r : r;
}

// --- TVexStringStream ---

TVexStringStream::TVexStringStream(const QString& text, quint16 codePage)
    : TVexStringStream(text.toUtf8(), CP_UTF8, codePage) {}

TVexStringStream::TVexStringStream(const QByteArray& bytes, quint16 bytesCodePage, quint16 codePage)
    : TStringStream(QByteArray(), bytes.isEmpty() ? codePage : bytesCodePage) {
    // Written after construction rather than passed to the base, so that the position ends up
    // behind the bytes.
    WriteBytes(bytes);
}

// --- TVexVarSL ---

TVexVarSL::TVexVarSL(QObject* parent) : TStringList(parent) {
    SetDuplicates(TDuplicates::dupIgnore);
    SetSorted(true);
    SetCaseSensitive(true);
    SetOwnsObjects(true);
}

TVexVarSL::TVexVarSL(TDuplicates duplicates, bool sorted, bool caseSensitive, QObject* parent)
    : TVexVarSL(parent) {
    // The delegated constructor has already set ownership and sorting. This call may switch
    // sorting off again, so the forced SetSorted(true) has to follow it: dupIgnore with sorted =
    // false still ends up sorted.
    SetSorted(sorted);
    SetDuplicates(duplicates);
    if (duplicates == TDuplicates::dupIgnore || duplicates == TDuplicates::dupError)
        SetSorted(true);
    SetCaseSensitive(caseSensitive);
}

void TVexVarSL::Assign(const TStringList& source) {
    const auto* other = qobject_cast<const TVexVarSL*>(&source);
    if (!other) {
        TStringList::Assign(source);
        return;
    }
    if (other == this)
        return; // clearing first would lose every value
    // Settings are copied before values because AddValor works under them: with "ignore" still
    // set, equal names from a source that accepts duplicates would collapse into one item.
    // AddValor also creates new holders, so the two lists never own the same object.
    WithinUpdate([&] {
        Clear();
        SetSorted(other->Sorted());
        SetDuplicates(other->Duplicates());
        SetCaseSensitive(other->CaseSensitive());
        for (int i = 0; i < other->Count(); ++i)
            AddValor(other->Strings(i), other->GetValor(i));
    });
}

QVariant TVexVarSL::GetValor(int index) const {
    const auto* holder = qobject_cast<const TVexVarObj*>(Objects(index));
    return holder ? holder->Valor : Unassigned();
}

void TVexVarSL::SetValor(int index, const QVariant& value) {
    QObject* current = Objects(index);
    // An existing holder is kept and only its value changes, so pointers to it stay valid.
    if (auto* holder = qobject_cast<TVexVarObj*>(current)) {
        holder->Valor = value;
        return;
    }
    // The new holder takes the slot before the old object is deleted, so the list never points to
    // a freed object. Without ownership the old object is left alone.
    SetObjects(index, new TVexVarObj(value));
    if (OwnsObjects())
        delete current;
}

QVariant TVexVarSL::GetValorByName(const QString& name) const {
    const int index = IndexOf(name);
    return index >= 0 ? GetValor(index) : Unassigned();
}

void TVexVarSL::SetValorByName(const QString& name, const QVariant& value) {
    const int index = IndexOf(name);
    if (index >= 0)
        SetValor(index, value);
    else
        AddValor(name, value);
}

int TVexVarSL::AddValor(const QString& name, const QVariant& value) {
    const int index = Add(name);
    SetValor(index, value);
    return index;
}

QString TVexVarSL::TraceString() const {
    QStringList items;
    items.reserve(Count());
    // Elements keep the string prefix: A = 5 and B = "x" give A:[5],B:[(String) x].
    for (int i = 0; i < Count(); ++i)
        items << Strings(i) + QStringLiteral(":[") + VariantToText(GetValor(i), false) +
                     QLatin1Char(']');
    return items.join(QLatin1Char(','));
}

bool TVexVarSL::SameValues(const TVexVarSL* other) const {
    if (!other)
        return true;
    for (int i = 0; i < other->Count(); ++i) {
        // The lookup follows this list's own case sensitivity, not that of the other list.
        const int here = IndexOf(other->Strings(i));
        if (here < 0 || !VarSameValue(GetValor(here), other->GetValor(i)))
            return false;
    }
    return true;
}

// --- Character sets ---

quint16 CodePageFromCharsetName(const QString& name) {
    // Two names may share a code page: UNICODE_FSS and UTF8 both give 65001.
    for (const CPIdentifier& id : kCPIdentifiers)
        if (name == QLatin1String(id.FirebirdName))
            return id.CodePage;
    throw Exception(QStringLiteral("El CodePage ") + name +
                    QStringLiteral(" no está definido en vexclasses."));
}

// --- VariantToText ---

namespace {

constexpr qsizetype kMaxShownChars = 120;

// At most the first 120 characters, control characters as 0xNN, then how many were left.
QString ShownText(const QString& text) {
    // The limit counts UTF-16 units of the source, not of the result: 120 control characters grow
    // to 480 characters of output.
    const qsizetype shown = std::min(text.size(), kMaxShownChars);
    QString out;
    out.reserve(shown + 16);
    for (qsizetype i = 0; i < shown; ++i) {
        const char16_t u = text[i].unicode();
        // A tab (9) becomes 0x09 and a line feed (10) 0x0A; only the digits are put in upper case,
        // not the "0x".
        if (u < 32)
            out += QStringLiteral("0x") +
                   QString::number(u, 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else
            out += text[i];
    }
    if (text.size() > shown)
        out += QStringLiteral("...(%1 more)").arg(text.size() - shown);
    return out;
}

// Inclusive index bounds: 3 elements give [0, 2], an empty array [0, -1].
QString Bounds(qsizetype count) {
    return QStringLiteral("[0, %1]").arg(count - 1);
}

// The lengths of an array's dimensions, level by level: a level is one more dimension when
// every element of the level above is an array and all have the same length.
QList<qsizetype> Shape(const QVariantList& list) {
    QList<qsizetype> shape{list.size()};
    QVariantList level = list;
    // The emptiness test is needed because all_of is true for an empty level, and front() would
    // then have no element to read. For [[1,2],[3,4]] the first pass finds length 2 and flattens
    // the level to 1,2,3,4; these are not arrays, so the shape is {2, 2}.
    while (!level.isEmpty() && std::all_of(level.begin(), level.end(), VarIsArray)) {
        const qsizetype length = level.front().toList().size();
        QVariantList next;
        for (const QVariant& element : std::as_const(level)) {
            const QVariantList elements = element.toList();
            // Uneven lengths end the search without adding this level: [[1,2],[3]] has shape {2}
            // and is printed as a vector whose elements are arrays.
            if (elements.size() != length)
                return shape;
            next += elements;
        }
        shape += length;
        level = std::move(next);
    }
    return shape;
}

QString BoundsOnly(const QList<qsizetype>& shape) {
    QString out = QStringLiteral("Array: ");
    for (qsizetype length : shape)
        out += Bounds(length);
    return out;
}

QString VectorText(const QVariantList& list) {
    QString out = QStringLiteral("Array: ") + Bounds(list.size()) + QStringLiteral("\r\n");
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('\t');
        out += QStringLiteral("[%1]: ").arg(i) + VariantToText(list[i], false);
    }
    return out;
}

// Element (i, j) is list[i][j]; each line holds one index of the second dimension.
QString MatrixText(const QVariantList& list) {
    // Relies on a two-level shape from Shape: the list then has at least one element, and all its
    // elements have this length, which keeps the index j below in range. For [[1,2],[3,4]] the
    // first line holds [0,0]: 1 and [1,0]: 3.
    const qsizetype width = list.front().toList().size();
    QString out = QStringLiteral("Array: ") + Bounds(list.size()) + Bounds(width);
    for (qsizetype j = 0; j < width; ++j) {
        out += QStringLiteral("\r\n");
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                out += QLatin1Char('\t');
            out += QStringLiteral("[%1,%2]: ").arg(i).arg(j) +
                   VariantToText(list[i].toList()[j], false);
        }
    }
    return out;
}

} // namespace

QString VariantToText(const QVariant& v, bool noPrefix) {
    if (VarIsEmpty(v))
        return QStringLiteral("<unassigned>");
    if (VarIsNull(v))
        return QStringLiteral("<null>");
    if (VarIsArray(v)) {
        const QVariantList list = v.toList();
        const QList<qsizetype> shape = Shape(list);
        // An empty array also has one dimension, so it prints its bounds and no elements.
        if (shape.size() == 1)
            return VectorText(list);
        if (shape.size() == 2)
            return MatrixText(list);
        return BoundsOnly(shape);
    }
    if (VarIsNumeric(v) || VarIsDateTime(v))
        return VarToStr(v);
    // noPrefix affects only a string passed in directly; strings inside arrays are formatted with
    // false and keep their prefix.
    if (VarIsStr(v))
        return (noPrefix ? QString() : QStringLiteral("(String) ")) + ShownText(VarToStr(v));
    return QStringLiteral("<unknown type (%1)>").arg(v.typeId());
}
