/*
 * Tests the e-invoicing company module from four sides: when it renews its access token, which
 * messages reach the main window, how it loads access data from the database, and what XML it
 * writes for a document. The token and message tests build modules directly, the first under a
 * fixed clock and the second with a stand-alone main window. The database tests go through the
 * shared fixture, where CrearPrincipal has to run before Modulo gives a module to work with. XML
 * is generated into a memory stream and compared as bytes, or parsed again to prove it is well
 * formed.
 */
#include "base/clock.h"
#include "base/streams.h"
#include "base/variants.h"
#include "data/vexdb.h"
#include "data/vexdbutils/proccalls.h"
#include "fbaccess/IBDatabase.h"
#include "platform/forms/TApplication.h"
#include "shell/unitformbase.h"
#include "tests/einvoice/fixture.h"
#include "tests/support/errors.h"
#include "tests/support/tracecapture.h"

#include <QGuiApplication>
#include <QXmlStreamReader>

namespace {

// The token cases are offsets from this one instant, and it is in UTC so that the machine's time
// zone plays no part.
const QDateTime kAhora(QDate(2026, 12, 13), QTime(10, 0), Qt::UTC);

// A company module whose login only counts and hands out a new token.
class TDMKuzContador : public TDMKuz {
public:
    int Logins = 0;

protected:
    // Storing the token through SetAccessToken also stamps TokenTime, as a real login would need.
    // The first login gives "token1", so a test can tell a renewed token from the one it set
    // itself.
    void LogIn(const QString&) override {
        ++Logins;
        SetAccessToken(QStringLiteral("token") + QString::number(Logins));
    }
};

// Replaces the program's clock while the object lives. The installed lambda holds this object's
// address, so copying is forbidden and the destructor takes the lambda out before now_ disappears.
class FixedClock {
public:
    explicit FixedClock(const QDateTime& now) : now_(now) {
        SetClock([this] { return now_; });
    }
    ~FixedClock() { SetClock({}); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
    // The lambda reads now_ at each call, so the new time takes effect without installing the
    // clock again.
    void Set(const QDateTime& now) { now_ = now; }

private:
    QDateTime now_;
};

// The limit itself counts as expired: at 119 minutes (7140 s) the token is kept, at 120 minutes
// (7200 s) it is renewed. Forcing renews a token just 60 s old, and a token dated 60 s in the
// future is not trusted either.
TEST(KuzToken, KeptForLessThanTwoHoursAndRenewedOtherwise) {
    const struct {
        qint64 segundos; // from the token's time to now
        bool forzar;
        int logins;
    } cases[] = {
        {0, false, 0},        {119 * 60, false, 0}, {120 * 60, false, 1},
        {121 * 60, false, 1}, {60, true, 1},        {-60, false, 1}, // clock set back
    };
    for (const auto& c : cases) {
        FixedClock reloj(kAhora);
        // A new module for each case starts the count at 0, so one login always yields "token1".
        TDMKuzContador dm;
        dm.SetAccessToken(QStringLiteral("inicial"));
        ASSERT_EQ(dm.TokenTime, DateTimeFromQDateTime(kAhora));
        // The clock moves after the token has been stamped, which makes the token's age exactly
        // c.segundos.
        reloj.Set(kAhora.addSecs(c.segundos));
        dm.LeerORefrescarToken(QStringLiteral("7"), c.forzar);
        EXPECT_EQ(dm.Logins, c.logins) << c.segundos << " s, forzar " << c.forzar;
        EXPECT_EQ(dm.AccessToken, c.logins ? "token1" : "inicial") << c.segundos;
    }
}

TEST(KuzToken, WithoutTokenItLogsInAndAnEmptyTokenClearsItsTime) {
    FixedClock reloj(kAhora);
    TDMKuzContador dm;
    TraceCapture trace(tlTrace);
    dm.LeerORefrescarToken(QString(), false);
    EXPECT_EQ(dm.Logins, 1);
    EXPECT_TRUE(trace.Text().contains("LeerORefrescarToken..."));
    dm.SetAccessToken(QString());
    EXPECT_EQ(dm.TokenTime, 0);
    EXPECT_EQ(dm.AccessToken, "");

    // The base module has no login of its own and reports that as an error. Renewal is forced so
    // that the login is reached whatever the state of the token.
    TDMKuz sinLogin;
    EXPECT_EQ(ErrorOf([&] { sinLogin.LeerORefrescarToken(QStringLiteral("7"), true); }),
              "TDMKuz.LeerORefrescarToken: inicio de sesión no disponible.");
}

// The main window's messages pane, as the modules reach it.
class TFormMensajes : public TFormBase, public IMostrarMensajes {
public:
    using TFormBase::TFormBase;
    void MostrarMensajes(const QString& Texto) override { Mensajes << Texto; }
    QStringList Mensajes;
};

// With "ab:x" the colon is at index 2 and both modules stay silent. With "abc:x" it is at index 3,
// which silences the framework's module but not the e-invoicing one; at index 4 both show the
// text. An empty title still gets its starred heading from the e-invoicing module, while the
// framework drops the heading.
TEST(KuzMessages, OnlyAColonAtTheThirdCharacterSilencesThem) {
    TDMKuz kuz;
    TDM framework;
    EXPECT_EQ(Application()->MainForm(), nullptr);
    // There is no window to show this, so the call passes simply by returning without an error.
    kuz.MostrarMensaje(nullptr, QStringLiteral("T"), QStringLiteral("sin ventana"));

    TFormMensajes ventana;
    Application()->SetMainForm(&ventana);
    const struct {
        const char* titulo;
        const char* texto;
        const char* kuz;       // what the e-invoicing module shows; "" nothing
        const char* framework; // what the framework's shows
    } cases[] = {
        {"T", "ab:x", "", ""},
        {"T", "abc:x", "*** T ***\r\nabc:x", ""},
        {"T", "abcd:x", "*** T ***\r\nabcd:x", "*** T ***\r\nabcd:x"},
        {"", "hola", "***  ***\r\nhola", "hola"},
    };
    for (const auto& c : cases) {
        for (TDM* dm : {static_cast<TDM*>(&kuz), &framework}) {
            // Emptied before each call so that the comparison sees just what this module sent.
            ventana.Mensajes.clear();
            dm->MostrarMensaje(nullptr, QString::fromUtf8(c.titulo), QString::fromUtf8(c.texto));
            const char* esperado = dm == &kuz ? c.kuz : c.framework;
            // An empty expectation means that no message arrived at all, not that an empty one
            // did.
            EXPECT_EQ(ventana.Mensajes,
                      *esperado ? QStringList{QString::fromUtf8(esperado)} : QStringList())
                << c.texto << (dm == &kuz ? " kuz" : " framework");
        }
    }
    // The window is a local object, so the application must let go of it before it is destroyed at
    // the end of the test.
    Application()->SetMainForm(nullptr);
}

class KuzAccessData : public KuzModuleTest {};

TEST_F(KuzAccessData, ReadAsTheTableSaysAndSecretsStayOutOfTheTrace) {
    db_.Isql(QStringLiteral(
        "INSERT INTO KUZ_DATOS_ACCESO (CODIGO, ES_PRUEBA, EMISION_CLAVE_PRINCIPAL, "
        "EMISION_CLAVE_SECUNDARIA, RECEPCION_CLAVE_PRINCIPAL, RECEPCION_CLAVE_SECUNDARIA, "
        "CTO_USUARIO, CTO_NOMBRE, CTO_CLAVE, CTO_TENANT_ID, URL_BASE, CORREO_E_PRUEBAS, "
        "SIMULACION) VALUES ('BLANCOS', 'S', ' ep ', ' es ', ' rp ', ' rs ', ' u ', ' n ', "
        "' secreto ', ' t ', 'http://h//', ' c ', NULL);\n"
        "INSERT INTO KUZ_DATOS_ACCESO (CODIGO, ES_PRUEBA, URL_BASE, SIMULACION) "
        "VALUES ('OTRO', 's', '', 3);\nCOMMIT;"));
    CrearPrincipal();
    TDMKuz* dm = Modulo();
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->CodDatosAcceso, "DEMO");
    EXPECT_TRUE(dm->EsPrueba);
    EXPECT_EQ(dm->CtoUsuario, "demo");

