#pragma once

#include "base/exception.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// An error of the design found while preparing: an unknown name or function, an
// expression that does not parse, an aggregate out of place. Stops the preparation.
class EReportError : public Exception {
public:
    using Exception::Exception;
};

// A value of a report expression.
class TReportValue {
public:
    enum Kind { Null, Number, Text, Date, Boolean };

    TReportValue() = default;
    static TReportValue FromNumber(double n);
    static TReportValue FromText(const QString& s);
    static TReportValue FromDate(double dt);
    static TReportValue FromBoolean(bool b);
    // Numbers, texts, dates and booleans; null and unknown types become null.
    static TReportValue FromVariant(const QVariant& v);
    // A field's value, printed as the field's display text.
    static TReportValue FromField(const QVariant& v, const QString& displayText);

    Kind GetKind() const { return kind_; }
    bool IsNull() const { return kind_ == Null; }
    double AsNumber() const;
    bool AsBoolean() const;
    // As printed: a field's display text, a number through FloatToStr, a date DateToStr.
    QString Print() const;
    QVariant ToVariant() const;
    // -1, 0, 1; numbers and dates by value, the rest by printed text.
    int Compare(const TReportValue& other) const;

private:
    Kind kind_ = Null;
    double number_ = 0;
    QString text_;
    bool hasDisplay_ = false;
};

struct TExprNode;
class TExpression;

// What an expression asks of the report while it is evaluated.
class TExpressionContext {
public:
    virtual ~TExpressionContext() = default;
    // A variable, a field or a name the report's handler answers; raises EReportError for
    // a name without value.
    virtual TReportValue NameValue(const QString& name) = 0;
    // The current total of an aggregate call.
    virtual TReportValue AggregateValue(const TExprNode& call) = 0;
    // A function of a registered library; false when none has the name.
    virtual bool LibraryCall(const QString& name, const QStringList& argumentTexts,
                             TReportValue& result) = 0;
};

enum class TAggregate { None, Sum, Count, Avg, Min, Max };

// A node of a parsed expression.
struct TExprNode {
    enum Type { Constant, Name, Unary, Binary, Call };
    Type NodeType = Constant;
    TReportValue Value; // Constant
    QString Text;       // Name: the name; Unary, Binary: the operator; Call: upper-case name
    std::vector<std::unique_ptr<TExprNode>> Args;
    QStringList ArgTexts; // Call: each argument as written
    TAggregate Aggregate = TAggregate::None;
    mutable int Slot = -1; // Aggregate: the total it reads, given by the preparation
};

// A parsed expression: written like the inside of a text's brackets.
class TExpression {
public:
    // Raises EReportError naming the text when it does not parse.
    explicit TExpression(const QString& text);

    const QString& Source() const { return source_; }
    const TExprNode& Root() const { return *root_; }
    TReportValue Evaluate(TExpressionContext& context) const;
    // Every aggregate call in the expression, outermost first.
    std::vector<const TExprNode*> Aggregates() const;

private:
    QString source_;
    std::unique_ptr<TExprNode> root_;
};

TReportValue EvaluateNode(const TExprNode& node, TExpressionContext& context);

// A text object's line cut into literal parts and "[...]" expression parts.
struct TTextPart {
    bool IsExpression = false;
    QString Text;
};
std::vector<TTextPart> SplitText(const QString& line);
// An optional pair of surrounding brackets removed, as a group condition may have them.
QString StripBrackets(const QString& text);
