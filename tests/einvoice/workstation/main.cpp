// A workstation of its own for the sending tests: opens the company module on a database
// through the application module and sends one document to the provider at a URL, the way
// the documents window does.
//
//   kuz_workstation <database> <provider URL> <document number> [yes|no]
//
// The last argument answers the resend question (no when left out). Prints each question
// put as "question: <text>", then "sent <ID> ok|failed <code> <error text>" for a call that
// was made, or "error: <text>" for a send that raised (refused before anything went out, or
// an answer that could not be read). Exit codes: 0 "sent", 1 the send raised, 2 bad
// arguments, or no module or XML for the document.

#include "base/exception.h"
#include "base/streams.h"
#include "einvoice/senddocument.h"
#include "einvoice/unitdmkuz.h"
#include "platform/forms/TApplication.h"
#include "tests/einvoice/workstation/kuzstartup.h"

#include <cstdio>
#include <memory>

namespace {

void Print(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// The company module's send of one document; the module's own URL is replaced by the one
// given.
int Send(TDMKuz& dm, const QString& url, const QString& nroDoc, bool resend) {
    dm.UrlBase = url;
    TMemoryStream xml;
    dm.GenerarXML(dm.IBTrProdRW, nroDoc, &xml);
    try {
        const ExchangeResult result =
            SendDocument(dm, nroDoc, QStringLiteral("FA"), std::nullopt, xml.Bytes(),
                         [resend](const QString& question) {
                             Print(QStringLiteral("question: ") + question);
                             return resend;
                         });
        Print(QStringLiteral("sent %1 %2 %3 %4")
                  .arg(result.Id)
                  .arg(result.Ok ? QStringLiteral("ok") : QStringLiteral("failed"),
                       result.ResultCode, result.ErrorText));
        return 0;
    } catch (const std::exception& e) {
        Print(QStringLiteral("error: ") + MessageOf(e));
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TVexApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4 || args.size() > 5) {
        Print(QStringLiteral(
            "usage: kuz_workstation <database> <provider URL> <document number> [yes|no]"));
        return 2;
    }
    const std::unique_ptr<KuzStartUp> startUp = KuzStartUp::Crear();
    TDMPrincipalKuz* principal = nullptr;
    int code = 2;
    try {
        principal = startUp->CrearPrincipal(args[1], QStringLiteral("DEMO"));
        auto* dm = qobject_cast<TDMKuz*>(principal->ListaDM->Objects(0));
        if (dm)
            code = Send(*dm, args[2], args[3], args.value(4) == QStringLiteral("yes"));
        else
            Print(QStringLiteral("error: no company module on ") + args[1]);
    } catch (const std::exception& e) {
        Print(QStringLiteral("error: ") + MessageOf(e));
    }
    Liberar(principal);
    return code;
}