    // Capturing starts before the code changes, at the most detailed level, so that whatever the
    // loading writes is examined.
    TraceCapture trace(tlAll);
    dm->SetCodDatosAcceso(QStringLiteral("BLANCOS"));
    EXPECT_TRUE(dm->EsPrueba);
    EXPECT_EQ(dm->EmisionClavePrincipal, "ep");
    EXPECT_EQ(dm->EmisionClaveSecundaria, "es");
    EXPECT_EQ(dm->RecepcionClavePrincipal, "rp");
    EXPECT_EQ(dm->RecepcionClaveSecundaria, "rs");
    EXPECT_EQ(dm->CtoUsuario, " u ");
    EXPECT_EQ(dm->CtoNombre, " n ");
    EXPECT_EQ(dm->CtoClave, " secreto ");
    EXPECT_EQ(dm->CtoTenantId, "t");
    EXPECT_EQ(dm->UrlBase, "http://h/");
    EXPECT_EQ(dm->CorreoEPruebas, " c ");
    EXPECT_EQ(dm->Simulacion, 1);
    // The short keys are searched with their blanks, since two letters alone could turn up inside
    // ordinary words of the trace.
    for (const char* secreto : {"secreto", " ep ", " es ", " rp ", " rs "})
        EXPECT_FALSE(trace.Text().contains(QLatin1String(secreto))) << secreto;

