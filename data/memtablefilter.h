#pragma once

#include "base/datetime.h"
#include "platform/dataset/DBTypes.h"

#include <QString>

#include <vector>

class TDataSet;
class TField;
class TStringList;

// The record filter of the memory table: lines "FIELD=condition" in the data source's
// notation, each with its insensitive flag (FilterFlagOf); a literal line (FilterLiteralOf)
// holds a value that the field must equal. Each line's field, operator and
// operand are resolved the first time the line is evaluated and kept until Reset, so a
// filter over many records neither looks fields up nor converts operands per record.
//
// Lines are walked in order; each evaluated line sets the result, and the walk stops at the
// first line after which the record is rejected. A line without a field or of a type the
// filter does not know changes nothing (so a first such line rejects every record). An
// operand that cannot be read raises the conversion error when its line is first evaluated.
class TFiltrosEvaluator {
public:
    // Forgets the resolved lines; the next evaluation reads them from the list again.
    void Reset();
    bool Accept(TDataSet* dataSet, const TStringList& filtros);

    enum class Op {
        None,
        Equal,
        Different,
        Greater,
        GreaterEqual,
        Less,
        LessEqual,
        Contains,
        NotContains
    };
    // The operator at the start of a condition and the operand after it.
    static Op SplitCondition(const QString& condition, QString& operand);

private:
    enum class Kind { Unresolved, Ignored, Nothing, EmptyOperand, Text, Number, Date };
    struct Line {
        Kind kind = Kind::Unresolved;
        TField* field = nullptr;
        Op op = Op::None;
        bool insensitive = false;
        QString text;
        double number = 0;
    };

    void Resolve(TDataSet* dataSet, const TStringList& filtros, int index, Line& line) const;
    static void ResolveLiteral(TFieldType type, const QString& value, Line& line);
    // -1 when the line changes nothing, else 0 (reject) or 1 (accept).
    static int Evaluate(const Line& line);

    std::vector<Line> lines_;
    bool resolved_ = false;
};

// Compares two texts by their code points.
int CompareCodePoints(const QString& a, const QString& b);
