/*
 * Expands a text template against a dataset's current record and a list of variables.
 * ExpandTemplate works in two stages: ResolveBlocks picks the parts of the {IFDEF} blocks, then
 * Expander scans what is left from left to right and replaces the {..} and #.. references. A text
 * value that does not fit its line leaves its overflow in a Carry, a template with a queue of
 * values that its references take in order. Further passes over such templates print the rest, one
 * pass per round, until no values are left over.
 */
#include "data/vexdbutils/templates.h"

#include "base/asciicase.h"
#include "base/codepages.h"
#include "base/datetime.h"
#include "base/exception.h"
#include "base/format.h"
#include "base/stringlist.h"
#include "base/variants.h"
#include "base/vexutilsbase/system.h"
#include "base/vexutilsbase/texthelpers.h"
#include "data/vexdbutils/dsutils.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QHash>
#include <QRegularExpression>

#include <array>
#include <deque>
#include <optional>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// ---------------------------------------------------------------------------------------
// Conditional blocks

// Tried in this order, each anywhere in the condition: "<>" before "<" and ">".
const std::array<QString, 6> kOperators = {QStringLiteral("<>"), QStringLiteral(">="),
                                           QStringLiteral("<="), QStringLiteral(">"),
                                           QStringLiteral("<"),  QStringLiteral("=")};

const QString kIfdef = QStringLiteral("{IFDEF ");
const QString kElse = QStringLiteral("{ELSE}");
const QString kEndif = QStringLiteral("{ENDIF}");

bool TagAt(const QString& text, qsizetype pos, const QString& tag) {
    return QStringView(text).mid(pos).startsWith(tag, Qt::CaseInsensitive);
}

struct TypedValue {
    QVariant value; // Null when there is none
    TFieldType type = ftString;
};

// The value a condition tests: the dataset's field, else the variable without its quotes
// (empty counts as NULL).
TypedValue ConditionValue(const QString& name, TDataSet* dataSet, const TStringList* variables) {
    // A field of that name wins over the variable even when it is NULL.
    if (dataSet)
        if (TField* field = dataSet->FindField(name))
            return {field->IsNull() ? Null() : field->Value(), field->DataType()};
    const QString text = variables ? StripQuotes(variables->Values(name)) : QString();
    return {text.isEmpty() ? Null() : QVariant(text), ftString};
}

bool Compare(const QVariant& value, const QString& op, const QVariant& literal) {
    const int c = VarCompareValue(value, literal);
    if (op == QLatin1String("<>"))
        return c != 0;
    if (op == QLatin1String(">="))
        return c >= 0;
    if (op == QLatin1String("<="))
        return c <= 0;
    if (op == QLatin1String(">"))
        return c > 0;
    if (op == QLatin1String("<"))
        return c < 0;
    return c == 0;
}

bool ConditionHolds(const QString& condition, TDataSet* dataSet, const TStringList* variables) {
    QString name = condition;
    QString op;
    QString literal;
    // The first operator of the list that occurs anywhere decides, not the leftmost. "A>=5" splits
    // at ">=" into A and 5; were ">" tried first, the literal would be "=5".
    for (const QString& candidate : kOperators) {
        const qsizetype at = condition.indexOf(candidate);
        if (at >= 0) {
            name = condition.left(at);
            op = candidate;
            literal = condition.mid(at + candidate.size()).trimmed();
            break;
        }
    }
    const TypedValue value = ConditionValue(UpperCaseAscii(name.trimmed()), dataSet, variables);
    // NULL fails each comparison, "<>" included.
    if (VarIsNull(value.value))
        return false;
    // Without a literal the condition only asks for a value, so "NAME" and "NAME=" mean the same.
    if (literal.isEmpty())
        return true;
    return Compare(value.value, op, FieldTextToVariant(literal, value.type));
}

struct Block {
    QString condition;
    QString thenPart;
    QString elsePart;
    qsizetype end = 0; // where the text after the block starts
};

