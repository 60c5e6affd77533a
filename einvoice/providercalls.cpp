/*
 * Each call builds its own ProviderExchange from the module's connection and a fresh copy of
 * Acceso(), so a token renewed between two calls reaches the second one.
 */
#include "einvoice/providercalls.h"

#include "einvoice/unitdmkuz.h"

ExchangeResult IssueDocument(TDMKuz& dm, const QString& NroDoc, const QString& DocumentType,
                             const std::optional<QString>& KeyControl, const QByteArray& Xml,
                             const QString& Note) {
    return ProviderExchange(dm.VexDB, dm.Acceso())
        .Issue(NroDoc, DocumentType, KeyControl, Xml, Note);
}

ExchangeResult AskStatus(TDMKuz& dm, const QString& NroDoc, const QString& Ldf) {
    return ProviderExchange(dm.VexDB, dm.Acceso()).Status(NroDoc, Ldf);
}
