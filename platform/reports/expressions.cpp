/*
 * Parses report expressions into trees, evaluates them, and splits text lines into literals and
 * bracketed expressions. TExpression hands its text to the Parser, which pulls tokens one at a
 * time from the Lexer and descends through one method per precedence, from Or down to Primary,
 * building TExprNode objects. EvaluateNode then walks the finished tree and asks the
 * TExpressionContext for names, aggregates and library functions; the tree is not changed, so it
 * can be evaluated again and again. TReportValue carries the results and settles how values of
 * different kinds mix. Syntax errors, too deep a nesting and wrong arguments raise EReportError.
 */
#include "platform/reports/expressions.h"

#include "base/datetime.h"
#include "base/format.h"
#include "base/variants.h"

#include <QTime>

#include <algorithm>
#include <cmath>
#include <unordered_map>

// ---- Values ----

TReportValue TReportValue::FromNumber(double n) {
    TReportValue v;
    v.kind_ = Number;
    v.number_ = n;
    return v;
}

TReportValue TReportValue::FromText(const QString& s) {
    TReportValue v;
    v.kind_ = Text;
    v.text_ = s;
    return v;
}

TReportValue TReportValue::FromDate(double dt) {
    TReportValue v = FromNumber(dt);
    v.kind_ = Date;
    return v;
}

TReportValue TReportValue::FromBoolean(bool b) {
    TReportValue v = FromNumber(b ? 1 : 0);
    v.kind_ = Boolean;
    return v;
}

// The order of the tests matters: a bool is taken before the numeric test so that it stays a
// Boolean and prints as True or False, and a QTime before the general date test because it has a
// conversion of its own. Whatever none of them takes becomes text.
TReportValue TReportValue::FromVariant(const QVariant& v) {
    if (VarIsClear(v))
        return TReportValue();
    if (v.typeId() == QMetaType::Bool)
        return FromBoolean(v.toBool());
    if (VarIsNumeric(v))
        return FromNumber(VarToDouble(v));
    if (v.typeId() == QMetaType::QTime)
        return FromDate(TimeFromQTime(v.toTime()));
    if (VarIsDateTime(v))
        return FromDate(VarToDateTime(v));
    return FromText(VarToStr(v));
}

// Print gives displayText from here on, while a number or date keeps its value for arithmetic:
// 1234.5 shown as "1.234,50" still multiplies as 1234.5. For a text value the display text
// replaces the text itself, so comparisons see it too.
TReportValue TReportValue::FromField(const QVariant& v, const QString& displayText) {
    TReportValue value = FromVariant(v);
    value.text_ = displayText;
    value.hasDisplay_ = true;
    return value;
}

// A date gives its day number and a boolean 1 or 0; only text has to be parsed, and it raises when
// it holds no number.
double TReportValue::AsNumber() const {
    if (kind_ != Text)
        return number_;
    double n = 0;
    if (!TryStrToFloat(text_.trimmed(), &n))
        throw EReportError(QStringLiteral("«%1» no es un número.").arg(text_));
    return n;
}

bool TReportValue::AsBoolean() const {
    switch (kind_) {
    case Null:
        return false;
    case Text:
        // Anything but these three forms is true, "0.0" and a single space included.
        return !text_.isEmpty() && text_ != QLatin1String("0") &&
               text_.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    default:
        return number_ != 0;
    }
}

QString TReportValue::Print() const {
    if (hasDisplay_ || kind_ == Text)
        return text_;
    switch (kind_) {
    case Number:
        // Whole numbers (line and page numbers) print the same, without the general path.
        if (std::trunc(number_) == number_ && std::fabs(number_) < 1e15)
            return QString::number(qint64(number_));
        // Fractions, infinities, NaN and whole numbers from 1e15 up come here; the bound above
        // also keeps the cast within the range of qint64.
        return FloatToStr(number_);
    case Date:
        return DateToStr(number_);
    case Boolean:
        return number_ != 0 ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return QString();
    }
}

QVariant TReportValue::ToVariant() const {
    switch (kind_) {
    case Null:
        // Qualified, because inside this class Null is the enumerator and hides the global
        // function.
        return ::Null();
    case Number:
        return number_;
    case Text:
        return text_;
    case Date:
        return VarFromDateTime(number_);
    case Boolean:
        return number_ != 0;
    }
    return QVariant();
}

