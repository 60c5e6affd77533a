/*
 * Exercises the stored procedures that import host documents, confirm and number them, and the
 * database's reaction to the result of a sending. The tests call them through the module's
 * read-write transaction and read the outcome back from the tables as text. Import comes first,
 * since confirming and sending work on the rows it creates in KUZ_FACTURA_CAB. The last test
 * covers the module's XML generation for a number that has no document.
 */
#include "base/streams.h"
#include "base/variants.h"
#include "data/vexdbutils/proccalls.h"
#include "fbaccess/IBDatabase.h"
#include "tests/einvoice/fixture.h"
#include "tests/support/errors.h"

namespace {

// The database logic the documents window relies on, on the demo data, called as the
// window calls it: through the company module's read-write transaction.
class KuzStandIns : public KuzModuleTest {
protected:
    void SetUp() override {
        CrearPrincipal();
        ASSERT_NE(Modulo(), nullptr);
    }
    // Returns the procedure's output values as a list. A procedure with one parameter can be given
    // the bare value, as Confirmar does.
    QVariantList Ejecutar(const QString& procedimiento, const QVariant& valores) {
        return ExecuteProcedure(Modulo()->IBTrProdRW, procedimiento, valores, true).toList();
    }
    // The result is a pair: documents taken, then documents refused.
    QVariantList Importar(const QString& esPrueba = QStringLiteral("S")) {
        return Ejecutar(QStringLiteral("KUZ_ACT_DOCUMENTOS"),
                        QVariantList{Null(), Null(), esPrueba});
    }
    void Confirmar(const QString& nroDoc) { Ejecutar(QStringLiteral("KUZ_FACTURA_CONF"), nroDoc); }
    // Values come back as text, so amounts compare with their decimals (\"359240.00\") and a null
    // reads \"<null>\".
    QString Cab(const QString& columna, const QString& nroDoc) const {
        return db_.Scalar(QStringLiteral("select %1 from KUZ_FACTURA_CAB where NRO_DOC = '%2'")
                              .arg(columna, nroDoc));
    }
};

TEST_F(KuzStandIns, ImportTakesEachHostDocumentOnceAndReportsTheRefusedOnce) {
    EXPECT_EQ(Importar(), (QVariantList{7, 1}));
    // Nothing is left to take, and the refused document isn't counted a second time.
    EXPECT_EQ(Importar(), (QVariantList{0, 0}));
    EXPECT_EQ(db_.Scalar(QStringLiteral("select count(*) from KUZ_FACTURA_CAB where ES_PRUEBA = "
                                        "'S' and SIMULACION = 1")),
              "7");
    // Lines with their taxes, the kinds, the customer's name as written.
    EXPECT_EQ(db_.Scalar(QStringLiteral("select count(*) from KUZ_FACTURA_LIN")), "9");
    EXPECT_EQ(Cab(QStringLiteral("IMPORTE_GENERAL"), QStringLiteral("1")), "359240.00");
    EXPECT_EQ(Cab(QStringLiteral("CL_RAZON_SOCIAL"), QStringLiteral("1")),
              "Panadería Núñez S.A.S.");
    // The inner order by fixes the sequence of the list: documents 5, 6 and 7 are the kinds 91, 92
    // and 05.
    EXPECT_EQ(db_.Scalar(
                  QStringLiteral("select cast(list(TIPO_FACTURA, ',') as varchar(60)) from (select "
                                 "TIPO_FACTURA from KUZ_FACTURA_CAB order by NRO_DOC)")),
              "01,01,01,01,91,92,05");
    // The production documents are a world of their own.
    EXPECT_EQ(Importar(QStringLiteral("N")), (QVariantList{7, 1}));
}

TEST_F(KuzStandIns, ImportTakesOnlyTheConnectionsSimulationLevel) {
    db_.Isql(QStringLiteral("UPDATE CAB_FACTURA_VENTA SET SIMULACION = 3 WHERE NRO_FACTURA = "
                            "'FV1001';\nCOMMIT;"));
    // One of the seven moved to level 3, so six are taken. The moved one is passed over without
    // counting as refused, and the import at level 3 below still finds it.
    EXPECT_EQ(Importar(), (QVariantList{6, 1}));
    Modulo()->SetSimulacion(3);
    EXPECT_EQ(Importar(), (QVariantList{1, 0}));
    EXPECT_EQ(db_.Scalar(QStringLiteral("select SIMULACION from KUZ_FACTURA_CAB where "
                                        "NRO_FACTURA_VEXOR = 'FV1001'")),
              "3");
}

TEST_F(KuzStandIns, ConfirmationTogglesAndNumbersOnlyTheFirstTime) {
    Importar();
    // The order decides the numbers: 1, 2 and 7 draw consecutive SETP numbers, while 5 and 6,
    // confirmed in between, use none of them. Document 1 also has its number before 5, which
    // refers to it, is confirmed.
    for (const char* nroDoc : {"1", "2", "5", "6", "7"})
        Confirmar(QLatin1String(nroDoc));
    const struct {
        const char* nroDoc;
        const char* numero;
    } numeros[] = {{"1", "SETP990000000"},
                   {"2", "SETP990000001"},
                   {"5", "NC1"},
                   {"6", "ND1"},
                   {"7", "SETP990000002"}};
    for (const auto& n : numeros) {
        EXPECT_EQ(Cab(QStringLiteral("NRO_DOC_DIAN"), QLatin1String(n.nroDoc)), n.numero);
        EXPECT_EQ(Cab(QStringLiteral("CONFIRMADO"), QLatin1String(n.nroDoc)), "S");
    }
    EXPECT_EQ(Cab(QStringLiteral("NRO_DIAN_FACTURA_ASOCIADA"), QStringLiteral("5")),
              "SETP990000000");
    // The same call undoes a confirmation. Confirming again gives 990000001 once more, not the
    // 990000003 that a fresh draw would follow with.
    Confirmar(QStringLiteral("2"));
    EXPECT_EQ(Cab(QStringLiteral("CONFIRMADO"), QStringLiteral("2")), "N");
    Confirmar(QStringLiteral("2"));
    EXPECT_EQ(Cab(QStringLiteral("NRO_DOC_DIAN"), QStringLiteral("2")), "SETP990000001");
    EXPECT_EQ(Cab(QStringLiteral("USUARIO_MODIF"), QStringLiteral("2")), "SYSDBA");
}

TEST_F(KuzStandIns, AnAcceptedExchangeMarksItsDocumentSentWhichThenStaysConfirmed) {
    Importar();
    Confirmar(QStringLiteral("1"));
    // The row starts as not accepted and the update turns it to S; the checks below find its id,
    // LDF and URL on the document's header.
    db_.Isql(QStringLiteral(
        "INSERT INTO KUZ_RESULTADO_ENVIO (ID, NRO_DOC, RES_OK) VALUES (1, '1', 'N');\n"
        "UPDATE KUZ_RESULTADO_ENVIO SET RES_OK = 'S', LDF = 'LDF-1', UUID = 'U-1', "
        "URL_PDF = 'http://p' WHERE ID = 1;\nCOMMIT;"));
    EXPECT_EQ(Cab(QStringLiteral("ENVIADO"), QStringLiteral("1")), "S");
    EXPECT_EQ(Cab(QStringLiteral("RES_ID_ULT_ENVIO"), QStringLiteral("1")), "1");
    EXPECT_EQ(Cab(QStringLiteral("RES_LDF"), QStringLiteral("1")), "LDF-1");
    EXPECT_EQ(Cab(QStringLiteral("RES_URL_PDF"), QStringLiteral("1")), "http://p");
    EXPECT_EQ(Cab(QStringLiteral("TRG_OFF"), QStringLiteral("1")), "<null>");
    // Neither statement above names a user; the database fills it in.
    EXPECT_EQ(db_.Scalar(QStringLiteral("select USUARIO from KUZ_RESULTADO_ENVIO")), "SYSDBA");

    const QString error = ErrorOf([&] { Confirmar(QStringLiteral("1")); });
    EXPECT_TRUE(error.contains("El documento 1 ya ha sido enviado: no se puede desconfirmar."))
        << error.toStdString();
    // The refused call must leave the confirmation as it was.
    EXPECT_EQ(Cab(QStringLiteral("CONFIRMADO"), QStringLiteral("1")), "S");
}

TEST_F(KuzStandIns, TheXmlOfAnUnknownDocumentRaises) {
    const QString error =
        ErrorOf([&] { Modulo()->GenerarXML(Modulo()->IBTrProdRW, QStringLiteral("99"), nullptr); });
    EXPECT_EQ(error, "<no error>"); // no stream: nothing asked
    TMemoryStream destino;
    const QString sinDocumento = ErrorOf(
        [&] { Modulo()->GenerarXML(Modulo()->IBTrProdRW, QStringLiteral("99"), &destino); });
    EXPECT_TRUE(sinDocumento.contains("El documento 99 no existe.")) << sinDocumento.toStdString();
}

} // namespace