// The block whose "{IFDEF " starts at start. Without "{ENDIF}" the parts run to the end.
Block ReadBlock(const QString& text, qsizetype start) {
    Block block;
    const qsizetype close = text.indexOf(QLatin1Char('}'), start + kIfdef.size());
    if (close < 0)
        throw Exception(QStringLiteral("Falta '}' en un IFDEF de la plantilla"));
    block.condition = text.mid(start + kIfdef.size(), close - start - kIfdef.size()).trimmed();
    qsizetype partStart = close + 1;
    QString* part = &block.thenPart;
    int depth = 0;
    qsizetype pos = partStart;
    // depth counts the inner blocks still open, and only tags at depth 0 belong to this one. In
    // "{IFDEF A}x{IFDEF B}y{ELSE}z{ENDIF}{ELSE}w{ENDIF}" the first {ELSE} is met at depth 1 and
    // passed over, the first {ENDIF} brings depth back to 0, and the second {ELSE} ends thenPart,
    // leaving "w" for elsePart.
    while ((pos = text.indexOf(QLatin1Char('{'), pos)) >= 0) {
        if (TagAt(text, pos, kIfdef)) {
            ++depth;
            pos += kIfdef.size();
        } else if (depth == 0 && part == &block.thenPart && TagAt(text, pos, kElse)) {
            // Happens once: a further {ELSE} at this level no longer matches and stays in
            // elsePart.
            block.thenPart = text.mid(partStart, pos - partStart);
            pos += kElse.size();
            partStart = pos;
            part = &block.elsePart;
        } else if (TagAt(text, pos, kEndif)) {
            if (depth == 0) {
                *part = text.mid(partStart, pos - partStart);
                block.end = pos + kEndif.size();
                return block;
            }
            --depth;
            pos += kEndif.size();
        } else {
            ++pos;
        }
    }
    *part = text.mid(partStart);
    block.end = text.size();
    return block;
}

// The text with every block replaced by its chosen part; blocks one after the other are
// taken in a loop, nested ones by recursion.
QString ResolveBlocks(const QString& text, TDataSet* dataSet, const TStringList* variables) {
    QString out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype start = text.indexOf(kIfdef, pos, Qt::CaseInsensitive);
        if (start < 0)
            return out.append(QStringView(text).mid(pos));
        out.append(QStringView(text).mid(pos, start - pos));
        const Block block = ReadBlock(text, start);
        const bool holds = ConditionHolds(block.condition, dataSet, variables);
        // Only the chosen part is resolved further, so conditions in the other are not evaluated.
        // Field values are not in the text yet, so one that contains "{IFDEF " opens no block.
        out += ResolveBlocks(holds ? block.thenPart : block.elsePart, dataSet, variables);
        pos = block.end;
    }
}

// ---------------------------------------------------------------------------------------
// References

