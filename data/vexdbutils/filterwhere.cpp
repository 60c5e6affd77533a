/*
 * Turns the filter a user types for a column into a condition for a WHERE clause or for the filter
 * of a dataset in memory. BuildFilterWhere expands variables, reduces the notation to "&", "|" and
 * comparison marks, and lets FilterWalk read the result character by character. The walk builds
 * both spellings of the condition at once, and the dataset's class decides which one is returned.
 * BuildLiteralWhere skips the notation and compares with one exact value.
 */
#include "data/vexdbutils/filterwhere.h"

#include "base/vexutils/programvars.h"
#include "base/vexutilsbase/datetext.h"
#include "data/vexibdataset/fields.h"
#include "fbaccess/IBCustomDataSet.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

namespace {

// Decides the comparison used when the text names none, and whether a value is quoted.
enum class FilterClass { Numeric, Date, Text };

const QChar kContains = u'?';
const QChar kExcludes = QChar(0xBF); // "¿"
// The notation for an empty value: '' turns the condition into IS NULL / IS NOT NULL.
const QString kEmptyValue = QStringLiteral("''");

FilterClass ClassOf(const TField* field) {
    // Without a field the column counts as text, so a bare value becomes a quoted prefix match.
    if (!field)
        return FilterClass::Text;
    switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return FilterClass::Numeric;
    case ftDate:
    case ftTime:
    case ftDateTime:
        return FilterClass::Date;
    default:
        return FilterClass::Text;
    }
}

bool IsFirebirdField(const TField* field) {
    return field && qobject_cast<TIBCustomDataSet*>(field->DataSet());
}

QString ColumnForm(const TField* field, const QString& column, bool caseInsensitive) {
    const auto* stringField = qobject_cast<const TVexIBStringField*>(field);
    // Only Firebird understands this cast and collation, so other datasets get the column
    // unchanged. A string column NOMBRE of size 30 becomes CAST(NOMBRE AS VARCHAR(30) CHARACTER
    // SET ISO8859_1) COLLATE ES_ES_CI_AI, which ignores case and accents.
    if (!caseInsensitive || !IsFirebirdField(field) || (stringField && stringField->Codigo()))
        return column;
    if (field->DataType() == ftString && field->Size() > 0)
        return QStringLiteral("CAST(") + column + QStringLiteral(" AS VARCHAR(") +
               QString::number(field->Size()) +
               QStringLiteral(") CHARACTER SET ISO8859_1) COLLATE ES_ES_CI_AI");
    if (field->DataType() == ftMemo)
        return QStringLiteral("CAST(") + column +
               QStringLiteral(
                   " AS BLOB SUB_TYPE TEXT CHARACTER SET ISO8859_1) COLLATE ES_ES_CI_AI");
    return column;
}

// "10..20" becomes ">=10&<=20", "..20" "<=20" and "10.." ">=10"; the range's lower bound
// reaches back to the nearest "&" or "|".
QString RewriteRanges(QString text) {
    // Each pass removes the first "..", so several ranges are rewritten from left to right.
    // "3|10..20&<>15" becomes "3|>=10&<=20&<>15": the lower bound starts after "|" and the upper
    // one ends before "&". A ".." with no bounds just disappears.
    for (qsizetype dots = text.indexOf(QStringLiteral("..")); dots >= 0;
         dots = text.indexOf(QStringLiteral(".."))) {
        const QString rest = text.mid(dots + 2);
        qsizetype upperEnd = 0;
        while (upperEnd < rest.size() && rest[upperEnd] != u'&' && rest[upperEnd] != u'|')
            ++upperEnd;
        qsizetype separator = dots - 1;
        while (separator >= 0 && text[separator] != u'&' && text[separator] != u'|')
            --separator;
        const QString lower = text.mid(separator + 1, dots - separator - 1);
        QString rewritten = text.left(separator + 1);
        if (!lower.isEmpty())
            rewritten += QStringLiteral(">=") + lower + (upperEnd > 0 ? QStringLiteral("&") : "");
        if (upperEnd > 0)
            rewritten += QStringLiteral("<=");
        text = rewritten + rest;
    }
    return text;
}

bool IsPlainNumber(const QString& value) {
    // One sign, one point and at least one digit are accepted, so "-1.5" passes while "", "-" and
    // "1e5" do not. Callers write an accepted value into the condition without quotes, so nothing
    // else may get through.
    qsizetype i = (value.startsWith(u'-') || value.startsWith(u'+')) ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; i < value.size(); ++i) {
        if (value[i] == u'.' && !point)
            point = true;
        else if (value[i] >= u'0' && value[i] <= u'9')
            digits = true;
        else
            return false;
    }
    return digits;
}