int TReportValue::Compare(const TReportValue& other) const {
    // Numbers, dates and booleans compare by their number. As soon as a text or a null takes part,
    // the printed forms are compared character by character: 10 against the text "9" gives -1,
    // because "1" sorts before "9". A null without display text equals an empty text.
    if (kind_ != Text && other.kind_ != Text && kind_ != Null && other.kind_ != Null)
        return number_ < other.number_ ? -1 : (number_ > other.number_ ? 1 : 0);
    const int c = Print().compare(other.Print());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- Parsing ----

namespace {

// The default type, End, is what Next returns once the text is used up. Start is the index of the
// token's first character, past any spaces; Call cuts the argument texts with it.
struct Token {
    enum Type { End, Number, String, Name, Op };
    Type TokenType = End;
    QString Text;
    double NumberValue = 0;
    qsizetype Start = 0;
    qsizetype Finish = 0;
};

bool IsNameChar(QChar c) {
    return c.isLetterOrNumber() || c == '_' || c == '#' || c == '$';
}

// A double quote may begin a name but is not a name character, so ReadNamePart handles a quoted
// part separately. Digits are left out because they begin a number.
bool IsNameStart(QChar c) {
    return c.isLetter() || c == '_' || c == '#' || c == '$' || c == '"';
}

// Holds a reference to the text, which must outlive it, and a position that only moves forward.
class Lexer {
public:
    explicit Lexer(const QString& text) : s_(text) {}

    Token Next() {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
        Token t;
        t.Start = pos_;
        if (pos_ >= s_.size()) {
            t.Finish = pos_;
            return t;
        }
        // The first character alone decides the kind of token. A minus sign is an operator here
        // and not part of a number; the parser's Unary applies it.
        const QChar c = s_[pos_];
        if (c.isDigit())
            ReadNumber(t);
        else if (c == '\'')
            ReadString(t);
        else if (c == '[')
            ReadBracketName(t);
        else if (IsNameStart(c))
            ReadName(t);
        else
            ReadOperator(t);
        t.Finish = pos_;
        return t;
    }

    // Reports where the lexer stands, counted from 1. When the Parser calls this, its current
    // token has already been read, so the position is the one just after that token.
    [[noreturn]] void Fail() const {
        throw EReportError(QStringLiteral("Error de sintaxis en la expresión «%1» (posición %2).")
                               .arg(s_)
                               .arg(pos_ + 1));
    }

private:
    void ReadNumber(Token& t) {
        const qsizetype start = pos_;
        while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == '.'))
            ++pos_;
        bool ok = false;
        t.TokenType = Token::Number;
        t.NumberValue = s_.mid(start, pos_ - start).toDouble(&ok);
        if (!ok)
            Fail();
    }

    void ReadString(Token& t) {
        t.TokenType = Token::String;
        ++pos_;
        for (;;) {
            if (pos_ >= s_.size())
                Fail();
            if (s_[pos_] == '\'') {
                // A doubled quote stands for one quote in the text: 'd''or' yields d'or.
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                    t.Text += '\'';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return;
            }
            t.Text += s_[pos_++];
        }
    }

    // "[link.field]" inside an expression names a field as in a text.
    void ReadBracketName(Token& t) {
        // The name runs to the first closing bracket, so it may hold spaces and points. Without
        // its brackets and outer spaces it is an ordinary Name token.
        const qsizetype close = s_.indexOf(']', pos_);
        if (close < 0)
            Fail();
        t.TokenType = Token::Name;
        t.Text = s_.mid(pos_ + 1, close - pos_ - 1).trimmed();
        pos_ = close + 1;
    }

    QString ReadNamePart() {
        if (s_[pos_] == '"') {
            const qsizetype close = s_.indexOf('"', pos_ + 1);
            if (close < 0)
                Fail();
            // The quotes stay in the part, so the context sees them in the name it is asked for.
            const QString part = s_.mid(pos_, close - pos_ + 1);
            pos_ = close + 1;
            return part;
        }
        const qsizetype start = pos_;
        while (pos_ < s_.size() && IsNameChar(s_[pos_]))
            ++pos_;
        return s_.mid(start, pos_ - start);
    }

    void ReadName(Token& t) {
        t.TokenType = Token::Name;
        t.Text = ReadNamePart();
        // One point at most joins two parts, as in link."field". A second point is left for
        // ReadOperator, which refuses it.
        if (pos_ + 1 < s_.size() && s_[pos_] == '.' && IsNameStart(s_[pos_ + 1])) {
            ++pos_;
            t.Text += '.' + ReadNamePart();
        }
    }

    void ReadOperator(Token& t) {
        static const char* const kTwo[] = {"<>", "<=", ">="};
        t.TokenType = Token::Op;
        // The longer operators are tried first; otherwise "<=" would come out as "<" followed by
        // "=".
        for (const char* op : kTwo)
            if (s_.mid(pos_, 2) == QLatin1String(op)) {
                t.Text = QLatin1String(op);
                pos_ += 2;
                return;
            }
        if (!QStringLiteral("+-*/=<>(),").contains(s_[pos_]))
            Fail();
        t.Text = s_[pos_++];
    }

    const QString& s_;
    qsizetype pos_ = 0;
};