    // Loading a second row also shows that nothing lingers from the first: the password goes back
    // to empty because this row has none.
    dm->SetCodDatosAcceso(QStringLiteral("OTRO"));
    EXPECT_FALSE(dm->EsPrueba); // only "S" exactly
    EXPECT_EQ(dm->UrlBase, "");
    EXPECT_EQ(dm->Simulacion, 3);
    EXPECT_EQ(dm->CtoClave, "");
}

TEST_F(KuzAccessData, AnUnknownCodeClearsEverythingButTheRenewalToken) {
    CrearPrincipal();
    TDMKuz* dm = Modulo();
    ASSERT_NE(dm, nullptr);
    // Both tokens are filled in first, so that clearing one and keeping the other can be seen
    // afterwards.
    dm->SetAccessToken(QStringLiteral("acceso"));
    dm->RenewalToken = QStringLiteral("renovar");
    dm->SetCodDatosAcceso(QStringLiteral("NO_EXISTE"));
    EXPECT_EQ(dm->CodDatosAcceso, "NO_EXISTE");
    EXPECT_FALSE(dm->EsPrueba);
    EXPECT_EQ(dm->EmisionClavePrincipal, "");
    EXPECT_EQ(dm->CtoUsuario, "");
    EXPECT_EQ(dm->CorreoEPruebas, "");
    // Without a row the value is 1, the same as for a NULL column, and not 0.
    EXPECT_EQ(dm->Simulacion, 1);
    EXPECT_EQ(dm->AccessToken, "");
    EXPECT_EQ(dm->TokenTime, 0);
    EXPECT_EQ(dm->RenewalToken, "renovar");
}

class KuzXml : public KuzModuleTest {
protected:
    KuzXml() : KuzModuleTest({QStringLiteral("einvoice_xml_test.sql")}) {}