QString Escaped(const QString& value) {
    // The empty-value notation is not doubled, because RewriteEmptyValue looks for its exact
    // quotes at the end of the condition.
    if (value == kEmptyValue)
        return value;
    QString escaped = value;
    return escaped.replace(u'\'', QStringLiteral("''"));
}

// The walk over a filter text after the "," "*" and range rewrites. It writes the plain
// condition and the bracketed one side by side; they differ only in the column.
class FilterWalk {
public:
    // Both texts begin with the column, so the first condition needs no join to bring it; later
    // ones get theirs from WritePendingJoin.
    FilterWalk(FilterClass kind, const QString& column)
        : kind_(kind), column_(column), plain_(column),
          bracketed_(QLatin1Char('[') + column + QLatin1Char(']')) {}

    void Run(const QString& text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            QChar c = text[i];
            // A space where a value could begin asks for "contains": "A& B" looks for values
            // starting with A and containing B. Right after a comparison mark the space stays and
            // becomes part of the value, and inside a value, as in "SAN JUAN", it is kept.
            if (c == u' ' && !inValue_ && !(i > 0 && FollowsComparison(text[i - 1])))
                c = kContains;
            if (IsOperator(c))
                Operator(c);
            else
                ValueChar(c);
        }
        // The last value has no operator after it to close it.
        if (inValue_)
            CloseValue();
        if (endsWithValue_)
            RewriteEmptyValue();
    }

    const QString& Plain() const { return plain_; }
    const QString& Bracketed() const { return bracketed_; }

private:
    static bool FollowsComparison(QChar c) {
        return c == u'<' || c == u'=' || c == u'>' || c == kContains || c == kExcludes;
    }
    static bool IsOperator(QChar c) {
        return c == u'&' || c == u'|' || c == u'<' || c == u'=' || c == u'>' || c == kContains ||
               c == kExcludes;
    }

    void Append(const QString& piece) {
        plain_ += piece;
        bracketed_ += piece;
    }
    void WritePendingJoin() {
        started_ = true;
        if (pendingJoin_.isEmpty())
            return;
        // The column is repeated for each condition: "A|B" on NOMBRE gives NOMBRE LIKE 'A%' or
        // NOMBRE LIKE 'B%'.
        plain_ += pendingJoin_ + column_;
        bracketed_ += pendingJoin_ + QLatin1Char('[') + column_ + QLatin1Char(']');
        pendingJoin_.clear();
    }

    // A join waits for the condition after it: an empty member ("B*", "a,,b", a leading
    // "*") adds no condition instead of leaving a join the server refuses.
    void Operator(QChar c) {
        if (inValue_)
            CloseValue();
        if (c == u'&' || c == u'|') {
            // Nothing is noted before the first condition, and a later join replaces a waiting
            // one, so "A|&B" is joined with " and ".
            if (started_)
                pendingJoin_ = c == u'&' ? QStringLiteral(" and ") : QStringLiteral(" or ");
            return;
        }
        WritePendingJoin();
        endsWithValue_ = false;
        if (c == kContains) {
            if (contains_)
                Append(QString(c));
            contains_ = true;
        } else if (c == kExcludes) {
            if (excludes_)
                Append(QString(c));
            excludes_ = true;
        } else {
            // Marks are written one at a time, so "<" and ">" come out as "<>". operatorMark_ then
            // stops OpenValue from adding a comparison of its own.
            Append(QString(c));
            operatorMark_ = true;
        }
    }

    void ValueChar(QChar c) {
        if (!inValue_) {
            // The join and column must be written before the value opens, since CloseValue only
            // appends the comparison and the value.
            WritePendingJoin();
            OpenValue();
        }
        value_ += c;
    }

    void OpenValue() {
        inValue_ = true;
        value_.clear();
        prefix_.clear();
        // With no comparison mark, "?" gives LIKE and "¿" NOT LIKE with "%" on both sides,
        // whatever the class; otherwise text is matched by prefix and numbers and dates by
        // equality.
        if (!operatorMark_) {
            if (contains_)
                prefix_ = QStringLiteral(" LIKE ");
            else if (excludes_)
                prefix_ = QStringLiteral(" NOT LIKE ");
            else if (kind_ == FilterClass::Text)
                prefix_ = QStringLiteral(" LIKE ");
            else
                prefix_ = QStringLiteral("=");
        }
        surround_ = contains_ || excludes_;
        pattern_ = surround_ || prefix_ == QStringLiteral(" LIKE ");
        // The marks count for one value only. They are cleared last because the prefix, surround_
        // and pattern_ are worked out from them; those stay until CloseValue uses them.
        operatorMark_ = contains_ = excludes_ = false;
    }

    void CloseValue() {
        inValue_ = false;
        endsWithValue_ = true;
        lastValue_ = value_;
        // "?5" on a numeric IMPORTE gives IMPORTE LIKE '%5%', and "5" gives IMPORTE=5. A numeric
        // value that is not a plain number, such as "abc", is quoted and escaped like a text.
        if (pattern_)
            Append(prefix_ + (surround_ ? QStringLiteral("'%") : QStringLiteral("'")) +
                   Escaped(value_) + QStringLiteral("%'"));
        else if (kind_ != FilterClass::Numeric)
            Append(prefix_ + QLatin1Char('\'') + Escaped(value_) + QLatin1Char('\''));
        else if (value_ == kEmptyValue || IsPlainNumber(value_))
            Append(prefix_ + value_);
        else
            Append(prefix_ + QLatin1Char('\'') + Escaped(value_) + QLatin1Char('\''));
    }

    // ='' and <>'' ask for IS NULL and IS NOT NULL, a bare '' (a prefix match) for IS NULL.
    void RewriteEmptyValue() {
        // The value itself is checked, not just the ending: a single quote typed after "=" in a
        // text filter is also written as ='''', yet it asks for a quote and not for NULL.
        if (lastValue_ != kEmptyValue || plain_.size() <= 4)
            return;
        const bool numeric = kind_ == FilterClass::Numeric;
        // Numeric columns carry the notation bare and the others inside quotes, hence the two
        // spellings. On a text column "<>''" has produced NOMBRE<>'''', whose last six characters
        // give way to " IS NOT NULL".
        const struct {
            QString ending;
            const char* replacement;
        } rules[] = {
            {numeric ? QStringLiteral("=''") : QStringLiteral("=''''"), " IS NULL"},
            {numeric ? QStringLiteral("<>''") : QStringLiteral("<>''''"), " IS NOT NULL"},
            {QStringLiteral("LIKE '''%'"), " IS NULL"},
        };
        for (const auto& rule : rules) {
            if (plain_.endsWith(rule.ending) && (rule.ending.size() < 10 || plain_.size() > 9)) {
                plain_.chop(rule.ending.size());
                plain_ += QLatin1String(rule.replacement);
                return;
            }
        }
    }

    FilterClass kind_;
    QString column_;
    QString plain_;
    QString bracketed_;
    bool inValue_ = false;
    bool started_ = false;       // a condition has begun
    bool endsWithValue_ = false; // nothing but joins after the last value
    QString pendingJoin_;
    bool operatorMark_ = false;
    bool contains_ = false;
    bool excludes_ = false;
    bool pattern_ = false;
    bool surround_ = false;
    QString prefix_;
    QString value_;
    QString lastValue_;
};

} // namespace