// Expects the name in capitals, as Call makes it.
TAggregate AggregateOf(const QString& upperName) {
    static const std::pair<const char*, TAggregate> kNames[] = {{"SUM", TAggregate::Sum},
                                                                {"COUNT", TAggregate::Count},
                                                                {"AVG", TAggregate::Avg},
                                                                {"MIN", TAggregate::Min},
                                                                {"MAX", TAggregate::Max}};
    for (const auto& [name, aggregate] : kNames)
        if (upperName == QLatin1String(name))
            return aggregate;
    return TAggregate::None;
}

std::unique_ptr<TExprNode> MakeNode(TExprNode::Type type, const QString& text) {
    auto node = std::make_unique<TExprNode>();
    node->NodeType = type;
    node->Text = text;
    return node;
}

// The most levels of parentheses, calls and operators one inside another an expression may
// hold: parsing, evaluating and freeing a tree recurse once per level.
constexpr int kMaxExpressionDepth = 256;

[[noreturn]] void TooDeep() {
    throw EReportError(QStringLiteral("Expresión demasiado anidada."));
}

// One level of the parser's recursion (parentheses, calls, prefix operators), held while it
// lasts: the text is refused before the stack runs out, not after.
class ParseLevel {
public:
    // The check throws before the count goes up: the destructor of a refused level does not run,
    // so depth_ stays balanced. 256 levels may be open at once and the next one is refused.
    explicit ParseLevel(int& depth) : depth_(depth) {
        if (depth_ >= kMaxExpressionDepth)
            TooDeep();
        ++depth_;
    }
    ~ParseLevel() { --depth_; }
    ParseLevel(const ParseLevel&) = delete;
    ParseLevel& operator=(const ParseLevel&) = delete;

private:
    int& depth_;
};

class Parser {
public:
    // One token is always read ahead: each parsing method finds its first token in token_ and
    // leaves there the first one it did not use.
    explicit Parser(const QString& text) : text_(text), lexer_(text) { Advance(); }

    std::unique_ptr<TExprNode> Parse() {
        auto node = Or();
        // Whatever the grammar did not use is an error; this is what refuses "a b".
        if (token_.TokenType != Token::End)
            lexer_.Fail();
        return node;
    }

private:
    void Advance() { token_ = lexer_.Next(); }

