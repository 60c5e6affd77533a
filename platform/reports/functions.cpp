/*
 * Keeps the program's function libraries in one registry and merges their descriptions with the
 * built-in ones for the designer. Registration and listing both go through TheRegistry under its
 * mutex; a library is created on its first registration, and its pointer is then handed out to
 * callers such as the evaluation of expressions. The built-in table here holds descriptions and no
 * evaluation code.
 */
#include "platform/reports/functions.h"

#include <QMutex>

#include <vector>

namespace {

struct Registry {
    QMutex mutex;
    // Entries are added and not removed, and each library sits behind its own pointer, so the raw
    // pointers given out stay valid when the vector grows.
    std::vector<std::pair<std::type_index, std::unique_ptr<TfrFunctionLibrary>>> libraries;
};

Registry& TheRegistry() {
    // Built on first use, so a registration made while other static objects are being initialised
    // finds it ready.
    static Registry registry;
    return registry;
}

struct BuiltIn {
    const char* Name;
    const char* Category;
    const char* Description;
};

// The categories are the keys libraries name ("String" groups CHR with UPPERCASE); the
// designer shows them through CategoryCaption.
constexpr BuiltIn kBuiltIns[] = {
    {"UPPERCASE", "String", "UPPERCASE(<Texto>)/Devuelve el texto en mayúsculas."},
    {"LOWERCASE", "String", "LOWERCASE(<Texto>)/Devuelve el texto en minúsculas."},
    {"COPY", "String",
     "COPY(<Texto>, <Inicio>, <Cantidad>)/Devuelve Cantidad caracteres desde Inicio."},
    {"LENGTH", "String", "LENGTH(<Texto>)/Devuelve el número de caracteres."},
    {"TRIM", "String", "TRIM(<Texto>)/Devuelve el texto sin los blancos de los extremos."},
    {"STR", "Math", "STR(<Número>)/Devuelve el número como texto."},
    {"FORMATFLOAT", "Math", "FORMATFLOAT(<Máscara>, <Número>)/Devuelve el número con la máscara."},
    {"FORMATDATETIME", "Date and time",
     "FORMATDATETIME(<Máscara>, <Fecha>)/Devuelve la fecha con la máscara."},
    {"IF", "Other", "IF(<Condición>, <Valor1>, <Valor2>)/Valor1 si se cumple, si no Valor2."},
    {"SUM", "Aggregate", "SUM(<Expresión> [, <Banda>])/Suma de los valores de las filas."},
    {"COUNT", "Aggregate", "COUNT([<Expresión>] [, <Banda>])/Número de filas."},
    {"AVG", "Aggregate", "AVG(<Expresión> [, <Banda>])/Media de los valores de las filas."},
    {"MIN", "Aggregate", "MIN(<Expresión> [, <Banda>])/Menor valor de las filas."},
    {"MAX", "Aggregate", "MAX(<Expresión> [, <Banda>])/Mayor valor de las filas."},
};

constexpr std::pair<const char*, const char*> kCategoryCaptions[] = {
    {"String", "Texto"}, {"Math", "Matemáticas"},    {"Date and time", "Fecha y hora"},
    {"Other", "Otras"},  {"Aggregate", "Agregados"},
};

} // namespace

int TfrFunctionLibrary::IndexOf(const QString& name) const {
    // The position is the number Evaluate receives; of two equal names the first wins.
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
    // The mutex is still held while make runs the library's constructor, so that constructor must
    // not register or list libraries: QMutex is not recursive and the thread would wait for
    // itself.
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

QString CategoryCaption(const QString& category) {
    // Keys are compared with case: "Math" becomes "Matemáticas", while "math" is shown as given.
    for (const auto& [key, caption] : kCategoryCaptions)
        if (category == QLatin1String(key))
            return QString::fromUtf8(caption);
    return category;
}

QMap<QString, QList<TFunctionDescription>> ReportFunctionsByCategory() {
    QMap<QString, QList<TFunctionDescription>> out;
    // Built-in functions go in first, so they head a category they share with a library; the map
    // sorts the categories by key, not by caption.
    for (const BuiltIn& f : kBuiltIns)
        out[QLatin1String(f.Category)].append(
            {QLatin1String(f.Name), QLatin1String(f.Category), QString::fromUtf8(f.Description)});
    for (const TfrFunctionLibrary* library : RegisteredFunctionLibraries())
        for (const TFunctionDescription& d : library->Descriptions())
            out[d.Category].append(d);
    return out;
}
