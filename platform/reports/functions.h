#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <typeindex>

// What the designer shows of a function.
struct TFunctionDescription {
    QString Name;
    QString Category;
    QString Description; // "NAME(<arg>)/text"
};

// A set of functions added to every report expression. A subclass adds its names in its
// constructor (their order gives the function numbers) and evaluates them from the
// argument texts as written.
class TfrFunctionLibrary {
public:
    virtual ~TfrFunctionLibrary() = default;

    const QStringList& List() const { return names_; }
    const QList<TFunctionDescription>& Descriptions() const { return descriptions_; }
    // The function's number, or -1.
    int IndexOf(const QString& name) const;

    // Up to three argument texts, unevaluated; value is the result.
    virtual void Evaluate(int number, const QString& p1, const QString& p2, const QString& p3,
                          QVariant& value) = 0;
    // The value of a text through the parser of the report being prepared; raises an
    // Exception when no report is being prepared.
    static QVariant EvaluateArgument(const QString& text);

protected:
    void AddFunction(const QString& name);
    void Describe(const QString& name, const QString& category, const QString& description);

private:
    QStringList names_;
    QList<TFunctionDescription> descriptions_;
};

namespace ReportFunctionsDetail {
void Register(std::type_index type, const std::function<std::unique_ptr<TfrFunctionLibrary>()>&);
} // namespace ReportFunctionsDetail

// Registers a library class for the whole program, once: a second registration of the same
// class changes nothing.
template <class Library> void frRegisterFunctionLibrary() {
    ReportFunctionsDetail::Register(typeid(Library), [] { return std::make_unique<Library>(); });
}

// The registered libraries, in registration order.
QList<TfrFunctionLibrary*> RegisteredFunctionLibraries();
// The category as the designer shows it: the engine's own in Spanish, any other as given.
QString CategoryCaption(const QString& category);
// Every function a report knows, built-in and registered, by category, for the designer.
QMap<QString, QList<TFunctionDescription>> ReportFunctionsByCategory();
