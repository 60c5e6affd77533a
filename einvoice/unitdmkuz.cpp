/*
 * Keeps the provider's access data and token in memory and renders documents as XML through a
 * stored procedure. Reading a row first clears the fields, then fills them, so a missing row
 * leaves the cleared values. Acceso() copies the current fields for the provider calls, which
 * therefore need the access data loaded and LeerORefrescarToken called beforehand. The token's age
 * is counted from TokenTime, which SetAccessToken sets and DatosAccesoGuardados puts back when the
 * credentials did not change.
 */
#include "einvoice/unitdmkuz.h"

#include "base/clock.h"
#include "base/exception.h"
#include "base/streams.h"
#include "base/trace.h"
#include "base/variants.h"
#include "data/vexdb.h"
#include "einvoice/kuzexchange/providerexchange.h"
#include "fbaccess/IBQuery.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"

namespace {

const QString kCRLF = QStringLiteral("\r\n");
// 7,200,000 ms; TokenVigente compares the token's age with it.
constexpr qint64 kVidaTokenMs = 2 * 60 * 60 * 1000;

// The text of a column, or of a column trimmed of its blanks.
QString Texto(TIBQuery* query, const char* columna) {
    return query->FieldByName(QString::fromLatin1(columna))->AsString();
}
QString Recortado(TIBQuery* query, const char* columna) {
    return Texto(query, columna).trimmed();
}

// Gives the query back to its pool however the work ends.
class QueryPrestada {
public:
    QueryPrestada(TVexDB* db, TIBTransaction* transaccion)
        : db_(db), query_(db->GetRWQueryTr(transaccion)) {}
    // An exception leaving a destructor would end the program, the more so while another one
    // unwinds the stack, so a failure to close or give back is only traced.
    ~QueryPrestada() {
        try {
            query_->Close();
            db_->FreeRWQueryTr(query_);
        } catch (const std::exception& e) {
            Trace(tlError, QString::fromUtf8(e.what()));
        }
    }
    // A copy would give the same query back to the pool twice.
    QueryPrestada(const QueryPrestada&) = delete;
    QueryPrestada& operator=(const QueryPrestada&) = delete;
    TIBQuery* operator->() const { return query_; }
    TIBQuery* get() const { return query_; }

private:
    TVexDB* db_;
    TIBQuery* query_;
};

} // namespace

TDMKuz::TDMKuz(QObject* owner) : TDM(owner) {}

void TDMKuz::MostrarMensaje(QObject*, const QString& Titulo, const QString& Texto) {
    auto* ventana = dynamic_cast<IMostrarMensajes*>(Application()->MainForm());
    // Nothing is shown when the main form does not take messages, or when the text's first colon
    // is its third character: "12:30" is dropped, "1:30" is shown.
    if (!ventana || Texto.indexOf(QLatin1Char(':')) == 2)
        return;
    ventana->MostrarMensajes(QStringLiteral("*** ") + Titulo + QStringLiteral(" ***") + kCRLF +
                             Texto);
}

void TDMKuz::SetCodDatosAcceso(const QString& Codigo) {
    if (Codigo == CodDatosAcceso)
        return;
    // Stored before the read, because LeerFilaDatosAcceso looks the row up by this field.
    CodDatosAcceso = Codigo;
    LeerDatosAcceso();
}

void TDMKuz::SetAccessToken(const QString& Token) {
    // Setting the same token again leaves TokenTime alone, so its age keeps counting from the
    // first time.
    if (Token == AccessToken)
        return;
    AccessToken = Token;
    TokenTime = Token.isEmpty() ? 0 : DateTimeFromQDateTime(CurrentDateTime());
}

void TDMKuz::BorrarDatosAcceso() {
    EsPrueba = false;
    for (QString* texto : {&EmisionClavePrincipal, &EmisionClaveSecundaria,
                           &RecepcionClavePrincipal, &RecepcionClaveSecundaria, &CtoUsuario,
                           &CtoNombre, &CtoClave, &CtoTenantId, &UrlBase, &CorreoEPruebas})
        texto->clear();
    Simulacion = 1;
    AccessToken.clear();
    TokenTime = 0;
}

void TDMKuz::LeerDatosAcceso(TIBTransaction* Transaccion) {
    BorrarDatosAcceso();
    if (Transaccion) {
        const QueryPrestada query(VexDB, Transaccion);
        LeerFilaDatosAcceso(query.get());
    } else {
        // This query is the connection's shared one, not a borrowed one, so it is closed by hand
        // on both the normal and the failing path.
        TVexQuery* query = VexDB->DefaultROQuery();
        try {
            LeerFilaDatosAcceso(query);
        } catch (...) {
            query->Close();
            throw;
        }
        query->Close();
    }
    // One slash is removed at most: "host/api/" becomes "host/api". An address without one stays
    // as it is.
    if (UrlBase.endsWith(QLatin1Char('/')))
        UrlBase.chop(1);
}

