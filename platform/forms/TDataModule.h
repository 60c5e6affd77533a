#pragma once

#include <QObject>

#include <functional>
#include <type_traits>

// A non-visual container of components with a creation and a destruction step of its own.
// The constructor only builds the components; CreateDataModule runs DataModuleCreate, and
// Liberar runs DataModuleDestroy before deleting, since that step may raise and a
// destructor must not.
class TDataModule : public QObject {
    Q_OBJECT

public:
    explicit TDataModule(QObject* owner = nullptr) : QObject(owner) {}

    // OnCreate and OnDestroy.
    virtual void DataModuleCreate() {}
    virtual void DataModuleDestroy() {}
};

// Runs DataModuleDestroy, tracing at tlError what it raises, then deletes the module.
// Null does nothing.
void Liberar(TDataModule* module) noexcept;

// Builds a module of class T, runs the creator's set-up (when given) and then the module's
// DataModuleCreate. When a step raises, the module is released as by Liberar (its
// destruction step undoes what the creation did so far) and the error passes on.
template <class T> T* CreateDataModule(QObject* owner, const std::function<void(T*)>& setUp = {}) {
    static_assert(std::is_base_of_v<TDataModule, T>, "not a data module");
    T* module = new T(owner);
    try {
        if (setUp)
            setUp(module);
        module->DataModuleCreate();
    } catch (...) {
        Liberar(module);
        throw;
    }
    return module;
}