bool IsTextType(TFieldType type) {
    // These types are cut or wrapped, carried to following lines, formatted with Format and
    // truncated to the width; the other types go through none of that.
    switch (type) {
    case ftString:
    case ftMemo:
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftTypedBinary:
    case ftFixedChar:
    case ftWideString:
    case ftOraBlob:
    case ftOraClob:
    case ftFixedWideChar:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}

bool IsNumericType(TFieldType type) {
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

bool IsDateType(TFieldType type) {
    return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp;
}

// What follows the opening "{" or "#", parsed.
struct Reference {
    QString variable; // as written, without the dataset prefix
    QString name;
    QString dataSetName; // braces form only
    QChar alignment;     // 'L', 'R', '<', '>' or none
    // -1, like any negative number, means no width. 0 is a width: a text value is then truncated
    // to nothing and carries nothing over.
    int width = -1;
    QString format;
    bool hash = false;

    // The text that refers to the same variable on a continuation line.
    QString Again() const {
        // variable still holds its options, so the carried line keeps the width and alignment. The
        // dataset prefix can go, since a continuation pass takes its value from the queue and not
        // by name.
        return hash ? QLatin1Char('#') + variable : QLatin1Char('{') + variable + QLatin1Char('}');
    }
};

// Far beyond any printed line; a larger width would only pad or build a format of that size.
constexpr int kMaxWidth = 10000;

int ParseWidth(const QString& text, const QString& variable) {
    if (text.isEmpty())
        return -1;
    int width = 0;
    if (!TryStrToInt(text, &width))
        throw Exception(QStringLiteral("La longitud no es numérica en la variable ") + variable +
                        QLatin1Char('.'));
    if (width > kMaxWidth)
        throw Exception(QStringLiteral("La longitud %1 de la variable %2 supera el máximo de %3.")
                            .arg(width)
                            .arg(variable)
                            .arg(kMaxWidth));
    return width;
}

// For "Q1.AMOUNT|R10|0.00" the dot at 2 lies before the bar at 9, so dataSetName is Q1 and
// variable "AMOUNT|R10|0.00"; from that come name AMOUNT, alignment R, width 10 and format "0.00".
Reference ParseBraces(const QString& inner) {
    Reference ref;
    const qsizetype bar = inner.indexOf(QLatin1Char('|'));
    // A dataset prefix ends at a "." of the name; one in the format ("0.00") is not one.
    const qsizetype dot = inner.left(bar < 0 ? inner.size() : bar).indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        ref.dataSetName = inner.left(dot);
        ref.variable = inner.mid(dot + 1);
    } else {
        ref.variable = inner;
    }
    const qsizetype sep = ref.variable.indexOf(QLatin1Char('|'));
    ref.name = ref.variable.left(sep < 0 ? ref.variable.size() : sep);
    if (sep < 0)
        return ref;
    const QString options = UpperCaseAscii(ref.variable.mid(sep + 1));
    const qsizetype formatSep = options.indexOf(QLatin1Char('|'));
    QString alignWidth = options.left(formatSep < 0 ? options.size() : formatSep);
    if (formatSep >= 0)
        ref.format = options.mid(formatSep + 1);
    // The alignment may be missing: "{X|10}" sets a width alone, which cuts a text value but does
    // not pad it.
    if (!alignWidth.isEmpty() && QStringLiteral("LR<>").contains(alignWidth[0])) {
        ref.alignment = alignWidth[0];
        alignWidth.remove(0, 1);
    }
    ref.width = ParseWidth(alignWidth, ref.variable);
    return ref;
}

QString HashFormat(QChar letter, int width) {
    switch (letter.unicode()) {
    case 'D':
        return QString(qMax(width - 4, 0), QLatin1Char('#')) + QStringLiteral("0.00#");
    case 'E':
        return QString(qMax(width - 4, 0), QLatin1Char('#')) + QStringLiteral("0.000");
    case 'I':
        return QString(qMax(width, 0), QLatin1Char('#')) + QStringLiteral("0");
    case 'T':
        switch (width) {
        case 5:
            return QStringLiteral("hh:mm");
        case 8:
            return QStringLiteral("hh:mm:ss");
        case 16:
            return QStringLiteral("dd/mm/yyyy hh:mm");
        case 19:
            return QStringLiteral("dd/mm/yyyy hh:mm:ss");
        default:
            return QStringLiteral("dd/mm/yyyy");
        }
    default:
        return QString();
    }
}

bool InHashRun(QChar c) {
    return c == QLatin1Char('$') || c == QLatin1Char('_') || c == QLatin1Char('|') ||
           c.isLetter() || c.isDigit();
}

Reference ParseHash(const QString& run) {
    Reference ref;
    ref.hash = true;
    ref.variable = run;
    // S applies when there is no letter; it gives no format and aligns left.
    QChar letter = QLatin1Char('S');
    const qsizetype sep = run.indexOf(QLatin1Char('|'));
    ref.name = UpperCaseAscii(run.left(sep < 0 ? run.size() : sep));
    if (sep >= 0) {
        QString rest = run.mid(sep + 1);
        // Only a capital counts as the type letter: in "#TOTAL|d10" the "d" stays in the width
        // text and ParseWidth raises.
        if (!rest.isEmpty() && rest[0] >= QLatin1Char('A') && rest[0] <= QLatin1Char('Z')) {
            letter = rest[0];
            rest.remove(0, 1);
        }
        ref.width = ParseWidth(rest, run);
    }
    ref.format = HashFormat(letter, ref.width);
    // The numeric letters line up on the right, so "#TOTAL|D10" is right-aligned in width 10 with
    // the format "######0.00#".
    const bool right =
        letter == QLatin1Char('D') || letter == QLatin1Char('E') || letter == QLatin1Char('I');
    ref.alignment = right ? QLatin1Char('R') : QLatin1Char('L');
    return ref;
}

int HexDigit(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    const char16_t lower = c.unicode() | 0x20;
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

QString DecodeHex(const QString& digits) {
    const auto malformed = [&] {
        return Exception(QStringLiteral("La cadena HEX \"") + digits +
                         QStringLiteral("\" está mal formada."));
    };
    if (digits.size() % 2 != 0)
        throw malformed();
    QByteArray bytes;
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const int high = HexDigit(digits[i]);
        const int low = HexDigit(digits[i + 1]);
        if (high < 0 || low < 0)
            throw malformed();
        bytes.append(char(high * 16 + low));
    }
    return DecodeText(bytes, 1252);
}

// A text value read from some position on, so that a long value carried over many lines is
// never copied again for each one.
struct Piece {
    QString text;
    qsizetype from = 0;
    QStringView View() const { return QStringView(text).mid(from); }
};

// The value of a reference.
struct RefValue {
    // found false means that no field or variable has the name; null is a field without a value.
    // text is what gets printed, value what number and date formats work on.
    bool found = false;
    bool null = false;
    TFieldType type = ftString;
    QVariant value;
    Piece text;
};

const QRegularExpression& IntegerPattern() {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    return pattern;
}

const QRegularExpression& DecimalPattern() {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]*[.,][0-9]+$"));
    return pattern;
}

