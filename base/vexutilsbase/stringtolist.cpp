/*
 * Turns a delimited text into entries of a TStringList, each a plain name or a name=value pair.
 * StringToList checks its arguments and prepares the list, then runs one ListTextParser over the
 * text. The parser alternates between reading a part, quoted or not, and handling the character
 * that stopped it; the parts gather in name_ and value_, with valueFlag_ telling which is being
 * filled, until a delimiter or the end of the text adds the item. A malformed text raises an
 * Exception partway through the pass, after the earlier items have gone to the list.
 */
#include "base/exception.h"
#include "base/stringlist.h"
#include "base/trace.h"
#include "base/vexutilsbase/texthelpers.h"

namespace {

// One pass over the text: names and values, quoted or not, items ended by delimiters.
class ListTextParser {
public:
    // The text, the list and both sets are held by reference and must outlive the parser. When LF
    // is a delimiter and CR is not, the CR of a CR LF pair belongs to the break, so "a\r\nb" gives
    // a and b, not an a with a trailing CR.
    ListTextParser(const QString& text, TStringList& list, bool allowDuplicates,
                   const TCharSet& delims, const TCharSet& quotes, QChar nameValueDelim)
        : text_(text), list_(list), allowDuplicates_(allowDuplicates), delims_(delims),
          quotes_(quotes), nvDelim_(nameValueDelim),
          crlfIsOneBreak_(delims.Contains(QLatin1Char('\n')) &&
                          !delims.Contains(QLatin1Char('\r'))) {}

    void Run() {
        while (pos_ < text_.size()) {
            // A quote opens a quoted part only at the start of a name or a value; ReadUnquoted
            // keeps later ones as ordinary characters.
            if (quotes_.Contains(text_[pos_]))
                ReadQuoted();
            else
                ReadUnquoted();
            // Both readers leave pos_ on the character that stopped them. It must be consumed
            // here, or an empty part, as in ";;", would keep the loop on the same spot.
            if (pos_ < text_.size())
                HandleStop(text_[pos_++]);
        }
        // The last item has no delimiter after it. If the text ends with one, both parts are empty
        // and nothing is added.
        AddItem();
    }

private:
    QString& Part() { return valueFlag_ ? value_ : name_; }

    bool IsCrBeforeLf(qsizetype i) const {
        return crlfIsOneBreak_ && text_[i] == QLatin1Char('\r') && i + 1 < text_.size() &&
               text_[i + 1] == QLatin1Char('\n');
    }

    void ReadQuoted() {
        const QChar q = text_[pos_++];
        for (;;) {
            if (pos_ >= text_.size())
                throw Exception(QStringLiteral("StringToList: Cadena citada sin ") + q +
                                QStringLiteral(" de cierre (") + text_ + QStringLiteral(")."));
            // A doubled quote stands for one, so 'it''s' reads as it's; a single one closes the
            // part.
            const QChar c = text_[pos_++];
            if (c != q) {
                Part() += c;
            } else if (pos_ < text_.size() && text_[pos_] == q) {
                Part() += q;
                ++pos_;
            } else {
                break;
            }
        }
        // Steps over the CR of a CR LF break so that the check below meets the LF, which is the
        // delimiter.
        if (pos_ < text_.size() && IsCrBeforeLf(pos_))
            ++pos_;
        if (pos_ < text_.size() && !delims_.Contains(text_[pos_]) && text_[pos_] != nvDelim_)
            throw Exception(QStringLiteral("StringToList: Cadena citada sin separador detrás (") +
                            text_ + QStringLiteral(")."));
    }

    void ReadUnquoted() {
        while (pos_ < text_.size()) {
            const QChar c = text_[pos_];
            // The name/value separator stops only a name. Inside a value it is plain text: a=b=c
            // gives the name a and the value b=c.
            if (delims_.Contains(c) || (!valueFlag_ && c == nvDelim_))
                return;
            if (!IsCrBeforeLf(pos_))
                Part() += c;
            ++pos_;
        }
    }

