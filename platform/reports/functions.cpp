#include "platform/reports/functions.h"

#include <QMutex>

#include <vector>

namespace {

struct Registry {
    QMutex mutex;
    std::vector<std::pair<std::type_index, std::unique_ptr<TfrFunctionLibrary>>> libraries;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

struct BuiltIn {
    const char* Name;
    const char* Category;
    const char* Description;
};

constexpr BuiltIn kBuiltIns[] = {
    {"UPPERCASE", "String", "UPPERCASE(<Text>)/Returns the text in upper case."},
    {"LOWERCASE", "String", "LOWERCASE(<Text>)/Returns the text in lower case."},
    {"COPY", "String", "COPY(<Text>, <Start>, <Count>)/Returns Count characters from Start."},
    {"LENGTH", "String", "LENGTH(<Text>)/Returns the number of characters."},
    {"TRIM", "String", "TRIM(<Text>)/Returns the text without surrounding blanks."},
    {"STR", "Math", "STR(<Number>)/Returns the number as text."},
    {"FORMATFLOAT", "Math", "FORMATFLOAT(<Mask>, <Number>)/Returns the number in the mask."},
    {"FORMATDATETIME", "Date and time",
     "FORMATDATETIME(<Mask>, <Date>)/Returns the date in the mask."},
    {"IF", "Other", "IF(<Condition>, <Value1>, <Value2>)/Value1 when true, else Value2."},
    {"SUM", "Aggregate", "SUM(<Expression> [, <Band>])/Sum of the values of the rows."},
    {"COUNT", "Aggregate", "COUNT([<Expression>] [, <Band>])/Number of rows."},
    {"AVG", "Aggregate", "AVG(<Expression> [, <Band>])/Average of the values of the rows."},
    {"MIN", "Aggregate", "MIN(<Expression> [, <Band>])/Least value of the rows."},
    {"MAX", "Aggregate", "MAX(<Expression> [, <Band>])/Greatest value of the rows."},
};

} // namespace

int TfrFunctionLibrary::IndexOf(const QString& name) const {
    for (int i = 0; i < names_.size(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TfrFunctionLibrary::AddFunction(const QString& name) {
    names_ << name.toUpper();
}

void TfrFunctionLibrary::Describe(const QString& name, const QString& category,
                                  const QString& description) {
    descriptions_.append({name.toUpper(), category, description});
}

void ReportFunctionsDetail::Register(
    std::type_index type, const std::function<std::unique_ptr<TfrFunctionLibrary>()>& make) {
    Registry& registry = TheRegistry();
    const QMutexLocker lock(&registry.mutex);
    for (const auto& entry : registry.libraries)
        if (entry.first == type)
            return;
    registry.libraries.emplace_back(type, make());
}

QList<TfrFunctionLibrary*> RegisteredFunctionLibraries() {
    Registry& registry = TheRegistry();
    const QMutexLocker lock(&registry.mutex);
    QList<TfrFunctionLibrary*> out;
    for (const auto& entry : registry.libraries)
        out << entry.second.get();
    return out;
}

QMap<QString, QList<TFunctionDescription>> ReportFunctionsByCategory() {
    QMap<QString, QList<TFunctionDescription>> out;
    for (const BuiltIn& f : kBuiltIns)
        out[QLatin1String(f.Category)].append(
            {QLatin1String(f.Name), QLatin1String(f.Category), QString::fromUtf8(f.Description)});
    for (const TfrFunctionLibrary* library : RegisteredFunctionLibraries())
        for (const TFunctionDescription& d : library->Descriptions())
            out[d.Category].append(d);
    return out;
}