// A variable's text: quoted, a string; an integer; a decimal number with "." or "," as the
// mark; anything else a string as it is.
RefValue VariableValue(const QString& raw) {
    RefValue v;
    v.found = true;
    qint64 integer = 0;
    // Quotes win over the look of the content, so '123' stays a string. The size test keeps a lone
    // quote from counting as both ends. Digits too many for 64 bits fail TryStrToInt64, miss the
    // decimal pattern too and end as a string.
    if (raw.size() >= 2 && raw.startsWith(QLatin1Char('\'')) && raw.endsWith(QLatin1Char('\''))) {
        v.text.text = raw.mid(1, raw.size() - 2);
    } else if (IntegerPattern().match(raw).hasMatch() && TryStrToInt64(raw, &integer)) {
        v.type = ftLargeint;
        v.value = integer;
        v.text.text = raw;
    } else if (DecimalPattern().match(raw).hasMatch()) {
        QString number = raw;
        // StrToFloat reads the mark of the settings, and the printed text takes it too: with ","
        // as the separator, "1.5" prints as "1,5".
        number.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
        v.type = ftFloat;
        v.value = StrToFloat(number);
        v.text.text = number;
    } else {
        v.text.text = raw;
    }
    if (v.type == ftString)
        v.value = v.text.text;
    return v;
}

RefValue FieldValue(const TField* field) {
    RefValue v;
    v.found = true;
    v.type = field->DataType();
    v.null = field->IsNull();
    if (!v.null) {
        v.value = field->Value();
        v.text.text = field->AsString();
    }
    return v;
}

// Where a text value is cut: the line and where the overflow starts (size: none).
struct Cut {
    QString line;
    qsizetype next = 0;
};

