/*
 * Reads, writes and deletes named values in a registry kept in the database, and stores debugging
 * notes. The three registry operations share RunRegistryCall, which checks lengths, prepares the
 * statement, fills the address parameters, runs the caller's lambda and commits. SetValueParam and
 * ReadValue convert between a QVariant and the typed parameters or columns. GetExcelPath builds on
 * the read and delete calls, while RegistraDepuracion runs its own statement in the same way.
 */
#include "data/vexdbutils/registry.h"

#include "base/datetime.h"
#include "base/exception.h"
#include "base/variants.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/transactionscope.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TParams.h"

#include <QFileInfo>

#include <functional>

namespace {

// The parameter names in these statements must match the names given to SetText, SetNull and
// ParamByName below.
const char* const kSetSQL =
    "execute procedure Z_REG_SET_VALOR :claveRoot, :usuario, :estacion, :clave, :nombreValor, "
    ":valInteger, :valDouble, :valTimestamp, :valString, :valBlob ";
const char* const kGetSQL =
    "select * from Z_REG_GET_VALOR (:claveRoot, :usuario, :estacion, :clave, :nombreValor) ";
const char* const kDeleteSQL =
    "execute procedure Z_REG_DEL_VALOR :claveRoot, :usuario, :estacion, :clave, :nombreValor ";
const char* const kDebugNoteSQL = "execute procedure Z_REGISTRA_DEPURACION (:objeto, :texto) ";

constexpr int kMaxKey = 254;
constexpr int kMaxValueName = 60;

void SetText(TIBQuery& query, const char* name, const QString& text) {
    query.ParamByName(QLatin1String(name))->SetAsString(text);
}

void SetNull(TIBQuery& query, const char* name) {
    query.ParamByName(QLatin1String(name))->Clear();
}

// claveRoot, usuario and estacion: an empty text asks the database for the current user or
// workstation, null keeps the value out of that branch.
void SetRoot(TIBQuery& query, int flags) {
    // Only the two low bits are looked at: flags 3 selects the combined root, 2 the workstation
    // with usuario null, and 0 or 4 HDBKEY_ROOT with both null.
    const bool user = flags & 1;
    const bool station = flags & 2;
    QString root = QStringLiteral("HDBKEY_ROOT");
    if (user && station)
        root = QStringLiteral("HDBKEY_CUR_USER_Y_HDBKEY_LOCAL_MACH");
    else if (user)
        root = QStringLiteral("HDBKEY_CUR_USER");
    else if (station)
        root = QStringLiteral("HDBKEY_LOCAL_MACH");
    SetText(query, "claveRoot", root);
    if (user)
        SetText(query, "usuario", QString());
    else
        SetNull(query, "usuario");
    if (station)
        SetText(query, "estacion", QString());
    else
        SetNull(query, "estacion");
}

// Runs one registry statement on a query made for it: lengths checked first, the address
// filled, then the work; commits as the header says.
void RunRegistryCall(int flags, const QString& key, const QString& valueName, TIBTransaction* tr,
                     const char* sql, const std::function<void(TIBQuery&)>& work) {
    // Checked before the scope exists, so a refused call neither starts nor commits a transaction.
    // Exactly 254 and 60 characters still pass.
    if (key.size() > kMaxKey || valueName.size() > kMaxValueName)
        throw Exception(QString::fromUtf8("El parámetro es demasiado largo."));
    TransactionScope scope(tr);
    {
        // The inner block destroys the query before the transaction is committed.
        TIBQuery query;
        query.SetDatabase(tr->DefaultDatabase());
        query.SetTransaction(tr);
        query.SQL()->SetText(QLatin1String(sql));
        query.Prepare();
        SetRoot(query, flags);
        SetText(query, "clave", key);
        SetText(query, "nombreValor", valueName);
        work(query);
        query.Close();
    }
    // Started tells whether this call began the transaction. If the caller's was already active,
    // CommitRetaining commits the caller's earlier work as well but keeps the transaction open. An
    // exception from work skips both branches.
    if (scope.Started())
        scope.Commit();
    else
        tr->CommitRetaining();
}

void SetValueParam(TIBQuery& query, const QVariant& value) {
    // All five are cleared first, so at most one carries a value; ReadValue depends on that, as it
    // stops at the first column that is not null.
    for (const char* name : {"valInteger", "valDouble", "valTimestamp", "valString", "valBlob"})
        SetNull(query, name);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::Bool:
        query.ParamByName(QStringLiteral("valInteger"))->SetAsInteger(VarToInt(value));
        break;
    case QMetaType::Float:
    case QMetaType::Double:
        query.ParamByName(QStringLiteral("valDouble"))->SetAsFloat(value.toDouble());
        break;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        query.ParamByName(QStringLiteral("valTimestamp"))->SetAsDateTime(VarToDateTime(value));
        break;
    case QMetaType::QString:
        SetText(query, "valString", value.toString());
        break;
    // Also reached by an invalid QVariant and by 64-bit or unsigned integers. The exception leaves
    // before ExecSQL, so the stored value stays as it was.
    default:
        throw Exception(QString::fromUtf8("Error de conversión."));
    }
}

