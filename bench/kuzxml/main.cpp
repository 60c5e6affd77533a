// GenerarXML of a document of 500 lines against fetching the same procedure's rows in a
// plain loop into a byte array: the module's joining, its stream and its busy cursor should
// cost little beside the database's own work. Aim: within 1.5x.

#include "base/streams.h"
#include "bench/common/headless.h"
#include "bench/common/rounds.h"
#include "data/vexdb.h"
#include "einvoice/unitdmkuz.h"
#include "fbaccess/IBQuery.h"
#include "platform/forms/TApplication.h"
#include "tests/support/firebird_fixture.h"

#include <cstdio>

namespace {

// Goes into the script through %1 and into the printed heading, so the two agree when it changes.
constexpr int kLineas = 500;
const int kRounds = bench::Rounds(15);

// Document 1 with kLineas lines, each with its tax row.
const char kDocumento[] = R"(
INSERT INTO KUZ_FACTURA_CAB (NRO_DOC, ES_PRUEBA, NRO_DOC_DIAN, FECHA, CL_RAZON_SOCIAL,
    IMPORTE_GENERAL) VALUES ('1', 'S', 'SETP990000000', CURRENT_DATE, 'Panadería Núñez S.A.S.', 0);
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
BEGIN
    WHILE (I <= %1) DO BEGIN
        INSERT INTO KUZ_FACTURA_LIN (NRO_DOC, NRO_LINEA, COD_PRODUCTO, DESCRIPCION, CANTIDAD,
            PRECIO, SUBTOTAL) VALUES ('1', :I, 'P' || :I, 'Artículo número ' || :I, 2, 1500, 3000);
        I = I + 1;
    END
END^
SET TERM ; ^
COMMIT;
)";

// The parameter names must match the ones Plano sets by name.
const QString kSelect = QStringLiteral(
    "select * from KUZ_XML_GEN_FICHERO_DOC(:P_NRO_DOC, :P_VERSION, :P_CORREO_E_DEST)");

// The same rows fetched and appended as UTF-8, nothing else.
qint64 Plano(TVexDB& db) {
    // Comes from the same RWTransaction call whose result main hands to GenerarXML, so both paths
    // read through the same accessor.
    TIBTransaction* tr = db.RWTransaction();
    TIBQuery* query = db.GetRWQueryTr(tr);
    query->SQL()->SetText(kSelect);
    query->ParamByName(QStringLiteral("P_NRO_DOC"))->SetAsString(QStringLiteral("1"));
    query->ParamByName(QStringLiteral("P_VERSION"))->SetAsString(QStringLiteral("2.0.0"));
    // The recipient's address is left null, not set to an empty string.
    query->ParamByName(QStringLiteral("P_CORREO_E_DEST"))->Clear();
    query->Open();
    QByteArray bytes;
    // Looked up once before the loop; AsString then gives the value of whichever row Next has
    // reached.
    TField* texto = query->FieldByName(QStringLiteral("S_TEXTO"));
    for (; !query->Eof(); query->Next())
        bytes += texto->AsString().toUtf8();
    query->Close();
    // The query goes back to vexdb only after it is closed, and must not be used from here on.
    db.FreeRWQueryTr(query);
    return bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, because Qt chooses its platform plugin while that
    // object is constructed.
    bench::HeadlessEmbedded();
    TVexApplication app(argc, argv);
    bench::KeepFreedMemory();
    EmbeddedFirebird::Instance();
    const TestDatabase db({QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql")});
    db.Isql(QString::fromUtf8(kDocumento).arg(kLineas));

    // Declared after db, so it is destroyed before the database it is connected to.
    TVexDB vexdb(db.Path(), QStringLiteral("SYSDBA"), QString(), QStringLiteral("masterkey"),
                 QString(), true);
    TDMKuz modulo;
    modulo.VexDB = &vexdb;
    // Both lambdas overwrite these on every call, so the sizes printed are those of the last run.
    qint64 bytesModulo = 0, bytesPlano = 0;
    const auto times = bench::RunRounds({{"GenerarXML",
                                          [&] {
                                              // A new stream for each run, so that Size counts one
                                              // document and not the sum of several.
                                              TMemoryStream destino;
                                              modulo.GenerarXML(vexdb.RWTransaction(),
                                                                QStringLiteral("1"), &destino);
                                              bytesModulo = destino.Size();
                                          }},
                                         {"plain fetch", [&] { bytesPlano = Plano(vexdb); }}},
                                        kRounds, 2);
    // The module lets go of the pointer once the rounds are over, before the destructors run.
    modulo.VexDB = nullptr;

    std::printf("XML of a document of %d lines: %lld bytes by GenerarXML, %lld fetched plainly\n",
                kLineas, static_cast<long long>(bytesModulo), static_cast<long long>(bytesPlano));
    // The times follow the order of the list given to RunRounds: index 0 is GenerarXML, index 1
    // the plain fetch.
    const bench::Spread modulo_ = bench::SpreadOf(times[0]);
    const bench::Spread plano = bench::SpreadOf(times[1]);
    std::printf("  GenerarXML median %.2f ms, plain fetch median %.2f ms\n", modulo_.median,
                plano.median);
    bench::Report("  ratio GenerarXML / plain fetch", bench::RatioOf(times[0], times[1]),
                  bench::AtMost(1.5));
    return 0;
}