QString BuildFilterWhere(TDataSet* dataSet, const QString& fieldName, const QString& column,
                         const QString& filterText, bool caseInsensitive) {
    // Expanded before the notation is read, so operators inside a variable's value take effect
    // too.
    QString text = ReplaceVariables(filterText);
    const TField* field = dataSet ? dataSet->FindField(fieldName) : nullptr;
    const QString columnForm = ColumnForm(field, column, caseInsensitive);
    if (text.isEmpty())
        return {};
    // Must come before RewriteRanges, which stops only at "&" and "|". A comma is thus an "or"
    // even in a numeric filter: "1,5" means 1 or 5, and decimals need a point.
    text.replace(u',', u'|').replace(u'*', u'&');
    FilterWalk walk(ClassOf(field), columnForm);
    walk.Run(RewriteRanges(text));
    // The cast also gives null for a null dataset, which therefore gets the bracketed form.
    if (qobject_cast<TIBCustomDataSet*>(dataSet))
        return IsoDateLiteralsInSQL(walk.Plain(), true);
    return walk.Bracketed();
}

QString BuildLiteralWhere(TDataSet* dataSet, const QString& fieldName, const QString& column,
                          const QString& value) {
    const TField* field = dataSet ? dataSet->FindField(fieldName) : nullptr;
    const FilterClass kind = ClassOf(field);
    // The value would go unquoted into the condition, so an empty or non-numeric one yields a
    // condition that no row meets.
    if (kind == FilterClass::Numeric && !IsPlainNumber(value))
        return QStringLiteral("1=0");
    QString operand = value;
    // Quotes are doubled inside the value, so L'HORTA becomes 'L''HORTA'; "*" or ".." stay
    // ordinary characters.
    if (kind != FilterClass::Numeric)
        operand =
            QLatin1Char('\'') + operand.replace(u'\'', QStringLiteral("''")) + QLatin1Char('\'');
    if (!qobject_cast<TIBCustomDataSet*>(dataSet))
        return QLatin1Char('[') + column + QStringLiteral("]=") + operand;
    const QString condition = column + QLatin1Char('=') + operand;
    // Limited to date fields so that a text value that merely looks like a date is compared as
    // given.
    return kind == FilterClass::Date ? IsoDateLiteralsInSQL(condition, true) : condition;
}
