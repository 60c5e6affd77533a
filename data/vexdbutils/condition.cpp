/*
 * Evaluates a textual condition against the current record of a dataset. ConditionScanner cuts the
 * text into tokens; ConditionEvaluator collects a left value, an operator and a right value, and
 * reduces them to a result as soon as all three are there. Brackets and the text after AND, OR or
 * NOT go to a nested evaluator with its own scanner. Comparisons give a boolean, a lone value is
 * returned as it is, and malformed text raises an exception quoting the condition.
 */
#include "data/vexdbutils/condition.h"

#include "base/asciicase.h"
#include "base/exception.h"
#include "base/variants.h"
#include "base/vexclassesbase.h"
#include "base/vexutils/sqlscan.h"
#include "base/vexutilsbase/texthelpers.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QStringList>

#include <utility>

namespace {

enum class TokenKind { End, Group, String, QuotedName, Word, Number, Operator, Other };

struct ConditionToken {
    TokenKind kind = TokenKind::End;
    QString text; // a group, string or quoted name without its delimiters
    // Counts within the text of the evaluator in hand, so a position reported from inside brackets
    // starts at that group's own text.
    int pos = 0;  // 1-based
};

bool IsAsciiLetter(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsWordChar(QChar c) {
    return IsAsciiLetter(c) || IsDigit(c) || c == QLatin1Char('_');
}

// Reads the tokens of a condition; in a value list commas separate like blanks.
class ConditionScanner {
public:
    // The scanner keeps a reference to the text, which must outlive it and stay unchanged.
    ConditionScanner(const QString& text, bool commaSeparates)
        : text_(text), n_(int(text.size())), commaSeparates_(commaSeparates) {}

    ConditionToken Next() {
        SkipSeparators();
        ConditionToken token{TokenKind::End, QString(), pos_};
        if (pos_ > n_)
            return token;
        const QChar c = At(pos_);
        if (c == QLatin1Char('('))
            ReadGroup(token);
        else if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            ReadQuoted(token);
        else if (IsAsciiLetter(c) || c == QLatin1Char('_'))
            ReadRun(token, TokenKind::Word, [](QChar ch, int) { return IsWordChar(ch); });
        else if (IsDigit(c) || c == QLatin1Char('-') || c == QLatin1Char('.'))
            ReadNumber(token);
        else if (c == QLatin1Char('<') || c == QLatin1Char('=') || c == QLatin1Char('>'))
            ReadRun(token, TokenKind::Operator, [](QChar ch, int index) {
                // Takes at most two characters, so "=-1" splits into "=" and the number -1. Pairs
                // such as "==" or "=>" also pass here and are rejected later by Compare.
                return index == 0 ||
                       (index == 1 && (ch == QLatin1Char('=') || ch == QLatin1Char('>')));
            });
        else
            ReadRun(token, TokenKind::Other, [](QChar, int index) { return index == 0; });
        return token;
    }

    // The text after the last token read.
    QString Rest() const { return text_.mid(pos_ - 1); }

private:
    QChar At(int pos) const { return text_[pos - 1]; }

    void SkipSeparators() {
        static const QString blanks = QStringLiteral(" \t\r\n");
        while (pos_ <= n_ &&
               (blanks.contains(At(pos_)) || (commaSeparates_ && At(pos_) == QLatin1Char(','))))
            ++pos_;
    }

    void ReadGroup(ConditionToken& token) {
        // The quote flags make brackets inside strings and quoted names count as text. For "(ab)"
        // at position 1 the close is 4, so the group's text is "ab" and reading resumes at 5.
        const int close = FindMatchingBracket(text_, pos_, false, sfString | sfQuotedIdent);
        token.kind = TokenKind::Group;
        token.text = text_.mid(pos_, close - pos_ - 1);
        pos_ = close + 1;
    }

    void ReadQuoted(ConditionToken& token) {
        const int start = pos_;
        const bool isString = At(pos_) == QLatin1Char('\'');
        SkipSQLQuoted(text_, pos_, isString ? sfString : sfQuotedIdent);
        token.kind = isString ? TokenKind::String : TokenKind::QuotedName;
        // The position now lies behind the closing quote, hence the 2 taken off for both
        // delimiters. From 'it''s' this leaves it''s, and undoubling the quotes gives it's.
        token.text = text_.mid(start, pos_ - start - 2);
        if (isString)
            token.text.replace(QStringLiteral("''"), QStringLiteral("'"));
    }

    // Digits after a leading "-", "." or digit, with one "." in all.
    void ReadNumber(ConditionToken& token) {
        bool point = false;
        ReadRun(token, TokenKind::Number, [&point](QChar ch, int index) {
            // A second point ends the run, so "1.2.3" becomes 1.2 and .3. A minus counts only in
            // front: "5-3" is the two values 5 and -3, as there is no arithmetic.
            if (ch == QLatin1Char('.') && !point)
                return point = true;
            return IsDigit(ch) || (index == 0 && ch == QLatin1Char('-'));
        });
    }

    template <typename Accept> void ReadRun(ConditionToken& token, TokenKind kind, Accept accept) {
        const int start = pos_;
        while (pos_ <= n_ && accept(At(pos_), pos_ - start))
            ++pos_;
        token.kind = kind;
        token.text = text_.mid(start - 1, pos_ - start);
    }

    const QString& text_;
    const int n_;
    const bool commaSeparates_;
    int pos_ = 1;
};

enum class WordKind { In, Logical, Field, Text };

// Groups and the right side of AND, OR and NOT are evaluated one level down each; a stored
// condition with thousands of them would overflow the stack.
constexpr int kMaxDepth = 200;

class ConditionEvaluator {
public:
    ConditionEvaluator(TDataSet* dataSet, const QString& condition, int depth = 0)
        : dataSet_(dataSet), condition_(condition), scanner_(condition_, false), depth_(depth) {}

    QVariant Run() {
        for (ConditionToken token = scanner_.Next(); token.kind != TokenKind::End;
             token = scanner_.Next()) {
            // A logical operator has handed the rest of the text to a nested evaluator but has not
            // moved this scanner, so going on would read the same text twice.
            if (Take(token))
                break;
        }
        // A lone value is a result of its own. This lets "(5) = 5" work: the group returns 5,
        // which the outer evaluator places as its left side.
        if (!VarIsEmpty(left_) && VarIsEmpty(right_) && op_.isEmpty() && VarIsEmpty(result_))
            result_ = std::exchange(left_, QVariant());
        // Whatever is still pending here is an incomplete comparison, such as "A =", or a value
        // left over after a finished one.
        if (!VarIsEmpty(left_) || !VarIsEmpty(right_) || !op_.isEmpty())
            Fail(QStringLiteral("'."));
        return result_;
    }

private:
    // The message opens a quote before the condition, so each detail text must begin with the
    // closing one. Inside a nested evaluator only that part of the condition is quoted.
    [[noreturn]] void Fail(const QString& detail) const {
        throw Exception(QString::fromUtf8("Error de sintaxis para la condición '") + condition_ +
                        detail);
    }
    [[noreturn]] void FailMisplaced(const QString& op) const {
        Fail(QStringLiteral("' (operador ") + op + QStringLiteral(" mal colocado)."));
    }
    [[noreturn]] void FailAt(int pos) const {
        Fail(QStringLiteral("' (") + QString::number(pos) + QStringLiteral(")."));
    }

    // The keywords win over fields of the same name; such a field can still be reached as a quoted
    // name. A word that matches no field is plain text, so a misspelt field name does not raise
    // here, while a quoted one does in FieldValue.
    WordKind Classify(const QString& word) const {
        const QString upper = UpperCaseAscii(word);
        if (upper == QLatin1String("IN"))
            return WordKind::In;
        if (upper == QLatin1String("AND") || upper == QLatin1String("OR") ||
            upper == QLatin1String("NOT"))
            return WordKind::Logical;
        return dataSet_->FindField(upper) ? WordKind::Field : WordKind::Text;
    }

    static QVariant TextValue(const QString& text) {
        // Applies to quoted strings as well as bare words: 'null' in any case stands for NULL, not
        // for a four-letter text.
        if (UpperCaseAscii(text) == QLatin1String("NULL"))
            return Null();
        return text;
    }

    // "." is the decimal point here, whatever the format settings say.
    static bool ReadNumber(const QString& text, QVariant& value) {
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok)
            value = number;
        return ok;
    }

    QVariant Nested(const QString& text) const {
        if (depth_ >= kMaxDepth)
            Fail(QStringLiteral("' (más de %1 niveles de paréntesis, AND, OR o NOT).")
                     .arg(kMaxDepth));
        return ConditionEvaluator(dataSet_, text, depth_ + 1).Run();
    }

    QVariant FieldValue(const QString& name) const {
        const TField* field = dataSet_->FindField(name);
        if (!field)
            Fail(QStringLiteral("' (no existe el campo ") + name + QStringLiteral(")."));
        // NULL is passed on as a value of its own, because an empty variant would mean that no
        // operand has been read.
        return field->IsNull() ? Null() : field->Value();
    }

    // Handles one token; true when it consumed the rest of the text.
    bool Take(const ConditionToken& token) {
        QVariant value;
        switch (token.kind) {
        case TokenKind::Group:
            value = Nested(TrimText(token.text));
            break;
        case TokenKind::String:
            value = TextValue(token.text);
            break;
        case TokenKind::QuotedName:
            value = FieldValue(token.text);
            break;
        case TokenKind::Number:
            if (!ReadNumber(token.text, value))
                FailAt(token.pos);
            break;
        case TokenKind::Operator:
            TakeOperator(token.text);
            break;
        case TokenKind::Word:
            switch (Classify(token.text)) {
            case WordKind::In:
                TakeOperator(QStringLiteral("IN"));
                break;
            case WordKind::Logical:
                TakeLogical(UpperCaseAscii(token.text));
                return true;
            case WordKind::Field:
                value = FieldValue(UpperCaseAscii(token.text));
                break;
            case WordKind::Text:
                value = TextValue(token.text);
                break;
            }
            break;
        case TokenKind::Other:
        case TokenKind::End:
            FailAt(token.pos);
        }
        // Operators arrive here with an empty value, which Place ignores; so does an empty pair of
        // brackets.
        Place(value);
        // IN must be handled before the next token is read, since Take would evaluate the list as
        // a nested condition and fail at its first comma.
        if (!VarIsEmpty(left_) && op_ == QLatin1String("IN") && VarIsEmpty(right_))
            TakeInList();
        if (!VarIsEmpty(left_) && !VarIsEmpty(right_) && !op_.isEmpty())
            Compare();
        return false;
    }

    void TakeOperator(const QString& op) {
        // Only one operator can be pending. Compare and TakeInList clear it, so a second one here
        // means that an operand is missing between them.
        if (!op_.isEmpty())
            FailMisplaced(op);
        op_ = op;
    }

    void Place(const QVariant& value) {
        if (VarIsEmpty(value))
            return;
        if (VarIsEmpty(left_))
            left_ = value;
        else if (VarIsEmpty(right_))
            right_ = value;
        else
            Fail(QStringLiteral("' (valor sin operador ") + VariantToText(value, false) +
                 QStringLiteral(")."));
    }

    // AND, OR and NOT take the whole rest of the text as their right operand.
    void TakeLogical(const QString& word) {
        // A lone value before the operator is the left side, as it would be at the end.
        if (!VarIsEmpty(left_) && VarIsEmpty(right_) && op_.isEmpty() && VarIsEmpty(result_))
            result_ = std::exchange(left_, QVariant());
        if (!VarIsEmpty(left_) || !VarIsEmpty(right_) || !op_.isEmpty())
            FailMisplaced(word);
        const QString rest = TrimText(scanner_.Rest());
        // There is no precedence: "NOT 1 = 2 AND 1 = 2" means NOT (1 = 2 AND 1 = 2) and gives
        // true. The right part is evaluated even when the left already decides the outcome, so
        // errors in it always surface.
        const QVariant outcome = Nested(rest);
        // Numbers are not converted to booleans. A missing right side, as in "1 = 1 AND", also
        // ends here, because empty text evaluates to an empty variant.
        if (outcome.typeId() != QMetaType::Bool)
            Fail(QStringLiteral("' (parte '") + rest + QStringLiteral("' no es boolean)."));
        if (word == QLatin1String("NOT")) {
            // NOT takes nothing on its left. Negated lists must therefore be written "NOT X IN (1,
            // 2)"; in "X NOT IN (1, 2)" the nested text would start with IN and raise.
            if (!VarIsEmpty(result_))
                Fail(QStringLiteral("' (NOT mal colocado)."));
            result_ = !outcome.toBool();
            return;
        }
        if (result_.typeId() != QMetaType::Bool)
            Fail(QStringLiteral("' (izquierdo de ") + word + QStringLiteral(" no es boolean)."));
        result_ = word == QLatin1String("AND") ? result_.toBool() && outcome.toBool()
                                               : result_.toBool() || outcome.toBool();
    }

    void TakeInList() {
        if (!VarIsEmpty(result_))
            FailMisplaced(op_);
        const ConditionToken group = scanner_.Next();
        if (group.kind != TokenKind::Group)
            Fail(QStringLiteral("' (lista de valores del operador IN)."));
        result_ = false;
        // Commas and blanks separate alike, so "(1 2)" equals "(1, 2)", and an empty list simply
        // leaves the result false.
        ConditionScanner items(group.text, true);
        for (ConditionToken item = items.Next(); item.kind != TokenKind::End; item = items.Next()) {
            // The search stops at the first match, so an invalid item behind it goes unnoticed,
            // while one before it raises.
            if (VarSameValue(left_, ListItemValue(item, group.text))) {
                result_ = true;
                break;
            }
        }
        left_ = QVariant();
        op_.clear();
    }

    QVariant ListItemValue(const ConditionToken& item, const QString& list) const {
        QVariant value;
        // Lists hold constants only: a word naming a field, a quoted name or a bracketed group
        // raises instead of being looked up.
        if (item.kind == TokenKind::String ||
            (item.kind == TokenKind::Word && Classify(item.text) == WordKind::Text))
            return TextValue(item.text);
        if (item.kind == TokenKind::Number && ReadNumber(item.text, value))
            return value;
        Fail(QStringLiteral("' (") + list + QStringLiteral(")."));
    }

    void Compare() {
        static const QStringList known = {QStringLiteral("="), QStringLiteral("<>"),
                                          QStringLiteral("<"), QStringLiteral("<="),
                                          QStringLiteral(">"), QStringLiteral(">=")};
        // A finished comparison can only be followed by a logical operator, so a second comparison
        // beside it is an error.
        if (!VarIsEmpty(result_))
            FailMisplaced(op_);
        if (!known.contains(op_))
            Fail(QStringLiteral("' (operador ") + op_ + QStringLiteral(" desconocido)."));
        result_ = Relation();
        left_ = right_ = QVariant();
        op_.clear();
    }

    bool Relation() const {
        const bool leftNull = VarIsNull(left_);
        const bool rightNull = VarIsNull(right_);
        const bool same =
            (leftNull && rightNull) || (!leftNull && !rightNull && VarSameValue(left_, right_));
        // Unlike in SQL, NULL = NULL is true here and NULL <> 5 is true as well; the outcome is
        // never unknown.
        if (op_ == QLatin1String("="))
            return same;
        if (op_ == QLatin1String("<>"))
            return !same;
        // Answered apart from the ordering below: a NULL on either side makes it false.
        if (op_ == QLatin1String("<"))
            return !leftNull && !rightNull && VarCompareValue(left_, right_) < 0;
        // NULL counts below every value and equal to another NULL.
        const int order =
            leftNull || rightNull ? int(rightNull) - int(leftNull) : VarCompareValue(left_, right_);
        if (op_ == QLatin1String("<="))
            return order <= 0;
        if (op_ == QLatin1String(">"))
            return order > 0;
        return order >= 0;
    }

    TDataSet* dataSet_;
    // Must stay declared before scanner_, which is constructed from it and refers to it. For the
    // same reason a copied evaluator would still scan the text of the original.
    const QString condition_;
    ConditionScanner scanner_;
    const int depth_;
    // An empty variant means "not read yet" and differs from NULL, which fills its place like any
    // other value. The reduction steps depend on that difference.
    QVariant result_, left_, right_;
    QString op_;
};

} // namespace

// Blank text gives an empty variant, so callers should check the type before reading a boolean.
// The dataset may not be null once the condition contains a quoted name or a word other than a
// keyword.
QVariant EvaluateCondition(TDataSet* dataSet, const QString& condition) {
    return ConditionEvaluator(dataSet, condition).Run();
}
