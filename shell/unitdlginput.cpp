#include "shell/unitdlginput.h"

#include "base/exception.h"

QVariant VexInputBox(QWidget*, const QString&, const QString&, const QVariant&) {
    throw Exception(QStringLiteral("VexInputBox sin construir"));
}