    // The child added under the node; the tree may grow no deeper than the limit.
    void Adopt(TExprNode& node, std::unique_ptr<TExprNode> child) {
        // Counts the levels of the tree, which ParseLevel cannot see: Chain loops instead of
        // recursing, yet "1+1+1" grows one level deeper with each operator. A run of 256 plus
        // signs is accepted and the 257th raises. The keys stay valid because nodes change owner
        // through unique_ptr and keep their address.
        const auto below = depths_.find(child.get());
        const int depth = (below == depths_.end() ? 0 : below->second) + 1;
        // This insertion may rehash the map and invalidate the iterator, so the child's depth is
        // taken out of it beforehand.
        int& nodeDepth = depths_[&node];
        nodeDepth = std::max(nodeDepth, depth);
        if (nodeDepth > kMaxExpressionDepth)
            TooDeep();
        node.Args.push_back(std::move(child));
    }
    bool IsOp(const char* op) const {
        return token_.TokenType == Token::Op && token_.Text == QLatin1String(op);
    }
    bool IsWord(const char* word) const {
        return token_.TokenType == Token::Name &&
               token_.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    void Expect(const char* op) {
        if (!IsOp(op))
            lexer_.Fail();
        Advance();
    }

    std::unique_ptr<TExprNode> Binary(const QString& op, std::unique_ptr<TExprNode> left,
                                      std::unique_ptr<TExprNode> right) {
        auto node = MakeNode(TExprNode::Binary, op);
        Adopt(*node, std::move(left));
        Adopt(*node, std::move(right));
        return node;
    }

    // The operator among these at the current token, or none.
    const char* Match(std::initializer_list<const char*> operators) const {
        // The result is the spelling from the list and not the token's own, so a node holds "and"
        // even when "AND" was typed; the evaluation compares these words exactly.
        for (const char* op : operators)
            if (IsOp(op) || IsWord(op))
                return op;
        return nullptr;
    }

    // A left-associative run of operators of one precedence.
    template <class Next>
    std::unique_ptr<TExprNode> Chain(std::initializer_list<const char*> operators, Next next) {
        // Each new operand is joined to everything before it: 10 - 4 - 3 becomes (10 - 4) - 3,
        // which is 3 and not 9.
        auto left = next();
        while (const char* op = Match(operators)) {
            Advance();
            left = Binary(QLatin1String(op), std::move(left), next());
        }
        return left;
    }

    std::unique_ptr<TExprNode> Or() {
        return Chain({"or"}, [this] { return And(); });
    }

    std::unique_ptr<TExprNode> And() {
        return Chain({"and"}, [this] { return Not(); });
    }

    // A prefix operator, any number of times, over the next precedence.
    template <class Self, class Next>
    std::unique_ptr<TExprNode> Prefix(const char* op, Self self, Next next) {
        // The operand is parsed by self, at this same precedence, which lets "not not a" nest.
        // That recurses once per operator, so a ParseLevel is held meanwhile.
        if (!Match({op}))
            return next();
        Advance();
        const ParseLevel level(depth_);
        auto node = MakeNode(TExprNode::Unary, QLatin1String(op));
        Adopt(*node, self());
        return node;
    }

    // It binds looser than the comparisons: "not a = b" means not (a = b).
    std::unique_ptr<TExprNode> Not() {
        return Prefix(
            "not", [this] { return Not(); }, [this] { return Comparison(); });
    }

    // Comparisons do not chain: "a < b < c" is refused.
    std::unique_ptr<TExprNode> Comparison() {
        // Only one comparison is taken here; a second sign stays in token_ for Parse or Expect to
        // refuse.
        auto left = Additive();
        if (const char* op = Match({"=", "<>", "<", "<=", ">", ">="})) {
            Advance();
            return Binary(QLatin1String(op), std::move(left), Additive());
        }
        return left;
    }

    std::unique_ptr<TExprNode> Additive() {
        return Chain({"+", "-"}, [this] { return Multiplicative(); });
    }

    std::unique_ptr<TExprNode> Multiplicative() {
        return Chain({"*", "/"}, [this] { return Unary(); });
    }

    // It binds tighter than "*" and "/", so "2 * -3" needs no parentheses.
    std::unique_ptr<TExprNode> Unary() {
        return Prefix(
            "-", [this] { return Unary(); }, [this] { return Primary(); });
    }

    std::unique_ptr<TExprNode> Primary() {
        // A copy, because Advance overwrites token_ while the old token is still needed.
        const Token t = token_;
        switch (t.TokenType) {
        case Token::Number:
        case Token::String: {
            Advance();
            auto node = MakeNode(TExprNode::Constant, QString());
            node->Value = t.TokenType == Token::Number ? TReportValue::FromNumber(t.NumberValue)
                                                       : TReportValue::FromText(t.Text);
            return node;
        }
        case Token::Name:
            Advance();
            return IsOp("(") ? Call(t.Text) : MakeNode(TExprNode::Name, t.Text);
        case Token::Op:
            if (t.Text == QLatin1String("(")) {
                Advance();
                // Parentheses leave no node in the tree, so Adopt never counts them; this level is
                // what limits their nesting.
                const ParseLevel level(depth_);
                auto inner = Or();
                Expect(")");
                return inner;
            }
            break;
        case Token::End:
            break;
        }
        lexer_.Fail();
    }

    std::unique_ptr<TExprNode> Call(const QString& name) {
        const ParseLevel level(depth_);
        // Function names are put in capitals and so ignore case, while plain names reach the
        // context as written.
        auto node = MakeNode(TExprNode::Call, name.toUpper());
        node->Aggregate = AggregateOf(node->Text);
        Expect("(");
        if (!IsOp(")")) {
            for (;;) {
                // An argument's text runs from its first token to the comma or parenthesis that Or
                // leaves in token_: "Max(a + 1, b)" gives "a + 1" and "b".
                const qsizetype start = token_.Start;
                Adopt(*node, Or());
                node->ArgTexts << text_.mid(start, token_.Start - start).trimmed();
                if (!IsOp(","))
                    break;
                Advance();
            }
        }
        Expect(")");
        return node;
    }

    const QString& text_;
    Lexer lexer_;
    Token token_;
    int depth_ = 0; // the parser's own recursion
    // The levels of operators and calls below each node with children (a leaf has none).
    std::unordered_map<const TExprNode*, int> depths_;
};

// ---- Evaluation ----

[[noreturn]] void WrongArguments(const TExprNode& call) {
    throw EReportError(
        QStringLiteral("Número de argumentos erróneo en la función %1.").arg(call.Text));
}

void CheckArity(const TExprNode& call, qsizetype low, qsizetype high) {
    if (call.Args.size() < size_t(low) || call.Args.size() > size_t(high))
        WrongArguments(call);
}

// A plus joins texts as soon as one side is a text: 5 + '3' gives "53", whereas 5 * '3' reads the
// text as a number and gives 15. The joining comes before the null test, so a null beside a text
// adds its printed form instead of making the result null.
TReportValue Arithmetic(const QString& op, const TReportValue& a, const TReportValue& b) {
    if (op == QLatin1String("+") &&
        (a.GetKind() == TReportValue::Text || b.GetKind() == TReportValue::Text))
        return TReportValue::FromText(a.Print() + b.Print());
    if (a.IsNull() || b.IsNull())
        return TReportValue();
    const double x = a.AsNumber();
    const double y = b.AsNumber();
    if (op == QLatin1String("*"))
        return TReportValue::FromNumber(x * y);
    if (op == QLatin1String("/")) {
        if (y == 0)
            throw EReportError(QStringLiteral("División por cero."));
        return TReportValue::FromNumber(x / y);
    }
    const double sum = op == QLatin1String("+") ? x + y : x - y;
    // A date moved by a number of days stays a date.
    const bool date = (a.GetKind() == TReportValue::Date) != (b.GetKind() == TReportValue::Date);
    // Exactly one date among the operands keeps the result a date: the date 45000 plus 30 is the
    // date 45030, while one date minus another is a plain number of days.
    return date ? TReportValue::FromDate(sum) : TReportValue::FromNumber(sum);
}

TReportValue EvaluateBinary(const TExprNode& node, TExpressionContext& context) {
    const QString& op = node.Text;
    // The left side is evaluated first, and for "and" and "or" the right side only when it can
    // still change the result: "n <> 0 and 10 / n > 1" does not divide when n is 0.
    const TReportValue a = EvaluateNode(*node.Args[0], context);
    if (op == QLatin1String("and"))
        return TReportValue::FromBoolean(a.AsBoolean() &&
                                         EvaluateNode(*node.Args[1], context).AsBoolean());
    if (op == QLatin1String("or"))
        return TReportValue::FromBoolean(a.AsBoolean() ||
                                         EvaluateNode(*node.Args[1], context).AsBoolean());
    const TReportValue b = EvaluateNode(*node.Args[1], context);
    if (op.size() == 1 && QStringLiteral("+-*/").contains(op))
        return Arithmetic(op, a, b);
    // The remaining operators all read the sign of Compare and so share its rules for mixed kinds.
    const int c = a.Compare(b);
    if (op == QLatin1String("="))
        return TReportValue::FromBoolean(c == 0);
    if (op == QLatin1String("<>"))
        return TReportValue::FromBoolean(c != 0);
    if (op == QLatin1String("<"))
        return TReportValue::FromBoolean(c < 0);
    if (op == QLatin1String("<="))
        return TReportValue::FromBoolean(c <= 0);
    if (op == QLatin1String(">"))
        return TReportValue::FromBoolean(c > 0);
    return TReportValue::FromBoolean(c >= 0);
}

// The index is not tested here or in NumberArg, so CheckArity has to come first.
QString TextArg(const TExprNode& call, int i, TExpressionContext& context) {
    return EvaluateNode(*call.Args[size_t(i)], context).Print();
}

double NumberArg(const TExprNode& call, int i, TExpressionContext& context) {
    return EvaluateNode(*call.Args[size_t(i)], context).AsNumber();
}

// A position or count in a text, its fraction dropped, brought within low..high before it
// becomes an integer (a huge or not-a-number value has no integer); NaN counts as low.
qsizetype TextIndex(double n, qsizetype low, qsizetype high) {
    // Written as a negation so that NaN, which fails every ordered comparison, returns here and
    // never reaches the cast.
    if (!(n > double(low)))
        return low;
    if (n >= double(high))
        return high;
    return qsizetype(n);
}

// The built-in functions other than the aggregates; false when the name is none of them.
bool BuiltIn(const TExprNode& call, TExpressionContext& context, TReportValue& result) {
    const QString& name = call.Text;
    if (name == QLatin1String("IF")) {
        CheckArity(call, 3, 3);
        const bool yes = EvaluateNode(*call.Args[0], context).AsBoolean();
        // Only the chosen branch is evaluated, so "If(n = 0, 0, 10 / n)" does not divide by zero.
        result = EvaluateNode(*call.Args[yes ? 1 : 2], context);
    } else if (name == QLatin1String("UPPERCASE") || name == QLatin1String("LOWERCASE") ||
               name == QLatin1String("TRIM") || name == QLatin1String("LENGTH")) {
        CheckArity(call, 1, 1);
        const QString s = TextArg(call, 0, context);
        if (name == QLatin1String("LENGTH"))
            result = TReportValue::FromNumber(double(s.size()));
        else
            result = TReportValue::FromText(name == QLatin1String("TRIM")        ? s.trimmed()
                                            : name == QLatin1String("UPPERCASE") ? s.toUpper()
                                                                                 : s.toLower());
    } else if (name == QLatin1String("COPY")) {
        CheckArity(call, 3, 3);
        const QString s = TextArg(call, 0, context);
        // Positions count from 1: Copy('abcdef', 2, 3) gives "bcd". A start past the end becomes
        // size + 1 and yields an empty text; one below 1 becomes 1, and the count is not shortened
        // for it.
        const qsizetype start = TextIndex(NumberArg(call, 1, context), 1, s.size() + 1);
        const qsizetype count = TextIndex(NumberArg(call, 2, context), 0, s.size());
        result = TReportValue::FromText(s.mid(start - 1, count));
    } else if (name == QLatin1String("STR")) {
        CheckArity(call, 1, 1);
        result = TReportValue::FromText(FloatToStr(NumberArg(call, 0, context)));
    } else if (name == QLatin1String("FORMATFLOAT")) {
        CheckArity(call, 2, 2);
        result = TReportValue::FromText(
            FormatFloat(TextArg(call, 0, context), NumberArg(call, 1, context)));
    } else if (name == QLatin1String("FORMATDATETIME")) {
        CheckArity(call, 2, 2);
        result = TReportValue::FromText(
            FormatDateTime(TextArg(call, 0, context), NumberArg(call, 1, context)));
    } else {
        return false;
    }
    return true;
}

TReportValue EvaluateCall(const TExprNode& call, TExpressionContext& context) {
    // The context gets the whole node with its arguments unevaluated. After the aggregates come
    // the built-ins, which hide a library function of the same name; a built-in called with the
    // wrong number of arguments raises and does not fall through to the library.
    if (call.Aggregate != TAggregate::None)
        return context.AggregateValue(call);
    TReportValue result;
    if (BuiltIn(call, context, result))
        return result;
    // The library receives the source texts of the arguments, not their values, and three at most;
    // a call with more ends in the error below.
    if (call.ArgTexts.size() <= 3 && context.LibraryCall(call.Text, call.ArgTexts, result))
        return result;
    throw EReportError(QStringLiteral("Función desconocida en el informe: %1.").arg(call.Text));
}

// An outer aggregate comes before one inside its arguments, and both are listed; otherwise the
// order is left to right.
void CollectAggregates(const TExprNode& node, std::vector<const TExprNode*>& out) {
    if (node.Aggregate != TAggregate::None)
        out.push_back(&node);
    for (const auto& arg : node.Args)
        CollectAggregates(*arg, out);
}

} // namespace

