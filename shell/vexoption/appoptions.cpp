/*
 * Implements the option sections whose values need work between the file and memory. Plain keys
 * pass through untouched, while the load and save hooks translate line breaks in certificate
 * parameters and the spelling of the trace level. Certificate descriptors are rebuilt from the
 * section's keys on request, and folder defaults are worked out on first read and then kept. After
 * the whole tree is loaded, certificate settings found in the database section are copied into the
 * CERT groups that are still blank.
 */
#include "shell/vexoption/appoptions.h"

#include "base/asciicase.h"
#include "base/vexcert.h"
#include "shell/vexoption/installations.h"

#include <QDir>
#include <QMetaEnum>
#include <QStandardPaths>

namespace {

bool IsCertParams(const QString& name) {
    return name == QLatin1String("AutCertParams") || name == QLatin1String("FirmaCertParams");
}

// Clears first because the same descriptor is refilled on each getter call, so nothing from the
// previous filling may remain.
void FillCert(TVexCert& cert, const QString& alias, bool sealed, const QString& file,
              const QString& password, const QString& params) {
    cert.Clear();
    cert.SetAliasName(alias);
    cert.SetFileName(file);
    cert.Password = password;
    cert.Sealed = sealed;
    cert.Params()->SetText(params);
}

// References into one group of TVexAppOptCert, so that MoveInto writes straight to the section's
// fields; it must not outlive that section.
struct CertGroup {
    QString& alias;
    bool& sealed;
    QString& file;
    QString& password;
    QString& params;
};

// An older certificate setting fills a group that has neither alias, file nor parameters.
void MoveInto(CertGroup group, const TVexAppOptBaseDeDatos& bd, const QString& alias,
              const QString& params) {
    // Seal and password do not count as content: a group holding only a password is still treated
    // as blank and gets both overwritten.
    if (!group.alias.isEmpty() || !group.file.isEmpty() || !group.params.isEmpty())
        return;
    group.alias = alias;
    group.params = params;
    group.file = bd.CertNombreFichero;
    group.sealed = bd.CertConSello;
    group.password = bd.CertContrasena;
}

QMetaEnum NivelDebugEnum() {
    return QMetaEnum::fromType<TVexAppOptDebug::TNivelDebug>();
}

} // namespace

TVexAppOptInstalacion::TVexAppOptInstalacion() : lista_(new TVexInstalaciones(this)) {}

QString TVexAppOptInstalacion::Instalaciones() const {
    return lista_->AsString();
}

void TVexAppOptInstalacion::SetInstalaciones(const QString& Value) {
    lista_->SetAsString(Value);
}

// Out-of-range values are not clamped to the nearest bound: 10000 stays, while 10001 and 0 both
// become 1000.
void TVexAppOptBaseDeDatos::SetMaxRegistros(int Value) {
    maxRegistros_ = Value < 1 || Value > 10000 ? 1000 : Value;
}

TVexAppOptCert::TVexAppOptCert() : autCert_(new TVexCert(this)), firmaCert_(new TVexCert(this)) {}

TVexCert* TVexAppOptCert::GetAutCert() {
    FillCert(*autCert_, AutCertAlias, AutCertConSello, AutCertNombreFichero, AutCertContrasena,
             AutCertParams);
    return autCert_;
}

TVexCert* TVexAppOptCert::GetFirmaCert() {
    FillCert(*firmaCert_, FirmaCertAlias, FirmaCertConSello, FirmaCertNombreFichero,
             FirmaCertContrasena, FirmaCertParams);
    return firmaCert_;
}

// Turns the two characters backslash and n into CR LF, so A=1\nB=2 in the file becomes two lines
// in memory.
QString TVexAppOptCert::BeforeLoadProp(const QString& Nombre, const QString& Valor) {
    if (!IsCertParams(Nombre))
        return Valor;
    QString text = Valor;
    return text.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
}

QString TVexAppOptCert::BeforeSaveProp(const QString& Nombre, const QString& Valor) {
    if (!IsCertParams(Nombre))
        return Valor;
    // Every kind of line break: Qt's own texts break lines with a lone LF.
    QString text = Valor;
    // CR LF pairs must be reduced before lone CRs; in the other order one CR LF would become two
    // line feeds and be saved as two breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.replace(QLatin1String("\n"), QLatin1String("\\n"));
}

QString TVexAppOptDebug::BeforeLoadProp(const QString& Nombre, const QString& Valor) {
    if (Nombre != QLatin1String("NivelDebug"))
        return Valor;
    // The property takes an enumerator key, not a trace name, so the name goes to a level and the
    // level to its key. A level without an enumerator gives an empty text.
    const QString key = QString::fromLatin1(NivelDebugEnum().valueToKey(TraceLevelFromName(Valor)));
    // The :: is needed: inside this class a bare tlTrace is the TNivelDebug enumerator, not the
    // global level.
    Trace(::tlTrace, QStringLiteral("TVexAppOptDebug.BeforeLoadProp(") + Nombre +
                         QStringLiteral(", ") + Valor + QStringLiteral("): ") + key);
    return key;
}

QString TVexAppOptDebug::BeforeSaveProp(const QString& Nombre, const QString& Valor) {
    if (Nombre != QLatin1String("NivelDebug"))
        return Valor;
    bool ok = false;
    const int value = NivelDebugEnum().keyToValue(Valor.toLatin1().constData(), &ok);
    // A key the enumeration does not know is saved as the name of tlNone.
    const QString name = TraceLevelName(ok ? TTraceLevel(value) : ::tlNone, QStringLiteral("EN"));
    Trace(::tlTrace, QStringLiteral("TVexAppOptDebug.BeforeSaveProp(") + Nombre +
                         QStringLiteral(", ") + Valor + QStringLiteral("): ") + name);
    return name;
}

QString TVexAppOptCarpeta::Export() {
    if (export_.isEmpty())
        export_ = QDir::homePath();
    return export_;
}

QString TVexAppOptCarpeta::AutoFirma() {
    if (autoFirma_.isEmpty()) {
        // The first name found wins. When neither is found the field stays empty, so the next call
        // searches again.
        for (const char* name : {"AutoFirmaCommandLine", "autofirma"}) {
            autoFirma_ = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!autoFirma_.isEmpty())
                break;
        }
    }
    return autoFirma_;
}

void TVexAppOpt::LoadXML(const QString& FileName) {
    // The inherited load must come first, because the move reads the keys it fills.
    TVexOption::LoadXML(FileName);
    MoverCertificado();
}

void TVexAppOpt::MoverCertificado() {
    const TVexAppOptBaseDeDatos& bd = *BaseDeDatos;
    // An old password or seal flag alone moves nothing; a name or a file is required.
    if (bd.CertNombre.isEmpty() && bd.CertNombreFichero.isEmpty())
        return;
    QString alias = bd.CertNombre;
    QString params;
    // Only the prefix ignores case. "filtro=Abc" leaves the alias empty and gives the parameters
    // "FILTER=Abc".
    if (UpperCaseAscii(bd.CertNombre.left(7)) == QLatin1String("FILTRO=")) {
        alias.clear();
        params = QStringLiteral("FILTER=") + bd.CertNombre.mid(7);
    }
    TVexAppOptCert& c = *Cert;
    MoveInto({c.AutCertAlias, c.AutCertConSello, c.AutCertNombreFichero, c.AutCertContrasena,
              c.AutCertParams},
             bd, alias, params);
    MoveInto({c.FirmaCertAlias, c.FirmaCertConSello, c.FirmaCertNombreFichero,
              c.FirmaCertContrasena, c.FirmaCertParams},
             bd, alias, params);
}