    // Without a transaction it uses the module's own read-write one. Callers check Modulo() for
    // null first, because it is dereferenced here.
    QByteArray Generar(const QString& nroDoc, TIBTransaction* tr = nullptr) {
        TMemoryStream destino;
        Modulo()->GenerarXML(tr ? tr : Modulo()->IBTrProdRW, nroDoc, &destino);
        return destino.Bytes();
    }
};

TEST_F(KuzXml, RowsAreJoinedAsTheDatabaseGivesThem) {
    CrearPrincipal();
    ASSERT_NE(Modulo(), nullptr);
    Modulo()->CorreoEPruebas.clear();
    EXPECT_EQ(Generar(QStringLiteral("1")), "t1t2\r\nt3 2.0.0\r\n"); // NULL address
    Modulo()->CorreoEPruebas = QStringLiteral("p@x.example");
    EXPECT_EQ(Generar(QStringLiteral("1")), "t1t2\r\nt3 2.0.0 [p@x.example]\r\n");
    // A null stream must be accepted; an exception here would fail the test.
    Modulo()->GenerarXML(Modulo()->IBTrProdRW, QStringLiteral("1"), nullptr);
}

TEST_F(KuzXml, AFailingProcedureGivesBackTheQueryAndTheCursor) {
    CrearPrincipal();
    ASSERT_NE(Modulo(), nullptr);
    TIBTransaction* tr = Modulo()->IBTrProdRW;
    // Any transaction already open is closed first, so the check after the failure speaks of the
    // one that GenerarXML started.
    if (tr->InTransaction())
        tr->Commit();
    const QString error = ErrorOf([&] { Generar(QStringLiteral("ERROR"), tr); });
    EXPECT_TRUE(error.contains("XML roto")) << error.toStdString();
    // A null override cursor means that no wait cursor was left behind by the failure.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(tr->InTransaction()); // the query's transaction was ended with it
    // The same transaction object has to be usable again after the error; the address in brackets
    // comes from the demo access data.
    EXPECT_EQ(Generar(QStringLiteral("1"), tr),
              "t1t2\r\nt3 2.0.0 [pruebas@canasytapas.example]\r\n");
}

// The demo documents imported through the company module.
class KuzDemoXml : public KuzModuleTest {
protected:
    // A fatal failure here makes GoogleTest skip the test body, which is why the tests below use
    // Modulo() without checking it.
    void SetUp() override {
        CrearPrincipal();
        ASSERT_NE(Modulo(), nullptr);
        ExecuteProcedure(Modulo()->IBTrProdRW, QStringLiteral("KUZ_ACT_DOCUMENTOS"),
                         QVariantList{Null(), Null(), QStringLiteral("S")}, true);
    }
};

TEST_F(KuzDemoXml, TheDemoInvoiceIsWellFormedUtf8WithItsNumber) {
    TDMKuz* dm = Modulo();
    TIBTransaction* tr = dm->IBTrProdRW;
    ExecuteProcedure(tr, QStringLiteral("KUZ_FACTURA_CONF"), QStringLiteral("1"), true);
    TMemoryStream destino;
    dm->GenerarXML(tr, QStringLiteral("1"), &destino);
    const QByteArray& bytes = destino.Bytes();
    ASSERT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    QXmlStreamReader xml(bytes);
    QStringList nombres;
    QString numero;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // Just the first Numero is taken as the invoice number; later elements of that name are
        // passed over.
        if (xml.name() == QLatin1String("Numero") && numero.isNull())
            numero = xml.readElementText();
        else if (xml.name() == QLatin1String("RazonSocial"))
            nombres << xml.readElementText();
    }
    // The loop also stops at a parse error, so this is what tells a complete document from a
    // broken one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(numero, "SETP990000000");
    EXPECT_TRUE(nombres.contains(QStringLiteral("Panadería Núñez S.A.S.")))
        << nombres.join('|').toStdString();
    // The parser would accept character references too; the raw bytes show that the accents are
    // written as UTF-8.
    EXPECT_TRUE(bytes.contains(QStringLiteral("Panadería Núñez").toUtf8()));
}