TReportValue EvaluateNode(const TExprNode& node, TExpressionContext& context) {
    switch (node.NodeType) {
    case TExprNode::Constant:
        return node.Value;
    case TExprNode::Name:
        return context.NameValue(node.Text);
    case TExprNode::Unary: {
        const TReportValue v = EvaluateNode(*node.Args[0], context);
        if (node.Text == QLatin1String("not"))
            return TReportValue::FromBoolean(!v.AsBoolean());
        // Minus a null stays null, whereas "not" of a null is true, because a null counts as
        // false.
        return v.IsNull() ? v : TReportValue::FromNumber(-v.AsNumber());
    }
    case TExprNode::Binary:
        return EvaluateBinary(node, context);
    case TExprNode::Call:
        return EvaluateCall(node, context);
    }
    return TReportValue();
}

TExpression::TExpression(const QString& text) : source_(text) {
    // The parser holds references to the text it is given and is gone after this statement. A
    // syntax error leaves the constructor by throwing, so a constructed expression has a root for
    // Evaluate to use.
    root_ = Parser(source_).Parse();
}

TReportValue TExpression::Evaluate(TExpressionContext& context) const {
    return EvaluateNode(*root_, context);
}

std::vector<const TExprNode*> TExpression::Aggregates() const {
    // The pointers lead into this expression's tree, which must outlive their use.
    std::vector<const TExprNode*> out;
    CollectAggregates(*root_, out);
    return out;
}