void TDMKuz::LeerFilaDatosAcceso(TIBQuery* query) {
    query->SQL()->SetText(QStringLiteral("select * from KUZ_DATOS_ACCESO where CODIGO = :CODIGO "));
    query->ParamByName(QStringLiteral("CODIGO"))->SetAsString(CodDatosAcceso);
    query->Open();
    // Without a row the values set by BorrarDatosAcceso stand: no test service, empty texts and
    // Simulacion 1.
    if (query->Eof())
        return;
    EsPrueba = Texto(query, "ES_PRUEBA") == QStringLiteral("S");
    EmisionClavePrincipal = Recortado(query, "EMISION_CLAVE_PRINCIPAL");
    EmisionClaveSecundaria = Recortado(query, "EMISION_CLAVE_SECUNDARIA");
    RecepcionClavePrincipal = Recortado(query, "RECEPCION_CLAVE_PRINCIPAL");
    RecepcionClaveSecundaria = Recortado(query, "RECEPCION_CLAVE_SECUNDARIA");
    CtoUsuario = Texto(query, "CTO_USUARIO");
    CtoNombre = Texto(query, "CTO_NOMBRE");
    CtoClave = Texto(query, "CTO_CLAVE");
    CtoTenantId = Recortado(query, "CTO_TENANT_ID");
    UrlBase = Texto(query, "URL_BASE");
    CorreoEPruebas = Texto(query, "CORREO_E_PRUEBAS");
    TField* simulacion = query->FieldByName(QStringLiteral("SIMULACION"));
    // A null column keeps the default of 1 instead of being read as a number.
    if (!simulacion->IsNull())
        Simulacion = qint16(simulacion->AsInteger());
}

void TDMKuz::DatosAccesoGuardados(const QString& Codigo, TIBTransaction* Transaccion) {
    if (Codigo != CodDatosAcceso)
        return;
    // Copied before the read, since LeerDatosAcceso clears the token and its time along with the
    // access data.
    const ProviderAccess antes = Acceso();
    const bool pruebaAntes = EsPrueba;
    const TDateTime horaToken = TokenTime;
    LeerDatosAcceso(Transaccion);
    const ProviderAccess ahora = Acceso();
    // A token stands for the credentials of its login: with others it is dropped.
    if (pruebaAntes == EsPrueba && antes.UrlBase == ahora.UrlBase && antes.Who == ahora.Who &&
        antes.User == ahora.User && antes.Password == ahora.Password &&
        antes.Tenant == ahora.Tenant) {
        // Assigned directly, not through SetAccessToken, which would stamp the current time and
        // give an old token another two hours.
        AccessToken = antes.Token;
        TokenTime = horaToken;
        return;
    }
    RenewalToken.clear();
}

bool TDMKuz::TokenVigente() const {
    if (TokenTime == 0)
        return false;
    const qint64 edad = QDateTimeFromDateTime(TokenTime).msecsTo(CurrentDateTime());
    // An age of 7,199,999 ms is still valid and 7,200,000 is not; a negative age means the clock
    // went back, and counts as expired.
    return edad >= 0 && edad < kVidaTokenMs;
}

void TDMKuz::LeerORefrescarToken(const QString& NroDoc, bool Forzar) {
    Trace(tlTrace, QStringLiteral("LeerORefrescarToken..."));
    if (!Forzar && TokenVigente())
        return;
    LogIn(NroDoc);
}

ProviderAccess TDMKuz::Acceso() const {
    // The values are matched to ProviderAccess by position, so this order must follow the order of
    // its fields.
    return {UrlBase,     EmisionClavePrincipal, CtoUsuario,  CtoClave,
            CtoTenantId, AccessToken,           RenewalToken};
}

void TDMKuz::LogIn(const QString& NroDoc) {
    if (!VexDB)
        throw Exception(
            QStringLiteral("TDMKuz.LeerORefrescarToken: inicio de sesión no disponible."));
    // Raises on a failed login, before either token below is touched.
    const LoginAnswer answer = ProviderExchange(VexDB, Acceso()).LogIn(NroDoc);
    SetAccessToken(answer.AccessToken);
    RenewalToken = answer.RenewalToken;
}

void TDMKuz::GenerarXML(TIBTransaction* Transaccion, const QString& NroDoc, TStream* Destino) {
    if (!Destino)
        return;
    const TBusyCursor ocupado;
    const QueryPrestada query(VexDB, Transaccion);
    query->SQL()->SetText(QStringLiteral(
        "select * from KUZ_XML_GEN_FICHERO_DOC(:P_NRO_DOC, :P_VERSION, :P_CORREO_E_DEST)"));
    query->ParamByName(QStringLiteral("P_NRO_DOC"))->SetAsString(NroDoc);
    query->ParamByName(QStringLiteral("P_VERSION"))->SetAsString(QStringLiteral("2.0.0"));
    TParam* correo = query->ParamByName(QStringLiteral("P_CORREO_E_DEST"));
    // An empty test address is passed as null, not as an empty string.
    if (CorreoEPruebas.isEmpty())
        correo->Clear();
    else
        correo->SetAsString(CorreoEPruebas);
    query->Open();
    TField* texto = query->FieldByName(QStringLiteral("S_TEXTO"));
    // The first two rows are joined directly; from the second on each ends in CR LF.
    for (; !query->Eof(); query->Next()) {
        // Rows "A", "B", "C" written into an empty stream give "AB", CR LF, "C", CR LF. The test
        // looks at the stream's size, so a stream that already holds bytes gets the line end from
        // the first row on.
        QString fila = texto->AsString();
        if (Destino->Size() > 0)
            fila += kCRLF;
        Destino->WriteBytes(fila.toUtf8());
    }
}
