#include "shell/unitdm.h"

namespace {

void SetParams(TIBTransaction* transaction, const QStringList& params) {
    transaction->Params()->AddStrings(params);
}

} // namespace

TDM::TDM(QObject* owner)
    : QObject(owner), IBDBProd(new TIBDatabase(this)), IBTrProdRO(new TIBTransaction(this)),
      IBTrProdRW(new TIBTransaction(this)), FDMPrincipal(owner), Variables(new TStringList(this)) {
    IBDBProd->setObjectName(QStringLiteral("IBDBProd"));
    IBTrProdRO->setObjectName(QStringLiteral("IBTrProdRO"));
    IBTrProdRW->setObjectName(QStringLiteral("IBTrProdRW"));
    IBDBProd->LoginPrompt = false;
    IBDBProd->Params()->Add(QStringLiteral("lc_ctype=WIN1252"));
    IBDBProd->SetIdleTimer(0);
    IBTrProdRO->SetDefaultDatabase(IBDBProd);
    SetParams(IBTrProdRO, {QStringLiteral("read"), QStringLiteral("read_committed"),
                           QStringLiteral("rec_version"), QStringLiteral("nowait")});
    IBTrProdRW->SetDefaultDatabase(IBDBProd);
    SetParams(IBTrProdRW, {QStringLiteral("write"), QStringLiteral("read_committed"),
                           QStringLiteral("rec_version"), QStringLiteral("nowait")});
    IBDBProd->SetDefaultTransaction(IBTrProdRO);
    Variables->SetSorted(true);
    Variables->SetCaseSensitive(false);
}

TDM::~TDM() = default;

void TDM::DataModuleCreate() {}

void TDM::DataModuleDestroy() {}

void TDM::EjecutarComando(QObject*, const QString&) {}

void TDM::SetSimulacion(int Valor) {
    SimulacionConexion = Valor;
}

void TDM::SetExcelPath(const QString& Ruta) {
    ExcelPath = Ruta;
}

void TDM::SetConectado(bool) {}

bool TDM::GetConectado() {
    return IBDBProd->Connected();
}

void TDM::MostrarMensaje(QObject*, const QString&, const QString&) {}