// "Total: [Sum(q.x)] EUR" gives the literal "Total: ", the expression "Sum(q.x)" and the literal "
// EUR". An empty line gives no parts, and "[]" gives an expression with an empty text.
std::vector<TTextPart> SplitText(const QString& line) {
    std::vector<TTextPart> parts;
    QString literal;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i] != '[') {
            literal += line[i++];
            continue;
        }
        // The matching bracket: nested brackets and quoted texts stay inside.
        int depth = 0;
        // Starts afresh at each opening bracket, so an apostrophe in the literal text has no
        // effect. A doubled quote inside a quoted text toggles it twice and leaves it as it was.
        bool quoted = false;
        qsizetype j = i;
        for (; j < line.size(); ++j) {
            const QChar c = line[j];
            if (c == '\'')
                quoted = !quoted;
            else if (!quoted && c == '[')
                ++depth;
            else if (!quoted && c == ']' && --depth == 0)
                break;
        }
        if (j >= line.size()) { // unmatched: the rest is literal
            // The literal gathered so far has not been stored yet, so "a [b" comes back as one
            // part.
            literal += line.mid(i);
            break;
        }
        if (!literal.isEmpty())
            parts.push_back({false, literal});
        literal.clear();
        parts.push_back({true, line.mid(i + 1, j - i - 1)});
        i = j + 1;
    }
    if (!literal.isEmpty())
        parts.push_back({false, literal});
    return parts;
}

QString StripBrackets(const QString& text) {
    const QString t = text.trimmed();
    if (t.startsWith('[') && t.endsWith(']')) {
        const auto parts = SplitText(t);
        // Testing the two ends is not enough: "[a] + [b]" also begins and ends with a bracket, but
        // it splits into three parts and is returned whole, only trimmed.
        if (parts.size() == 1 && parts[0].IsExpression)
            return parts[0].Text;
    }
    return t;
}