// Mended: a value holding a control character went into the XML as it was, so the provider
// got XML that is not well-formed, and a carriage return read back as a line feed. Such a
// value is refused before anything is sent, naming the document and the field; a carriage
// return is written as a character reference.
TEST_F(KuzDemoXml, ValuesXmlCannotCarryAreRefusedAndCarriageReturnsKept) {
    TDMKuz* dm = Modulo();
    TIBTransaction* tr = dm->IBTrProdRW;
    // The value is pasted in as an SQL expression, so callers supply their own quotes and can
    // build control characters with ascii_char.
    const auto set = [&](const char* table, const char* column, const QString& value) {
        db_.Isql(QStringLiteral("update %1 set %2 = %3 where NRO_DOC = '1';\ncommit;")
                     .arg(QLatin1String(table), QLatin1String(column), value));
    };
    // Ends the transaction of the previous run, so that the query begins a new one and sees the
    // value just committed through db_.
    const auto generate = [&] {
        if (tr->InTransaction())
            tr->Commit();
        TMemoryStream destino;
        dm->GenerarXML(tr, QStringLiteral("1"), &destino);
        return destino.Bytes();
    };
    const struct {
        const char* table;
        const char* column;
        int code;
        const char* field;
    } refused[] = {
        {"KUZ_FACTURA_CAB", "CL_RAZON_SOCIAL", 1, "RazonSocial"},
        {"KUZ_FACTURA_CAB", "CL_DIRECCION", 31, "Direccion"},
        {"KUZ_FACTURA_CAB", "COD_DIVISA", 0, "Divisa"},
        {"KUZ_FACTURA_LIN", "DESCRIPCION", 27, "Descripcion"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.column);
        // The old value is put back after each case, so the next one fails on its own field alone.
        // Scalar gives NULL as the text "<null>", which has to be restored as the keyword and not
        // as a quoted string.
        const QString before =
            db_.Scalar(QStringLiteral("select first 1 %1 from %2 where NRO_DOC = '1'")
                           .arg(QLatin1String(r.column), QLatin1String(r.table)));
        set(r.table, r.column, QStringLiteral("'a' || ascii_char(%1) || 'b'").arg(r.code));
        const QString error = ErrorOf([&] { generate(); });
        EXPECT_TRUE(error.contains(QStringLiteral("El documento 1 no se puede enviar: el campo "
                                                  "%1 tiene un carácter de control (código %2) "
                                                  "que XML no admite.")
                                       .arg(QLatin1String(r.field))
                                       .arg(r.code)))
            << error.toStdString();
        set(r.table, r.column,
            before == QLatin1String("<null>") ? QStringLiteral("null")
                                              : QLatin1Char('\'') + before + QLatin1Char('\''));
    }
    set("KUZ_FACTURA_CAB", "CL_DIRECCION",
        QStringLiteral("'Calle 1' || ascii_char(13) || ascii_char(10) || 'Piso <2>' || "
                       "ascii_char(13) || ascii_char(9)"));
    const QByteArray bytes = generate();
    // The line feed and the tab stay as they are, while the carriage return becomes a reference,
    // because XML parsers turn a literal CR LF into a single LF.
    EXPECT_TRUE(bytes.contains("<Direccion>Calle 1&#13;\nPiso &lt;2&gt;&#13;\t</Direccion>"));
    QXmlStreamReader xml(bytes);
    QStringList direcciones;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Direccion"))
            direcciones << xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Parsing gives back the stored text exactly, with both carriage returns. The list is searched
    // because the document may hold more than one Direccion.
    EXPECT_TRUE(direcciones.contains(QStringLiteral("Calle 1\r\nPiso <2>\r\t")))
        << direcciones.join('|').toStdString();
}

} // namespace
