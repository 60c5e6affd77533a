#include "einvoice/unitformprincipalkuz.h"

#include "einvoice/kuzexchange/answers.h"
#include "platform/forms/TMenus.h"

namespace {

// What the provider answers for a document it took.
const QString kRespuestaEmision = QStringLiteral(
    R"({"isSuccess": true, "requestId": "6f1c2b9e-0d4a-4c1e-9a57-3b2d8e1f4a60",)"
    R"( "UUID": "c3a9f0e2d1b47a6c5e8f9012a3b4c5d6e7f80912a3b4c5d6e7f8091a2b3c4d5e6f",)"
    R"( "LDF": "LDF SETP990000000/1", "URL": "https://proveedor.example/doc/1",)"
    R"( "UrlPdf": "https://proveedor.example/doc/1.pdf",)"
    R"( "UrlXml": "https://proveedor.example/doc/1.xml", "pdfFileName": "SETP990000000.pdf",)"
    R"( "xmlFileName": "SETP990000000.xml"})");

} // namespace

TFormPrincipalKuz::TFormPrincipalKuz(QWidget* owner) : TFormPrincipal(owner) {
    setObjectName(QStringLiteral("FormPrincipalKuz"));
    SetCaption(QStringLiteral("VexorKuz"));
    Prueba->SetVisible(true);
    Prueba->OnClick = [this](QObject* sender) { PruebaClick(sender); };
}

void TFormPrincipalKuz::FormCreate() {
    TFormPrincipal::FormCreate();
}

void TFormPrincipalKuz::PruebaClick(QObject*) {
    ReadIssueAnswer(kRespuestaEmision);
}
