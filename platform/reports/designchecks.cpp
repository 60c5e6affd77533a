/*
 * Checks a design's expressions without printing it and reports the first that fails, with its
 * band and object. FindDesignProblem gathers the known function names once and passes them down
 * through bands, texts and lines. The lower checks throw EReportError, which CheckBand turns into
 * a TDesignProblem. InsideBrackets uses the same bracket scan for a position within a text.
 */
#include "platform/reports/designchecks.h"

#include "platform/reports/expressions.h"
#include "platform/reports/functions.h"

#include <QSet>

namespace {

QSet<QString> KnownFunctions() {
    QSet<QString> names;
    const auto categories = ReportFunctionsByCategory();
    for (const QList<TFunctionDescription>& functions : categories)
        for (const TFunctionDescription& function : functions)
            names.insert(function.Name.toUpper());
    return names;
}

// Aggregates pass without a look-up, but their arguments are still walked, so an unknown function
// inside one is found.
void CheckCalls(const TExprNode& node, const QSet<QString>& known) {
    if (node.NodeType == TExprNode::Call && node.Aggregate == TAggregate::None &&
        !known.contains(node.Text))
        throw EReportError(QStringLiteral("Función desconocida en el informe: %1.").arg(node.Text));
    for (const auto& arg : node.Args)
        CheckCalls(*arg, known);
}

void CheckExpression(const QString& text, const QSet<QString>& known) {
    const TExpression expression(text);
    CheckCalls(expression.Root(), known);
}

// The position of a "[" that no "]" closes, or -1. Preparation prints such a text as it is,
// which is never what its writer meant.
qsizetype UnclosedBracket(const QString& line) {
    // Nested brackets keep the outermost position: "a[b[0]" gives 1. Quotes count only inside
    // brackets, so an apostrophe in plain text changes nothing, while a "]" within a quoted string
    // does not close.
    int depth = 0;
    bool quoted = false;
    qsizetype open = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == '\'' && depth > 0)
            quoted = !quoted;
        else if (!quoted && c == '[' && depth++ == 0)
            open = i;
        else if (!quoted && c == ']' && depth > 0)
            --depth;
    }
    return depth > 0 ? open : -1;
}

void CheckLine(const QString& line, const QSet<QString>& known) {
    for (const TTextPart& part : SplitText(line))
        if (part.IsExpression)
            CheckExpression(part.Text, known);
    const qsizetype open = UnclosedBracket(line);
    if (open < 0)
        return;
    // The parser's reason when the rest does not parse; the missing bracket otherwise.
    const QString rest = line.mid(open + 1);
    // Throws first if the rest does not parse or calls an unknown function; a sound rest, as in
    // "Total [1+2", goes on to the missing-bracket message.
    CheckExpression(rest, known);
    throw EReportError(QStringLiteral("Falta el «]» que cierra «[%1».").arg(rest));
}

std::optional<TDesignProblem> CheckBand(const TReportBand& band, int index,
                                        const QSet<QString>& known) {
    const QString condition = StripBrackets(band.GroupCondition());
    if (!condition.isEmpty()) {
        try {
            CheckExpression(condition, known);
        } catch (const EReportError& e) {
            // An object index of -1 means the band's own condition is at fault.
            return TDesignProblem{
                index, -1,
                QStringLiteral("La condición de grupo de la banda «%1» no es válida: %2")
                    .arg(band.Name, e.Message())};
        }
    }
    for (size_t i = 0; i < band.Objects().size(); ++i) {
        const auto* text = dynamic_cast<const TReportText*>(band.Objects()[i].get());
        if (!text)
            continue;
        try {
            for (const QString& line : text->Lines())
                CheckLine(line, known);
        } catch (const EReportError& e) {
            // Here i counts objects of other types too, so it indexes Objects() directly.
            return TDesignProblem{
                index, int(i),
                QStringLiteral("El texto del objeto «%1» de la banda «%2» no es válido: %3")
                    .arg(text->Name, band.Name, e.Message())};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<TDesignProblem> FindDesignProblem(const TReportDesign& design) {
    const QSet<QString> known = KnownFunctions();
    const auto& bands = design.Page().Bands();
    for (size_t i = 0; i < bands.size(); ++i)
        if (auto problem = CheckBand(*bands[i], int(i), known))
            return problem;
    return std::nullopt;
}

// The character at the position itself is not counted: in "x[ab]" positions 2 to 4 are inside, 1
// and 5 are not.
bool InsideBrackets(const QString& text, qsizetype position) {
    return UnclosedBracket(text.left(position)) >= 0;
}
