/*
 * Runs a fake provider, a demo database and the company module together, so that tests can issue
 * documents over real HTTP and then check both ends. SetUp has to come first: it starts the fake,
 * points the access row at it, builds the module, and imports and confirms documents through the
 * module's transaction. Tests then log in, send, and compare what the fake received with the
 * exchange rows, which the helpers flatten into single strings for plain equality checks.
 */
#pragma once

#include "base/streams.h"
#include "base/variants.h"
#include "data/vexdbutils/proccalls.h"
#include "einvoice/kuzexchange/kuzexchange.h"
#include "einvoice/kuzexchange/secrets.h"
#include "einvoice/providercalls.h"
#include "tests/einvoice/fixture.h"
#include "tools/fakeprovider/fakeprovider.h"

// Our header lines of a request the fake received: what the HTTP library adds is left out.
inline QStringList OurHeaderLines(const HttpRequest& request) {
    // Names are compared exactly, upper and lower case included: "Host" is dropped, but "host"
    // would stay in the result.
    static const QList<QByteArray> library{"Host", "User-Agent", "Accept", "Content-Length"};
    QStringList lines;
    for (const auto& [name, value] : request.Headers) {
        if (!library.contains(name))
            lines << QString::fromUtf8(name + ": " + value);
    }
    return lines;
}

// The demo database with its documents imported and the first one confirmed, the access row
// pointing at a fake provider, and the company module over it. Rows are read back from a
// second attachment.
class KuzProviderExchange : public KuzModuleTest {
protected:
    void SetUp() override {
        provider_.Start();
        // Written before Modulo() builds the module, so the fake's address is in the row whenever
        // the module reads its access data.
        Acceso(QStringLiteral("URL_BASE"), provider_.BaseUrl() + QLatin1Char('/'));
        CrearPrincipal();
        dm_ = Modulo();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null dm_.
        ASSERT_NE(dm_, nullptr);
        ExecuteProcedure(dm_->IBTrProdRW, QStringLiteral("KUZ_ACT_DOCUMENTOS"),
                         QVariantList{Null(), Null(), QStringLiteral("S")}, true);
        // Has to follow the import, which creates the document 1 that is confirmed here.
        ExecuteProcedure(dm_->IBTrProdRW, QStringLiteral("KUZ_FACTURA_CONF"), QStringLiteral("1"),
                         true);
    }

    // Quotes in the value are doubled for the SQL literal: pa'ss is written as pa''ss. The column
    // name goes in as it is. A module already built needs LeerDatosAcceso() to see the change.
    void Acceso(const QString& columna, const QString& valor) {
        db_.Isql(
            QStringLiteral("update KUZ_DATOS_ACCESO set %1 = '%2' where CODIGO = 'DEMO';\n"
                           "commit;")
                .arg(columna, QString(valor).replace(QLatin1Char('\''), QStringLiteral("''"))));
    }
    QByteArray Xml(const QString& nroDoc) {
        TMemoryStream xml;
        dm_->GenerarXML(dm_->IBTrProdRW, nroDoc, &xml);
        return xml.Bytes();
    }
    // Calls IssueDocument directly, without the resend question that SendDocument can put, so a
    // test can repeat it after a fault. The XML is document 1's whatever type is passed.
    ExchangeResult Issue(const QString& type = QStringLiteral("FA")) {
        return IssueDocument(*dm_, QStringLiteral("1"), type, QStringLiteral("clave-1"),
                             Xml(QStringLiteral("1")));
    }
    // The ASSERT returns from this method only; the calling test goes on after a failed login.
    void LogIn() {
        dm_->LeerORefrescarToken(QStringLiteral("1"), false);
        ASSERT_FALSE(dm_->AccessToken.isEmpty());
    }

    // A column's text, CR LF written as "~".
    QString Column(qint64 id, const QString& column) const {
        // The argument may be an SQL expression, as Row passes, but must hold no "%1": the second
        // arg() would put the id there.
        return db_.Scalar(QStringLiteral("select replace(replace(cast(%1 as varchar(8000)), "
                                         "ascii_char(13), ''), ascii_char(10), '~') from "
                                         "KUZ_RESULTADO_ENVIO where ID = %2")
                              .arg(column)
                              .arg(id));
    }
    // NRO_DOC, RES_HTTP and RES_OK have no coalesce, so a null in one of them, such as RES_HTTP
    // before an answer, makes the whole text null.
    QString Row(qint64 id) const {
        return Column(
            id, QStringLiteral("NRO_DOC || '|' || RES_HTTP || '|' || RES_OK || '|' || "
                               "coalesce(REQUEST_ID, '-') || '|' || coalesce(UUID, '-') || '|' "
                               "|| coalesce(LDF, '-') || '|' || coalesce(URL, '-') || '|' || "
                               "coalesce(URL_PDF, '-') || '|' || coalesce(URL_XML, '-') || '|' "
                               "|| coalesce(NOMBRE_FICH_PDF, '-') || '|' || "
                               "coalesce(NOMBRE_FICH_XML, '-') || '|' || "
                               "coalesce(ERROR_SEVERIDAD, '-') || '|' || "
                               "coalesce(COMENTARIO, '-')"));
    }
    // Entries read like "1:20:Error:text / 2:21:-:<null>". The inner select sets their order; an
    // entry whose NRO_LINEA or NUMERO is null is left out by list().
    QString ErrorRows(qint64 id) const {
        return db_.Scalar(
            QStringLiteral("select cast(list(NRO_LINEA || ':' || NUMERO || ':' || "
                           "coalesce(SEVERIDAD, '-') || ':' || coalesce(DESCRIPCION, '<null>'), "
                           "' / ') as varchar(2000)) from (select * from KUZ_RESULTADO_ERRORES "
                           "where ID_RESULTADO = %1 order by NRO_LINEA)")
                .arg(id));
    }
    int Rows() const {
        return db_.Scalar(QStringLiteral("select count(*) from KUZ_RESULTADO_ENVIO")).toInt();
    }
    // The highest ID counts as the newest exchange, status asks included; keep the value before
    // another call adds a row.
    qint64 LastId() const {
        return db_.Scalar(QStringLiteral("select max(ID) from KUZ_RESULTADO_ENVIO")).toLongLong();
    }
    QString Cab(const QString& columns) const {
        return db_.Scalar(
            QStringLiteral("select %1 from KUZ_FACTURA_CAB where NRO_DOC = '1'").arg(columns));
    }
    // The module's access data as traced and stored.
    ProviderAccess Shown() const { return ShownAccess(dm_->Acceso()); }
    // Folds line ends as Column does, so "a\r\nb" gives "a~b" on both sides of a comparison.
    static QString Flat(QString text) {
        return text.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char('~'));
    }

    FakeProvider provider_;
    TDMKuz* dm_ = nullptr;
};