bool IsBreak(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

bool IsBlank(QChar c) {
    return c <= QLatin1Char(' ');
}

// Word wrap at the width: at the last break within the first width + 1 characters when it
// lies at or after half the width, counting from 1 (the line right-trimmed, the overflow
// left-trimmed), else hard at the width.
Cut Wrap(QStringView text, int width) {
    // The character just past the width is looked at too, so a word that ends at the width stays
    // whole. "hello wonderful world" at width 10 goes back to the blank at 5; (5 + 1) * 2 = 12 is
    // not below 10, so the line is "hello" and the overflow starts at 6. At width 13 the same 12
    // is too small and the cut is hard, after "hello wonderf".
    qsizetype at = qMin<qsizetype>(width + 1, text.size()) - 1;
    while (at >= 0 && !IsBreak(text[at]))
        --at;
    if (at < 0 || (at + 1) * 2 < width)
        return {text.left(width).toString(), width};
    qsizetype end = at;
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    // At least 1, as with the other cuts, so each cut shortens the rest and the loop in
    // Continuations comes to an end. When only blanks follow, next reaches the size and nothing is
    // carried.
    qsizetype next = at + 1;
    while (next < text.size() && IsBlank(text[next]))
        ++next;
    return {text.left(end).toString(), next};
}

Cut CutAtLineBreak(QStringView text) {
    const qsizetype at = text.indexOf(kCrLf);
    if (at < 0)
        return {text.toString(), text.size()};
    return {text.left(at).toString(), at + 2};
}

Cut CutText(QStringView text, const Reference& ref) {
    // With L, R or no alignment only CR LF splits the text, and what a line has past the width is
    // dropped in Render, not carried over.
    const bool wraps = ref.alignment == QLatin1Char('<') || ref.alignment == QLatin1Char('>');
    if (!wraps)
        return CutAtLineBreak(text);
    if (ref.width >= 1 && ref.width < text.size())
        return Wrap(text, ref.width);
    return {text.toString(), text.size()};
}

QString ApplyFormat(const RefValue& v, const QString& s, const QString& format) {
    try {
        // A text is formatted from its cut line s, numbers and dates from the typed value; a type
        // of none of the three groups keeps s.
        if (IsTextType(v.type))
            return Format(format, {s});
        if (IsNumericType(v.type))
            return FormatFloat(format, VarToDouble(v.value));
        if (IsDateType(v.type))
            return FormatDateTime(format, VarToDateTime(v.value));
    } catch (const Exception&) {
        throw Exception(QStringLiteral("Error al aplicar el formato '") + format +
                        QStringLiteral("'."));
    }
    return s;
}

QString Pad(const QString& s, const Reference& ref) {
    // Neither call shortens: a number wider than its width is printed in full and pushes the rest
    // of the line to the right.
    if (ref.alignment == QLatin1Char('L') || ref.alignment == QLatin1Char('<'))
        return s.leftJustified(ref.width, QLatin1Char(' '));
    if (ref.alignment == QLatin1Char('R') || ref.alignment == QLatin1Char('>'))
        return s.rightJustified(ref.width, QLatin1Char(' '));
    return s;
}

// What a pass leaves for the lines after it.
struct Carry {
    std::optional<QString> templ; // the continuation template, when there is one
    std::deque<Piece> values;     // the overflow values queued for it
    // Both are needed: a written continuation line without overflow prints nothing.
    bool Pending() const { return templ && !values.empty(); }
};

// One left-to-right pass over a template. A continuation pass takes its values from the
// queue of the line above instead of looking them up.
class Expander {
public:
    Expander(TDataSet* dataSet, const TStringList* variables)
        : dataSet_(dataSet), variables_(variables) {}

    QString Run(const QString& templ) {
        Pass pass{templ, nullptr, {}, {}};
        Scan(pass, true);
        // A last line without LF has not set off its carried lines yet, so they are added here,
        // with a break before and none after.
        if (pass.carry.Pending())
            pass.out += kCrLf + Continuations(std::move(pass.carry));
        return pass.out;
    }

private:
    struct Pass {
        const QString& templ;
        std::deque<Piece>* input; // the queued values of a continuation pass, else null
        QString out;
        Carry carry;
    };

    // The carried lines, one pass each, as long as a pass leaves values over. A loop, so
    // that a long text at a narrow width needs no deeper stack than a short one.
    QString Continuations(Carry carry) {
        QString lines;
        bool first = true;
        while (carry.Pending()) {
            // A copy, because pass refers to it while carry is overwritten at the end of the
            // round.
            const QString templ = *carry.templ;
            // Values are taken from carry while new overflow gathers in pass.carry, whose template
            // starts empty: a later round repeats the references that still overflow, not the
            // literal text of a written continuation line.
            Pass pass{templ, &carry.values, {}, {}};
            Scan(pass, false);
            if (!first)
                lines += kCrLf;
            lines += pass.out;
            first = false;
            carry = std::move(pass.carry);
        }
        return lines;
    }

    void Scan(Pass& pass, bool main) {
        const QString& t = pass.templ;
        qsizetype i = 0;
        while (i < t.size()) {
            const QChar c = t[i];
            if (c == QLatin1Char('\\') && TagAt(t, i + 1, kCrLf)) {
                // Skips the backslash and the two characters of the break. A backslash before
                // anything but CR LF, "{" or "#" is printed as it stands.
                i = ReadContinuationLine(pass, i + 3);
            } else if (c == QLatin1Char('\\') && i + 1 < t.size() &&
                       (t[i + 1] == QLatin1Char('{') || t[i + 1] == QLatin1Char('#'))) {
                pass.out += t[i + 1];
                i += 2;
            } else if (c == QLatin1Char('{')) {
                i = Braces(pass, i);
            } else if (c == QLatin1Char('#')) {
                qsizetype end = i + 1;
                while (end < t.size() && InHashRun(t[end]))
                    ++end;
                Emit(pass, ParseHash(t.mid(i + 1, end - i - 1)));
                i = end;
            } else {
                i = Literal(pass, i, main);
            }
        }
    }

    // The plain text up to the next character that may start something else.
    qsizetype Literal(Pass& pass, qsizetype i, bool main) {
        const QString& t = pass.templ;
        // LF is taken alone, so the carried lines can go in right after it, before the next line.
        // Continuations ends without a break, hence the one added.
        const bool lineFeed = t[i] == QLatin1Char('\n');
        qsizetype end = i + 1;
        while (!lineFeed && end < t.size() && !IsSpecial(t[end]))
            ++end;
        pass.out.append(QStringView(t).mid(i, end - i));
        if (main && lineFeed && pass.carry.Pending()) {
            pass.out += Continuations(std::move(pass.carry)) + kCrLf;
            // A moved-from Carry has no fixed content; the next line has to start with an empty
            // one.
            pass.carry = Carry();
        }
        return end;
    }

    static bool IsSpecial(QChar c) {
        return c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('#') ||
               c == QLatin1Char('\n');
    }

    // The line from start up to its CR or LF becomes the template; the line break itself
    // stays in the text, so it ends the printed line.
    static qsizetype ReadContinuationLine(Pass& pass, qsizetype start) {
        const QString& t = pass.templ;
        qsizetype end = start;
        while (end < t.size() && t[end] != QLatin1Char('\r') && t[end] != QLatin1Char('\n'))
            ++end;
        // Replaces a template that Queue has built for this line, while the queued values stay:
        // the written line is filled with them in order.
        pass.carry.templ = t.mid(start, end - start);
        return end;
    }

    qsizetype Braces(Pass& pass, qsizetype open) {
        const qsizetype close = pass.templ.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            throw Exception(
                QStringLiteral("Falta '}' en la definición de una variable de la plantilla."));
        const QString inner = pass.templ.mid(open + 1, close - open - 1);
        // Decoded text goes straight out and is not scanned again, so {$7B} prints a plain "{".
        if (inner.startsWith(QLatin1Char('$')))
            pass.out += DecodeHex(inner.mid(1));
        else
            Emit(pass, ParseBraces(inner));
        return close + 1;
    }

    void Emit(Pass& pass, const Reference& ref) {
        const RefValue v = Lookup(pass, ref);
        if (!v.found) {
            // An unknown name is no error; blanks hold its place in the line.
            if (ref.width >= 1)
                pass.out += QString(ref.width, QLatin1Char(' '));
            return;
        }
        // Render runs before its result is appended, so Queue still measures the column where this
        // reference starts.
        pass.out += Render(pass, ref, v);
    }

    QString Render(Pass& pass, const Reference& ref, const RefValue& v) {
        if (v.null)
            return Pad(QString(), ref);
        const bool text = IsTextType(v.type);
        QString s;
        if (text && ref.width != 0) {
            const QStringView view = v.text.View();
            const Cut cut = CutText(view, ref);
            s = cut.line;
            if (cut.next < view.size())
                Queue(pass, ref, Piece{v.text.text, v.text.from + cut.next});
        } else {
            s = v.text.View().toString();
        }
        if (!ref.format.isEmpty())
            s = ApplyFormat(v, s, ref.format);
        // Done after the format, which may have lengthened the text. Numbers and dates are left
        // whole.
        if (text && ref.width >= 0)
            s.truncate(ref.width);
        return Pad(s, ref);
    }

    // The overflow waits for the next line; the reference goes into the continuation
    // template at the column where its own output starts.
    static void Queue(Pass& pass, const Reference& ref, Piece overflow) {
        pass.carry.values.push_back(std::move(overflow));
        // lastIndexOf gives -1 on the first line, so nothing is subtracted; after "ab\r\n  " the
        // size 6 less 4 gives column 2.
        const qsizetype column = pass.out.size() - (pass.out.lastIndexOf(QLatin1Char('\n')) + 1);
        QString& templ = pass.carry.templ ? *pass.carry.templ : pass.carry.templ.emplace();
        if (templ.size() < column)
            templ += QString(column - templ.size(), QLatin1Char(' '));
        templ += ref.Again();
    }

    RefValue Lookup(Pass& pass, const Reference& ref) {
        // A continuation pass goes by order alone: each reference takes the next queued value, and
        // the name serves only the error message. type stays ftString, since only text types
        // overflow.
        if (pass.input) {
            if (pass.input->empty())
                throw Exception(QStringLiteral("No existe ningún valor para el parámetro ") +
                                ref.name + QStringLiteral(" de la línea de continuación \"") +
                                pass.templ + QStringLiteral("\"."));
            RefValue v;
            v.found = true;
            v.text = std::move(pass.input->front());
            pass.input->pop_front();
            return v;
        }
        const QString upper = UpperCaseAscii(ref.name);
        // Fields come before variables. The field name is compared with the upper-cased name, the
        // display label with the name as written.
        if (TDataSet* ds = DataSetNamed(ref.dataSetName))
            for (TField* field : ds->Fields())
                if (field->FieldName() == upper || field->DisplayLabel() == ref.name)
                    return FieldValue(field);
        if (variables_ && !upper.isEmpty()) {
            const int index = variables_->IndexOfName(upper);
            if (index >= 0)
                return VariableValue(variables_->ValueFromIndex(index));
        }
        return RefValue();
    }

    // The given dataset, or another one of its owner by name (remembered once found).
    TDataSet* DataSetNamed(const QString& name) {
        // No prefix means the given dataset; without one the result is null and Lookup goes on to
        // the variables.
        if (!dataSet_ || name.isEmpty() ||
            UpperCaseAscii(name) == UpperCaseAscii(dataSet_->objectName()))
            return dataSet_;
        const QString key = UpperCaseAscii(name);
        auto it = others_.find(key);
        if (it == others_.end()) {
            QObject* found = dataSet_->parent() ? FindComponentByName(dataSet_->parent(), name,
                                                                      &TDataSet::staticMetaObject)
                                                : nullptr;
            // A miss is stored as null too, so an unknown name is searched for once per template.
            it = others_.insert(key, static_cast<TDataSet*>(found));
        }
        return it.value();
    }

    TDataSet* dataSet_;
    const TStringList* variables_;
    QHash<QString, TDataSet*> others_;
};

} // namespace

void ExpandTemplate(const QString& templ, TDataSet* dataSet, const TStringList* variables,
                    QString& result) {
    // Blocks have to be gone first, because the Expander would read "{IFDEF A}" as a reference.
    // result is set only after both stages, so an exception leaves it as it was.
    const QString resolved = ResolveBlocks(templ, dataSet, variables);
    result = Expander(dataSet, variables).Run(resolved);
}
