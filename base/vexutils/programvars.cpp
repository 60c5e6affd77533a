#include "base/vexutils/programvars.h"

#include "base/asciicase.h"
#include "base/datetime.h"
#include "base/exception.h"
#include "base/format.h"
#include "base/stringlist.h"
#include "base/trace.h"
#include "base/vexutilsbase/datetext.h"
#include "base/vexutilsbase/texthelpers.h"

#include <algorithm>

namespace {

// The list lives as long as the program; at its end the items' objects are freed.
struct VariableStore {
    TStringList list; // unsorted; names found without regard to case
    TVariableProvider provider;
    quint64 version = 1;

    VariableStore() = default;
    VariableStore(const VariableStore&) = delete;
    VariableStore& operator=(const VariableStore&) = delete;
    ~VariableStore() { Clear(); }

    void Clear() {
        for (int i = 0; i < list.Count(); ++i)
            delete list.Objects(i);
        list.Clear();
        ++version;
    }
};

VariableStore& Store() {
    static VariableStore store;
    return store;
}

} // namespace

void SetVariable(const QString& name, const QString& value, QObject* obj) {
    ++Store().version;
    TStringList& list = Store().list;
    const QString upper = UpperCaseAscii(name);
    const QString item = upper + QLatin1Char('=') + TrimText(value);
    int i = list.IndexOfName(upper);
    if (i < 0)
        i = list.Add(item);
    else
        list.SetStrings(i, item);
    if (!obj)
        return;
    QObject* previous = list.Objects(i);
    list.SetObjects(i, obj);
    if (previous != obj)
        delete previous; // the list owned it; nobody else frees it
}

QString GetVariable(const QString& name) {
    const QString upper = UpperCaseAscii(name);
    if (upper.isEmpty())
        return QString();
    VariableStore& store = Store();
    QString computed;
    if (store.provider && store.provider(upper, computed))
        return computed;
    const int i = store.list.IndexOfName(upper);
    return i < 0 ? QString() : store.list.ValueFromIndex(i);
}

void ClearVariables() {
    Store().Clear();
}

void SetVariableProvider(TVariableProvider provider) {
    Store().provider = std::move(provider);
    ++Store().version;
}

quint64 VariablesVersion() {
    return Store().provider ? 0 : Store().version;
}

namespace {

// One field of a FECHA_ACTUAL expression: absent, absolute or relative (+n, -n).
struct DateField {
    bool present = false;
    bool relative = false;
    int value = 0;

    static DateField Parse(const QString& text) {
        DateField field;
        const QString t = TrimText(text);
        if (t.isEmpty())
            return field;
        field.present = true;
        field.relative = t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-');
        field.value = StrToInt(t[0] == QLatin1Char('+') ? t.mid(1) : t);
        return field;
    }
    bool Absolute() const { return present && !relative && value > 0; }
    int Offset() const { return present && relative ? value : 0; }
};

// FECHA_ACTUAL(day/month/year): absolute fields replace today's, then relative days and
// months are added (months keep the day, clamped to a shorter month's end).
QString CurrentDateExpression(const QString& expression) {
    const TDateTime today = Date();
    const QString expr = UpperCaseAscii(expression);
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, QStringLiteral("ParseFecha(") + DateTimeToISOText(today) +
                           QStringLiteral(", FE(") + expr + QStringLiteral("))..."));
    const QStringList texts = expr.split(QLatin1Char('/'));
    DateField fields[3];
    for (int i = 0; i < 3 && i < texts.size(); ++i)
        fields[i] = DateField::Parse(texts[i]);
    const DateField& day = fields[0];
    const DateField& month = fields[1];
    const DateField& year = fields[2];

    int y = 0, m = 0, d = 0;
    DecodeDate(today, &y, &m, &d);
    if (day.Absolute())
        d = day.value;
    if (month.Absolute())
        m = month.value;
    // Added in 64 bits and kept just outside the calendar, so a huge offset is refused
    // by the date encoding instead of wrapping.
    const qint64 wantedYear = year.Absolute() ? year.value : qint64(y) + year.Offset();
    y = static_cast<int>(std::clamp<qint64>(wantedYear, 0, 10000));
    TDateTime date = EncodeDate(y, m, d);
    date += day.Offset();
    date = IncMonth(date, month.Offset());

    const QString text = DateTimeToISOText(date);
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, QStringLiteral("...ParseFecha: ") + text);
    return text;
}

bool IsNameChar(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

// One pass from left to right: ordinary text, a placeholder name, or a date expression.
class PlaceholderReplacer {
public:
    explicit PlaceholderReplacer(const QString& text) : text_(text) {}

    QString Run() {
        for (QChar c : text_) {
            if (inDate_)
                ReadDate(c);
            else if (!inName_ || !ReadName(c))
                ReadText(c);
        }
        if (inName_)
            result_ += GetVariable(name_);
        return result_;
    }

private:
    void ReadDate(QChar c) {
        if (c != QLatin1Char(')')) {
            expression_ += c;
            return;
        }
        inDate_ = false;
        result_ += CurrentDateExpression(expression_);
    }

    // False when the character ended the name and is to be read as ordinary text.
    bool ReadName(QChar c) {
        if (c == QLatin1Char('@'))
            throw Exception(QStringLiteral("Error de sintaxis en el variable ") + text_);
        if (IsNameChar(c)) {
            name_ += c;
            return true;
        }
        inName_ = false;
        if (c == QLatin1Char('(') && UpperCaseAscii(name_) == QLatin1String("FECHA_ACTUAL")) {
            inDate_ = true;
            expression_.clear();
            return true;
        }
        result_ += GetVariable(name_);
        return false;
    }

    void ReadText(QChar c) {
        if (c == QLatin1Char('@')) {
            inName_ = true;
            name_.clear();
        } else {
            result_ += c;
        }
    }

    const QString& text_;
    QString result_;
    QString name_;
    QString expression_;
    bool inName_ = false;
    bool inDate_ = false;
};

} // namespace

QString ReplaceVariables(const QString& text) {
    return PlaceholderReplacer(text).Run();
}
