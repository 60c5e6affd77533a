/*
 * Releases a data module: the destruction step first, then the delete, which is reached even when
 * that step raises.
 */
#include "platform/forms/TDataModule.h"

#include "base/exception.h"
#include "base/trace.h"

void Liberar(TDataModule* module) noexcept {
    if (!module)
        return;
    try {
        module->DataModuleDestroy();
    } catch (const std::exception& error) {
        Trace(tlError, MessageOf(error));
    } catch (...) {
        Trace(tlError, QStringLiteral("Error desconocido al liberar ") + module->objectName());
    }
    delete module;
}