    void HandleStop(QChar c) {
        if (c == nvDelim_ && !delims_.Contains(c)) {
            // Reached only after a quoted value, as in a='b'=c, because an unquoted value absorbs
            // further separators.
            if (valueFlag_)
                throw Exception(QStringLiteral("StringToList: Cadena errónea nombre") + nvDelim_ +
                                QStringLiteral("valor¿") + nvDelim_ + QStringLiteral("valor? (") +
                                text_ + QStringLiteral(")."));
            valueFlag_ = true;
            return;
        }
        AddItem();
        name_.clear();
        value_.clear();
        valueFlag_ = false;
    }

    void AddItem() {
        // An empty value drops the separator from item, so "a=" is added as a when duplicates are
        // allowed; otherwise SetValue stores it as a=. With duplicates off, "a=1;a=2" leaves just
        // a=2.
        const bool pair = valueFlag_ && !value_.isEmpty();
        const QString item = pair ? name_ + nvDelim_ + value_ : name_;
        if (item.isEmpty())
            return;
        if (allowDuplicates_)
            list_.Add(item);
        else if (valueFlag_)
            SetValue(name_ + nvDelim_ + value_);
        else if (list_.IndexOf(item) < 0)
            list_.Add(item);
    }

    // Replaces the entry of the name, or appends one; an empty value is kept as "name=".
    void SetValue(const QString& entry) {
        const int i = list_.IndexOfName(name_);
        if (i < 0) {
            list_.Add(entry);
        } else if (list_.Sorted()) {
            // A sorted list chooses the place of its entries, so the entry is removed and added
            // again instead of being overwritten at its index.
            list_.Delete(i);
            list_.Add(entry);
        } else {
            list_.SetStrings(i, entry);
        }
    }

    const QString& text_;
    TStringList& list_;
    const bool allowDuplicates_;
    const TCharSet& delims_;
    const TCharSet& quotes_;
    const QChar nvDelim_;
    const bool crlfIsOneBreak_;
    qsizetype pos_ = 0;
    QString name_;
    QString value_;
    bool valueFlag_ = false;
};

} // namespace

void StringToList(const QString& text, TStringList* list, bool clear, bool allowDuplicates,
                  const TCharSet& delims, const TCharSet& quoteChars, QChar nameValueDelim) {
    if (!list)
        return;
    if (text.isEmpty()) {
        // A caller that asks for a cleared list gets one, whatever the text.
        if (clear)
            list->Clear();
        // This return comes before the character checks and leaves the list's name/value separator
        // as it was.
        return;
    }
    if (TraceEnabled(tlAll))
        Trace(tlAll, QStringLiteral("StringToList(delims: ") + CharSetToHex(delims) +
                         QStringLiteral(", nombreValorDelim: ") + nameValueDelim +
                         QStringLiteral(", >") + text + QLatin1Char('<'));
    if (quoteChars.Contains(QChar()) || delims.Contains(QChar()))
        throw Exception(QStringLiteral(
            "StringToList: no se puede usar #0 como delimitador o marcador de strings"));

    list->WithinUpdate([&] {
        // Clearing must precede the separator check: an emptied list accepts a new separator,
        // while one with entries raises, since a change would alter how those entries split into
        // name and value.
        if (clear)
            list->Clear();
        if (list->NameValueSeparator() != nameValueDelim) {
            if (list->Count() > 0)
                throw Exception(
                    QStringLiteral(
                        "StringToList: no se puede cambiar el delimitador nombre/valor a ") +
                    nameValueDelim + QStringLiteral(" porque ya está en ") +
                    list->NameValueSeparator());
            list->SetNameValueSeparator(nameValueDelim);
        }
        ListTextParser(text, *list, allowDuplicates, delims, quoteChars, nameValueDelim).Run();
    });
}
