/*
 * Drives ExchangeRecorder against a real test database and reads the result back with SQL. Answers
 * are parsed by ReadIssueAnswer or ReadStatusAnswer, handed to the recorder as an ExchangeRow or a
 * StageChange, and committed before the checks query them through db_. The tests call
 * CrearPrincipal first, because the recorder is built on the VexDB of the module which that call
 * creates.
 */
#include "base/variants.h"
#include "data/vexdb.h"
#include "data/vexdbutils/proccalls.h"
#include "einvoice/kuzexchange/exchangerecord.h"
#include "fbaccess/IBDatabase.h"
#include "tests/einvoice/fixture.h"

namespace {

class KuzExchangeRecord : public KuzModuleTest {
protected:
    // Joins the columns into one text. In SQL a null operand makes the whole concatenation null,
    // so the columns that may be null go through coalesce and show as '-'. The last part counts
    // the rows with this ID, so a final 1 proves that writing again did not insert a second row.
    // QString::arg replaces both %1 markers with the same id.
    QString Row(qint64 id) const {
        return db_.Scalar(
            QStringLiteral("select NRO_DOC || '|' || cast(DATOS_ENVIADOS as varchar(100)) || '|' "
                           "|| RES_HTTP || '|' || RES_OK || '|' || coalesce(REQUEST_ID, '-') || "
                           "'|' || coalesce(LDF, '-') || '|' || coalesce(ERROR_SEVERIDAD, '-') "
                           "|| '|' || (select count(*) from KUZ_RESULTADO_ENVIO where ID = %1) "
                           "from KUZ_RESULTADO_ENVIO where ID = %1")
                .arg(id));
    }
    // Gives one line:number:severity:description group per error row, separated by spaces. The
    // ordering sits in the inner select so that list() receives the rows by line number.
    QString ErrorRows(qint64 id) const {
        return db_.Scalar(
            QStringLiteral("select cast(list(NRO_LINEA || ':' || NUMERO || ':' || "
                           "coalesce(SEVERIDAD, '-') || ':' || "
                           "coalesce(DESCRIPCION, '-'), ' ') as varchar(200)) from (select * from "
                           "KUZ_RESULTADO_ERRORES where ID_RESULTADO = %1 order "
                           "by NRO_LINEA)")
                .arg(id));
    }
};

// The row exists once written and is completed in place on the same 64-bit ID.
TEST_F(KuzExchangeRecord, RowIsCompletedInPlaceWithItsErrorRows) {
    // Puts the generator beyond the 32-bit range before the first ID is drawn: the next one,
    // 5000000001, would come out changed if it were narrowed to 32 bits anywhere on the way.
    db_.Isql(QStringLiteral("set generator GEN_KUZ_RESULTADO_ENVIO to 5000000000;"));
    CrearPrincipal();
    ExchangeRecorder recorder(Modulo()->VexDB);
    ExchangeRow row;
    row.Id = recorder.NewId();
    EXPECT_EQ(row.Id, 5000000001);
    row.NroDoc = QStringLiteral("F1");
    row.DatosEnviados = QStringLiteral("Url: x");
    // An empty status text becomes -1, which the first check below expects in the RES_HTTP place.
    row.ResHttp = ResHttpOf(QString());
    recorder.Write(row);
    recorder.CommitRetaining();
    EXPECT_EQ(Row(row.Id), QStringLiteral("F1|Url: x|-1|N|-|-|-|1"));

    // The requestId has 40 characters and is expected back cut to 36. The code E12 is not a number
    // and is stored as -1, while 7 is kept; the empty description of the second event reads back
    // as '-'.
    const IssueAnswer answer = ReadIssueAnswer(QStringLiteral(
        R"({"isSuccess": false, "requestId": "0123456789012345678901234567890123456789",
            "LDF": "L1", "maximumSeverityCode": "Error", "eventItems": [
            {"errorCode": "E12", "severityCode": "Error", "shortDescription": "mal"},
            {"errorCode": 7, "severityCode": "Warning", "shortDescription": ""}]})"));
    row.ResHttp = ResHttpOf(QStringLiteral("200"));
    row.Texts = *answer.Texts;
    recorder.Write(row);
    // The severity is set only after the second write, so a third one is needed to store it; all
    // three use the same ID.
    row.ErrorSeveridad = answer.Errors->Code;
    recorder.Write(row);
    recorder.WriteErrorRows(row.Id, answer.Errors->Rows);
    recorder.Commit();
    EXPECT_EQ(Row(row.Id),
              QStringLiteral("F1|Url: x|200|N|012345678901234567890123456789012345|L1|Error|1"));
    EXPECT_EQ(ErrorRows(row.Id), QStringLiteral("1:-1:Error:mal 2:7:Warning:-"));
}

// The row before the call is committed apart, whether the read-write transaction is idle or
// holds a claim, and leaves it as it was; the statements prepared before a commit write again
// after it.
TEST_F(KuzExchangeRecord, RowBeforeTheCallIsCommittedApart) {
    CrearPrincipal();
    ExchangeRecorder recorder(Modulo()->VexDB);
    TIBTransaction* rw = Modulo()->VexDB->RWTransaction();
    // Shows a missing status as the word null, so that a row still waiting for its answer can be
    // told from one holding a number.
    const auto stored = [this](qint64 id) {
        return db_.Scalar(QStringLiteral("select NRO_DOC || '|' || coalesce(RES_HTTP, 'null') "
                                         "from KUZ_RESULTADO_ENVIO where ID = %1")
                              .arg(id));
    };
    qint64 last = 0;
    // The middle round opens the read-write transaction beforehand, the other two leave it idle.
    // The third round also shows that the same recorder still works after commits made in both
    // situations.
    for (const bool claimed : {false, true, false}) {
        if (claimed)
            rw->StartTransaction();
        ExchangeRow row;
        row.NroDoc = QStringLiteral("C%1").arg(last);
        row.DatosEnviados = QStringLiteral("Url: c");
        // No value at all is stored as null, unlike the -1 that ResHttpOf gives for an empty text.
        row.ResHttp.reset();
        recorder.WriteNewCommitted(row);
        // WriteNewCommitted fills in row.Id itself, so no NewId call goes before it.
        EXPECT_GT(row.Id, last);
        // A transaction that was open must still be open, and one that was idle must not have been
        // left started.
        EXPECT_EQ(rw->InTransaction(), claimed);
        EXPECT_EQ(stored(row.Id), row.NroDoc + QStringLiteral("|null"));
        row.ResHttp = 200;
        recorder.Write(row);
        recorder.Commit();
        EXPECT_EQ(stored(row.Id), row.NroDoc + QStringLiteral("|200"));
        last = row.Id;
    }
}

TEST_F(KuzExchangeRecord, FailedLoginWritesItsEightColumns) {
    CrearPrincipal();
    ExchangeRecorder recorder(Modulo()->VexDB);
    ExchangeRow row;
    row.Id = recorder.NewId();
    row.NroDoc = QStringLiteral("F2");
    row.DatosEnviados = QStringLiteral("Url: y");
    row.ResHttp = ResHttpOf(QStringLiteral("401"));
    row.Comentario = QStringLiteral("HTTP 401");
    // Filled in on purpose: WriteLogin must leave it out, so the LDF place reads back as '-'.
    row.Texts.Ldf = QStringLiteral("not a login column");
    recorder.WriteLogin(row);
    recorder.Commit();
    EXPECT_EQ(Row(row.Id), QStringLiteral("F2|Url: y|401|N|-|-|-|1"));
    // COMENTARIO is not among the columns that Row joins, so it is read on its own.
    EXPECT_EQ(db_.Scalar(QStringLiteral("select cast(COMENTARIO as varchar(20)) from "
                                        "KUZ_RESULTADO_ENVIO where ID = %1")
                             .arg(row.Id)),
              QStringLiteral("HTTP 401"));
}

// A status answer moves the header by the table, except that a stage we do not know leaves
// an accepted or rejected document as it is.
TEST_F(KuzExchangeRecord, StatusMovesTheHeaderButAnUnknownStageKeepsAFinalState) {
    CrearPrincipal();
    ExecuteProcedure(Modulo()->IBTrProdRW, QStringLiteral("KUZ_ACT_DOCUMENTOS"),
                     QVariantList{Null(), Null(), QStringLiteral("S")}, true);
    ExchangeRecorder recorder(Modulo()->VexDB);
    // The steps build on one another, so their order matters. OTRO after ACKNOWLEDGED empties
    // ESTADO, giving -|N, but after ACCEPTED it leaves ACEPTADO|S. A known stage still moves a
    // final state: REJECTED turns ACEPTADO|S into RECHAZADO|N.
    const struct {
        const char* stage; // null: a null name
        const char* header;
    } steps[] = {
        {"ACKNOWLEDGED", "RECONOCIDO|N"}, {"OTRO", "-|N"},
        {"ACCEPTED", "ACEPTADO|S"},       {"OTRO", "ACEPTADO|S"},
        {nullptr, "ACEPTADO|S"},          {"REJECTED", "RECHAZADO|N"},
        {"OTRO", "RECHAZADO|N"},          {"ACCEPTED", "ACEPTADO|S"},
    };
    for (const auto& step : steps) {
        // A name gets its JSON quotes here, while a null pointer becomes the bare JSON null and
        // not the text "null".
        const QString name = step.stage ? QStringLiteral("\"%1\"").arg(QLatin1String(step.stage))
                                        : QStringLiteral("null");
        const std::vector<StageChange> changes = ReadStatusAnswer(
            QStringLiteral(R"([{"name": "ACCEPTANCE", "currentStage": {"name": %1}}])").arg(name));
        // Stops the test on any other size, since changes[0] is read next.
        ASSERT_EQ(changes.size(), 1u);
        recorder.MoveHeader(QStringLiteral("1"), changes[0]);
        recorder.Commit();
        EXPECT_EQ(db_.Scalar(QStringLiteral("select coalesce(ESTADO, '-') || '|' || ACEPTADO from "
                                            "KUZ_FACTURA_CAB where NRO_DOC = '1'")),
                  QLatin1String(step.header))
            << name.toStdString();
    }
}

} // namespace
