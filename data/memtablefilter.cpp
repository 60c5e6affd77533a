/*
 * Tests a data set's current record against a list of filter lines. Accept prepares one empty Line
 * for each list entry on the first call after Reset, lets Resolve turn an entry into field,
 * operator and typed operand when the walk first reaches it, and has Evaluate compare the field's
 * present value with that. The cached lines hold field pointers and list positions, so the caller
 * must call Reset whenever the list or the data set's fields change.
 */
#include "data/memtablefilter.h"

#include "base/format.h"
#include "base/stringlist.h"
#include "data/filterflags.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

namespace {

using Op = TFiltrosEvaluator::Op;

bool IsTextType(TFieldType type) {
    return type == ftString || type == ftFixedChar || type == ftWideString ||
           type == ftFixedWideChar;
}

bool IsNumberType(TFieldType type) {
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftFloat ||
           type == ftCurrency || type == ftLargeint;
}

bool IsDateType(TFieldType type) {
    return type == ftDate || type == ftTime || type == ftDateTime;
}

// An ordering operator applied to the sign of a comparison; -1 for those it does not know.
int Ordered(Op op, int cmp) {
    switch (op) {
    // No operator means equality for numbers and dates; text handles None itself in Evaluate, as a
    // prefix test.
    case Op::None:
    case Op::Equal:
        return cmp == 0;
    case Op::Different:
        return cmp != 0;
    case Op::Greater:
        return cmp > 0;
    case Op::GreaterEqual:
        return cmp >= 0;
    case Op::Less:
        return cmp < 0;
    case Op::LessEqual:
        return cmp <= 0;
    default:
        return -1;
    }
}

int Sign(double a, double b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// A UTF-16 unit moved so that unit order is code point order.
char16_t CodePointOrder(char16_t c) {
    // Surrogates (0xD800 to 0xDFFF) move to the top and the units above them close the gap: 0xFF21
    // becomes 0xF721 and 0xD83D becomes 0xF83D, so a character beyond U+FFFF sorts after U+FF21.
    if (c >= 0xE000)
        return char16_t(c - 0x800);
    if (c >= 0xD800)
        return char16_t(c + 0x2000);
    return c;
}

} // namespace

int CompareCodePoints(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y)
            return CodePointOrder(x) < CodePointOrder(y) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

TFiltrosEvaluator::Op TFiltrosEvaluator::SplitCondition(const QString& condition,
                                                        QString& operand) {
    // The first match wins, so the two-character operators must come first: with "<" ahead of
    // them, "<>5" would read as Less with the operand ">5".
    static const struct {
        const char16_t* text;
        Op op;
    } kOperators[] = {{u"<>", Op::Different}, {u">=", Op::GreaterEqual}, {u"<=", Op::LessEqual},
                      {u"<", Op::Less},       {u">", Op::Greater},       {u"=", Op::Equal},
                      {u"?", Op::Contains},   {u"¿", Op::NotContains}};
    for (const auto& entry : kOperators) {
        const QStringView text(entry.text);
        if (condition.startsWith(text)) {
            // Resolve passes one string as both condition and operand, so condition must not be
            // read after this assignment.
            operand = condition.mid(text.size());
            return entry.op;
        }
    }
    operand = condition;
    return Op::None;
}

void TFiltrosEvaluator::Reset() {
    lines_.clear();
    resolved_ = false;
}

void TFiltrosEvaluator::Resolve(TDataSet* dataSet, const TStringList& filtros, int index,
                                Line& line) const {
    line.field = dataSet->FindField(filtros.Names(index));
    line.insensitive = FilterFlagOf(filtros, index);
    const bool literal = FilterLiteralOf(filtros, index);
    QString operand = filtros.ValueFromIndex(index);
    // A literal skips the operator split, so a data value such as "<5" is compared whole.
    line.op = literal ? Op::Equal : SplitCondition(operand, operand);
    if (!line.field) {
        line.kind = Kind::Ignored;
        return;
    }
    const TFieldType type = line.field->DataType();
    if (literal && !IsTextType(type)) {
        ResolveLiteral(type, operand, line);
    } else if (operand == QLatin1String("''") && !literal) {
        // "FIELD=''" without an operator reads as "=": a null or blank value.
        if (line.op == Op::None)
            line.op = Op::Equal;
        line.kind = Kind::EmptyOperand;
    } else if (IsTextType(type)) {
        line.text = line.insensitive ? operand.toUpper() : operand;
        line.kind = Kind::Text;
    } else if (IsNumberType(type)) {
        // The kind is set only after the conversion, so a line whose operand raises stays
        // Unresolved and raises again when next evaluated.
        line.number = StrToFloat(operand);
        line.kind = Kind::Number;
    } else if (IsDateType(type)) {
        line.number = StrToDate(operand);
        line.kind = Kind::Date;
    } else {
        line.kind = Kind::Ignored;
    }
}

// A literal value that the field's type cannot read equals no record.
void TFiltrosEvaluator::ResolveLiteral(TFieldType type, const QString& value, Line& line) {
    TDateTime date = 0;
    // Stays in force when the conversion fails or the type is neither number nor date.
    line.kind = Kind::Nothing;
    if (IsNumberType(type) && TryStrToFloat(value, &line.number))
        line.kind = Kind::Number;
    if (IsDateType(type) && TryStrToDateTime(value, &date)) {
        line.kind = Kind::Date;
        line.number = date;
    }
}

int TFiltrosEvaluator::Evaluate(const Line& line) {
    TField* field = line.field;
    switch (line.kind) {
    case Kind::Nothing:
        return 0;
    case Kind::EmptyOperand:
        if (line.op == Op::Equal)
            return field->IsNull() || field->AsString().trimmed().isEmpty();
        if (line.op == Op::Different)
            return !field->IsNull();
        // Other operators match no record here: ">''" gives 0 whatever the field holds.
        return 0;
    case Kind::Text: {
        const QString value = line.insensitive ? field->AsString().toUpper() : field->AsString();
        switch (line.op) {
        case Op::Contains:
            return value.contains(line.text);
        case Op::NotContains:
            return !value.contains(line.text);
        case Op::None:
            // Without an operator, text matches by prefix: "FIELD=AB" takes "ABC", while
            // "FIELD==AB" refuses it.
            return value.startsWith(line.text);
        default:
            return Ordered(line.op, CompareCodePoints(value, line.text));
        }
    }
    case Kind::Number:
        // Ordered does not know Contains and NotContains, so on a number or date such a line gives
        // -1 and changes nothing.
        return Ordered(line.op, Sign(field->AsFloat(), line.number));
    case Kind::Date:
        return Ordered(line.op, Sign(field->AsDateTime(), line.number));
    default:
        return -1;
    }
}

bool TFiltrosEvaluator::Accept(TDataSet* dataSet, const TStringList& filtros) {
    if (!resolved_) {
        lines_.assign(filtros.Count(), Line());
        resolved_ = true;
    }
    bool accept = false;
    for (int i = 0; i < int(lines_.size()); ++i) {
        Line& line = lines_[i];
        if (line.kind == Kind::Unresolved)
            Resolve(dataSet, filtros, i, line);
        const int result = Evaluate(line);
        // With results 1, -1, 0 the second line keeps the acceptance and the third ends the walk
        // with a rejection.
        if (result >= 0)
            accept = result == 1;
        if (!accept)
            break;
    }
    return accept;
}
