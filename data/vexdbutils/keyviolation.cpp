/*
 * Recognises duplicate-key errors and raises an error again with friendlier text.
 * KeyViolationMessage only builds the text, and an empty result tells the caller that the error is
 * something else; RaiseAgainWithMessage then throws a new exception of the matching class.
 */
#include "data/vexdbutils/keyviolation.h"

#include "fbaccess/IB.h"
#include "platform/dataset/DBError.h"

namespace {

constexpr int kUniqueKeyViolation = 335544665; // violation of PRIMARY or UNIQUE KEY constraint
constexpr int kDuplicateInIndex = 335544349;   // attempt to store duplicate value

bool IsKeyViolation(const Exception& error) {
    if (error.Message() == QStringLiteral("Key violation."))
        return true;
    const auto* ibError = dynamic_cast<const EIBError*>(&error);
    return ibError && (ibError->IBErrorCode() == kUniqueKeyViolation ||
                       ibError->IBErrorCode() == kDuplicateInIndex);
}

} // namespace

QString KeyViolationMessage(const Exception& error, const QString& fieldName,
                            const QString& valueText) {
    if (!IsKeyViolation(error))
        return {};
    return QString::fromUtf8("Clave no válida") + QLatin1Char('\r') +
           QStringLiteral("Probablemente ") + fieldName + QStringLiteral(": ") + valueText +
           QStringLiteral(" ya exista");
}

void RaiseAgainWithMessage(const Exception& error, const QString& message) {
    // The class that also carries the failed call is tested first: an error that matched both
    // Firebird classes would lose that call in the next branch. Keep the order from most to least
    // specific.
    if (const auto* ib = dynamic_cast<const EIBInterBaseError*>(&error))
        throw EIBInterBaseError(ib->SQLCode(), ib->IBErrorCode(), message, ib->FailedCall());
    if (const auto* ib = dynamic_cast<const EIBError*>(&error))
        throw EIBError(ib->SQLCode(), ib->IBErrorCode(), message);
    if (dynamic_cast<const EDatabaseError*>(&error))
        throw EDatabaseError(message);
    // An error of a class not tested above comes out as a plain Exception, so handlers for its own
    // class no longer catch it.
    throw Exception(message);
}