// The first non-null column of the row, as the header says.
void ReadValue(TIBQuery& query, QVariant& value) {
    const auto column = [&](const char* name) { return query.FieldByName(QLatin1String(name)); };
    // The test is for null and not for zero, so a stored 0 is returned as an integer.
    if (!column("S_VAL_INTEGER")->IsNull())
        value = column("S_VAL_INTEGER")->AsInteger();
    else if (!column("S_VAL_DOUBLE")->IsNull())
        value = column("S_VAL_DOUBLE")->AsFloat();
    else if (!column("S_VAL_TIMESTAMP")->IsNull())
        value = VarFromDateTime(column("S_VAL_TIMESTAMP")->AsDateTime());
    else if (!column("S_VAL_STRING")->IsNull())
        value = column("S_VAL_STRING")->AsString();
    else if (!column("S_VAL_BLOB")->IsNull())
        throw Exception(QStringLiteral("Blob de momento no funciona."));
}

const QString kExcelKey = QStringLiteral("VEXOROFFICE\\OPCIONES\\EXPORT");
const QString kExcelName = QStringLiteral("EXCEL_PATH");
constexpr int kStationBranch = 2;

} // namespace

void SetDBRegistryValue(int flags, const QString& key, const QString& valueName,
                        const QVariant& value, TIBTransaction* tr) {
    // SetValueParam comes first because it can raise, and then the procedure is not executed.
    RunRegistryCall(flags, key, valueName, tr, kSetSQL, [&](TIBQuery& query) {
        SetValueParam(query, value);
        query.ExecSQL();
    });
}

bool GetDBRegistryValue(int flags, const QString& key, const QString& valueName, QVariant& value,
                        TIBTransaction* tr) {
    bool found = false;
    // The lambda runs before RunRegistryCall returns, so found and value are set by then. Reading
    // commits too: work pending in a transaction the caller had active is committed by this call.
    RunRegistryCall(flags, key, valueName, tr, kGetSQL, [&](TIBQuery& query) {
        query.Open();
        // A row whose columns are all null still counts as found; value is then left untouched.
        found = !query.IsEmpty();
        if (found)
            ReadValue(query, value);
    });
    return found;
}

void DeleteDBRegistryValue(int flags, const QString& key, const QString& valueName,
                           TIBTransaction* tr) {
    RunRegistryCall(flags, key, valueName, tr, kDeleteSQL,
                    [](TIBQuery& query) { query.ExecSQL(); });
}

QString GetExcelPath(TIBTransaction* tr) {
    QVariant stored;
    if (!GetDBRegistryValue(kStationBranch, kExcelKey, kExcelName, stored, tr))
        return {};
    const QString path = VarToStr(stored);
    // isFile is false for a folder as well as for a missing path, so either one gets the stored
    // value removed.
    if (QFileInfo(path).isFile())
        return path;
    // This is a second registry call with its own commit, separate from that of the read.
    DeleteDBRegistryValue(kStationBranch, kExcelKey, kExcelName, tr);
    return {};
}

void RegistraDepuracion(const QString& objeto, const QString& texto, TIBTransaction* tr) {
    if (!tr)
        return;
    TransactionScope scope(tr);
    {
        TIBQuery query;
        query.SetDatabase(tr->DefaultDatabase());
        query.SetTransaction(tr);
        query.SQL()->SetText(QLatin1String(kDebugNoteSQL));
        query.Prepare();
        // Both texts are cut here, so a long note is shortened where the registry calls would
        // raise for a long key.
        SetText(query, "objeto", objeto.left(60));
        SetText(query, "texto", texto.left(255));
        query.ExecSQL();
    }
    scope.Commit();
}
