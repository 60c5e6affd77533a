// The facts a TVexDB reads once and keeps: revision, company row, synchronisation flags,
// schema lists and server facts; and the foreign-key message.
#include "base/exception.h"
#include "base/trace.h"
#include "base/variants.h"
#include "base/vexutilsbase/files.h"
#include "data/vexdb.h"
#include "data/vexdbutils/administration.h"
#include "data/vexdbutils/schemalists.h"
#include "data/vexdbutils/serverprobes.h"
#include "data/vexdbutils/startedcommit.h"

#include <QElapsedTimer>
#include <QPair>
#include <QThread>

// Every reader here shares one read-only query, so the work must close it before returning
// normally. This method closes it only when the work raises.
void TVexDB::WithDefaultRO(const std::function<void(TVexQuery*)>& work) {
    if (!roTransaction_)
        DefaultROQuery(); // raises: never opened
    RunCommittingStarted(roTransaction_, [&] {
        TVexQuery* query = DefaultROQuery();
        try {
            work(query);
        } catch (...) {
            // The shared query is closed before the exception goes on, so that the next reader
            // does not find it open on this one's result.
            if (query->Active())
                query->Close();
            throw;
        }
    });
}

// Searches the combined list, which holds views as well as tables, system ones included, so the
// name of a view also answers true. The first call may have to read the schema.
bool TVexDB::HasTable(const QString& name) {
    return TableList()->IndexOf(name) >= 0;
}

// --- revision ---

int TVexDB::DatabaseRevision() {
    // -3 means not read yet, -2 that the control table is missing, -1 that it has no rows;
    // anything else comes from VersionFromFileName. If the query raises, -3 stays and the next
    // call tries again.
    if (revision_ != -3)
        return revision_;
    WithDefaultRO([&](TVexQuery* query) {
        if (!HasTable(QStringLiteral("Z_CONTROL_VERSION"))) {
            revision_ = -2;
        } else {
            // Descending order puts the greatest NOMBRE first, and only that first row is read.
            query->SQL()->SetText(
                QStringLiteral("select * from Z_CONTROL_VERSION order by NOMBRE desc"));
            query->Open();
            revision_ =
                query->Eof() ? -1 : VersionFromFileName(query->FieldByName("NOMBRE")->AsString());
            query->Close();
        }
    });
    return revision_;
}

// --- company row and grant strategy ---

void TVexDB::ReadEmpresa() {
    // "UNSET" is the mark of not having read. The read replaces it even with an empty text, so a
    // database without EMPRESA is asked only once.
    if (instalationName_ != QLatin1String("UNSET"))
        return;
    WithDefaultRO([&](TVexQuery* query) {
        QString texts[4];
        if (HasTable(QStringLiteral("EMPRESA"))) {
            query->SQL()->SetText(QStringLiteral("select CLAVE_INSTALACION, "
                                                 "CLAVE_INSTALACION_GRUPO, NOMBRE, NOMBRE_CORTO "
                                                 "from EMPRESA"));
            query->Open();
            // Without a row the four texts stay empty. The loop goes by position, so the order of
            // the selected columns must match the assignments at the end.
            if (!query->Eof())
                for (int i = 0; i < 4; ++i)
                    texts[i] = query->Fields()[i]->AsString();
            query->Close();
        }
        // 0 stands when the table or its row is missing or neither column holds "S". The first
        // column wins: "S" and "S" give 1, while "N" and "S" give 2.
        grantStrategy_ = 0;
        if (HasTable(QStringLiteral("Z_DATABASE"))) {
            query->SQL()->SetText(QStringLiteral("select SC_EJEC_PROC_GRANTS_INMEDIATO, "
                                                 "SC_EJEC_PROC_GRANTS_FINAL from Z_DATABASE "
                                                 "rows 1"));
            query->Open();
            if (!query->Eof()) {
                if (query->Fields()[0]->AsString() == QLatin1String("S"))
                    grantStrategy_ = 1;
                else if (query->Fields()[1]->AsString() == QLatin1String("S"))
                    grantStrategy_ = 2;
            }
            query->Close();
        }
        // The members are set only after both queries have succeeded. An exception before this
        // point leaves "UNSET" in place, so the next call reads both tables again.
        instalationName_ = texts[0];
        instalationGroup_ = texts[1];
        empNombre_ = texts[2];
        empNombreCorto_ = texts[3];
    });
}

QString TVexDB::InstalationName() {
    ReadEmpresa();
    return instalationName_;
}

QString TVexDB::InstalationGroup() {
    ReadEmpresa();
    return instalationGroup_;
}

QString TVexDB::EmpNombre() {
    ReadEmpresa();
    return empNombre_;
}

QString TVexDB::EmpNombreCorto() {
    ReadEmpresa();
    return empNombreCorto_;
}

// Comes from the same single read as the company texts, so asking for either one loads both.
int TVexDB::GrantStrategy() {
    ReadEmpresa();
    return grantStrategy_;
}

// Answers a company fact by any of its accepted names; for example "NOM_EMP" and "NOMBRE_EMPRESA"
// both give EmpNombre. The comparison is case-sensitive.
void TVexDB::GetEmpresaValue(const QString& name, QVariant& value) {
    static const QStringList installation{"CLAVE_INST", "CLAVE_INSTAL", "CLAVE_INSTALACION"};
    static const QStringList group{"CLAVE_INST_GRUPO", "CLAVE_INSTAL_GRUPO",
                                   "CLAVE_INSTALACION_GRUPO", "CLAVE_GRUPO"};
    static const QStringList company{"NOMBRE_EMPRESA", "NOMBRE_EMP", "NOM_EMPRESA", "NOM_EMP"};
    static const QStringList shortName{"NOMBRE_EMPRESA_CORTO", "NOMBRE_EMP_CORTO",
                                       "NOM_EMPRESA_CORTO", "NOM_EMP_CORTO"};
    // Set first so that an unknown name returns an unassigned value instead of what the caller
    // passed in. An unknown name also causes no database read.
    value = Unassigned();
    if (installation.contains(name))
        value = InstalationName();
    else if (group.contains(name))
        value = InstalationGroup();
    else if (company.contains(name))
        value = EmpNombre();
    else if (shortName.contains(name))
        value = EmpNombreCorto();
}

// --- synchronisation flags ---

void TVexDB::ReadSyncFlags() {
    // -1 covers both "not read yet" and "no table or no row". In the second case it stays -1, and
    // each later call queries again until a row is found.
    if (tpvFlag_ != -1)
        return;
    WithDefaultRO([&](TVexQuery* query) {
        if (HasTable(QStringLiteral("TPV_DATOS_EMPRESA"))) {
            query->SQL()->SetText(QStringLiteral(
                "select SINC_CLIENTE, SINC_SERVIDOR, ES_TPV from TPV_DATOS_EMPRESA "));
            query->Open();
            if (!query->Eof()) {
                dbIsSyncClient_ = query->Fields()[0]->AsString() == QLatin1String("S");
                dbIsSyncServer_ = query->Fields()[1]->AsString() == QLatin1String("S");
                // Set after the two other flags, because a value other than -1 tells every reader
                // that all three are valid.
                tpvFlag_ = query->Fields()[2]->AsString() == QLatin1String("S") ? 1 : 0;
            }
            query->Close();
        }
    });
}

bool TVexDB::DBIsSyncClient() {
    ReadSyncFlags();
    // Still -1 after the read means the database holds no answer. It raises rather than return
    // false, which a caller would take for a definite no.
    if (tpvFlag_ == -1)
        throw Exception(QStringLiteral("No se puede averiguar si se trata de una instalación de "
                                       "cliente de sincronización."));
    return dbIsSyncClient_;
}

bool TVexDB::DBIsSyncServer() {
    ReadSyncFlags();
    if (tpvFlag_ == -1)
        throw Exception(QStringLiteral("No se puede averiguar si se trata de una instalación de "
                                       "servidor de sincronización."));
    return dbIsSyncServer_;
}

bool TVexDB::DBIsTPV() {
    ReadSyncFlags();
    if (tpvFlag_ == -1)
        throw Exception(
            QStringLiteral("No se puede averiguar si se trata de una instalación de TPV."));
    return tpvFlag_ == 1;
}

// --- schema lists ---

// Runs a reader on an open database, closing it again when it was closed.
void TVexDB::ReadOneList(const std::function<void()>& read) {
    const bool wasConnected = CheckConnection();
    try {
        read();
    } catch (...) {
        // A failed read also restores the closed state, so an exception does not leave open a
        // database that was closed before the call.
        if (!wasConnected)
            CloseDB();
        throw;
    }
    if (!wasConnected)
        CloseDB();
}

TStringList* TVexDB::TableList() {
    // A filled list is the mark of having been read. The lists belong to this object and callers
    // get the same pointer each time, so a change made through it is seen by all.
    if (tableList_->Count() > 0)
        return tableList_.get();
    ReadOneList([this] {
        // One call for each combination of the two flags: the first selects system or user
        // objects, the second views or tables.
        GetTableNames(connection_, sysTableList_.get(), true, false);
        GetTableNames(connection_, userTableList_.get(), false, false);
        GetTableNames(connection_, sysViewList_.get(), true, true);
        GetTableNames(connection_, userViewList_.get(), false, true);
        tableList_->Clear();
        // The combined list keeps this order: system tables, user tables, system views, user
        // views.
        for (TStringList* list :
             {sysTableList_.get(), userTableList_.get(), sysViewList_.get(), userViewList_.get()})
            tableList_->AddStrings(*list);
        Trace(tlInfo, QString::number(tableList_->Count()) +
                          " tablas (incluido las del sistema) en la base de datos.");
    });
    return tableList_.get();
}

TStringList* TVexDB::UserTableList() {
    // Called for its effect: it fills the four partial lists together with the combined one.
    TableList();
    return userTableList_.get();
}

TStringList* TVexDB::SysTableList() {
    TableList();
    return sysTableList_.get();
}

TStringList* TVexDB::UserViewList() {
    TableList();
    return userViewList_.get();
}

TStringList* TVexDB::SysViewList() {
    TableList();
    return sysViewList_.get();
}

TStringList* TVexDB::ProcedureList() {
    // Here an empty list counts as not read, so a database without procedures is asked on each
    // call.
    if (procedureList_->Count() > 0)
        return procedureList_.get();
    ReadOneList([this] {
        GetProcedureNames(connection_, procedureList_.get());
        Trace(tlInfo,
              QString::number(procedureList_->Count()) + " procedimientos en la base de datos.");
    });
    return procedureList_.get();
}

TStringList* TVexDB::TriggerList() {
    if (triggerList_->Count() > 0)
        return triggerList_.get();
    ReadOneList([this] {
        // Both trigger lists are filled by this one call, which is why TriggerTableList goes
        // through TriggerList.
        GetTriggerNames(connection_, triggerList_.get(), triggerTableList_.get());
        Trace(tlInfo, QString::number(triggerList_->Count()) + " triggeres en la base de datos.");
    });
    return triggerList_.get();
}

TStringList* TVexDB::TriggerTableList() {
    TriggerList();
    return triggerTableList_.get();
}

TStringList* TVexDB::IndexList() {
    // The mark here is the pointer, not the count, so an empty result is kept too and not read
    // again.
    if (indexList_)
        return indexList_.get();
    ReadOneList([this] {
        // Filled apart and moved into the member only once the read has succeeded. If it raises,
        // the member stays null and the next call starts afresh.
        auto list = std::make_unique<TStringList>();
        GetIndexNames(connection_, list.get());
        indexList_ = std::move(list);
        Trace(tlInfo, QString::number(indexList_->Count()) + " indices en la base de datos.");
    });
    return indexList_.get();
}

TStringList* TVexDB::ConstraintList() {
    if (constraintList_)
        return constraintList_.get();
    ReadOneList([this] {
        // As with the indexes, a partly filled list never reaches the member.
        auto list = std::make_unique<TStringList>();
        GetConstraintNames(connection_, list.get());
        constraintList_ = std::move(list);
        Trace(tlInfo,
              QString::number(constraintList_->Count()) + " constraints en la base de datos.");
    });
    return constraintList_.get();
}

// --- server facts ---

void TVexDB::ReadServerInfo() {
    // A non-empty version marks the server facts as read; all the getters below depend on this one
    // guard.
    if (!dbVersion_.isEmpty())
        return;
    TServerTypeVersion info;
    // The probe takes the database name and credentials, not the open connection.
    if (GetServerTypeVersion(dbFullName_, userName_, userPwd_, info)) {
        dbType_ = info.ServerType;
        dbVersion_ = info.Version;
        dbSO_ = info.SystemName;
        dbMayorVer_ = info.Major;
        dbMinorVer_ = info.Minor;
        dbLocation_ = info.BaseLocation;
    } else {
        // A failed probe also leaves a non-empty text, so it is not repeated by every getter. The
        // type, version numbers and location keep the values they had.
        dbVersion_ = QStringLiteral("undefined");
    }
    GetSecurityDatabases(dbFullName_, userName_, userPwd_, securityDB_, vexorSecDB_,
                         securityDBChanged_, false);
}

int TVexDB::DBType() {
    ReadServerInfo();
    return dbType_;
}

QString TVexDB::DBVersion() {
    ReadServerInfo();
    return dbVersion_;
}

int TVexDB::DBMayorVer() {
    ReadServerInfo();
    return dbMayorVer_;
}

int TVexDB::DBMinorVer() {
    ReadServerInfo();
    return dbMinorVer_;
}

QString TVexDB::DBSO() {
    ReadServerInfo();
    return dbSO_;
}

QString TVexDB::DBLocation() {
    ReadServerInfo();
    return dbLocation_;
}

QString TVexDB::SecurityDB() {
    ReadServerInfo();
    return securityDB_;
}

bool TVexDB::SecurityDBChanged() {
    ReadServerInfo();
    return securityDBChanged_;
}

QString TVexDB::VexorSecDB() {
    ReadServerInfo();
    return vexorSecDB_;
}

TStringList* TVexDB::DBConnectedUsers() {
    // Once it holds a user the list is kept as it is, so later connections do not show in it.
    if (connectedUsers_->Count() == 0)
        GetConnectedUsers(connection_, connectedUsers_.get());
    return connectedUsers_.get();
}

qint64 TVexDB::DBSize() {
    int pageSize = 0;
    int pages = 0;
    // The order of the test matters: the server is asked only while the count is still -1. Both
    // members are set together, so they come from the same reading.
    if (pageCount_ == -1 && GetDatabaseSize(connection_, pageSize, pages)) {
        pageCount_ = pages;
        pageSize_ = pageSize;
    }
    // Widened before multiplying, since the product can exceed an int: 1,000,000 pages of 4,096
    // bytes are 4,096,000,000, above 2,147,483,647.
    return qint64(pageCount_) * pageSize_;
}

bool TVexDB::DBForcedWrites() {
    // -1 means not known; after the first reading 0 or 1 is kept.
    if (forcedWritesFlag_ == -1)
        forcedWritesFlag_ = GetForcedWrites(roTransaction_) ? 1 : 0;
    return forcedWritesFlag_ == 1;
}

void TVexDB::SetDBForcedWrites(bool value) {
    // Returns early only when the known setting equals the wanted one. While the flag is -1 it
    // matches neither, so the change is sent to the server.
    if (forcedWritesFlag_ == (value ? 1 : 0))
        return;
    StartDatabase(dbFullName_, userName_, userPwd_, value);
    // Forgets the flag instead of storing the wanted value, so that the next DBForcedWrites reads
    // what the server really has.
    forcedWritesFlag_ = -1;
}

// --- foreign-key message ---

void TVexDB::TranslateFKViolation(const QString& errorText, QString& message) {
    // The original text is the default answer: every early return, and a constraint that is not
    // found, leaves it unchanged.
    message = errorText;
    // The compared phrase is exactly 35 characters long, and lowering the case accepts "FOREIGN
    // KEY" in capitals.
    if (errorText.left(35).toLower() != QLatin1String("violation of foreign key constraint"))
        return;
    // Skips the 35 characters of the phrase, a space and the opening quote. From violation of
    // FOREIGN KEY constraint "FK_A" on table "T" it leaves FK_A" on table "T", and cutting at the
    // next quote gives FK_A.
    const QString rest = errorText.mid(37);
    const QString constraint = rest.left(rest.indexOf(QLatin1Char('"')));
    if (constraint.isEmpty())
        return;
    WithDefaultRO([&](TVexQuery* query) {
        // Goes from the foreign key to the unique or primary key it refers to, so the table found
        // is the referenced one, not the one holding the foreign key. The left join keeps the row
        // when the table has no description.
        query->SQL()->SetText(QStringLiteral(
            "select b.RDB$RELATION_NAME, c.DESCRIPCION from RDB$REF_CONSTRAINTS a join "
            "RDB$RELATION_CONSTRAINTS b on a.RDB$CONST_NAME_UQ = b.RDB$CONSTRAINT_NAME left "
            "join Z_DIC_TABLAS c on b.RDB$RELATION_NAME = c.NOMBRE where a.RDB$CONSTRAINT_NAME "
            "= :CONSTRAINT "));
        query->ParamByName(QStringLiteral("CONSTRAINT"))->SetAsString(constraint);
        query->Open();
        if (!query->Eof()) {
            // The description is preferred and the table name is the fallback. Trimming matters
            // because Firebird can pad system names with blanks.
            QString table = query->Fields()[1]->AsString().trimmed();
            if (table.isEmpty())
                table = query->Fields()[0]->AsString().trimmed();
            message = QStringLiteral("No existe el código en la tabla '") + table + "'";
        }
        query->Close();
    });
}

// --- reconnecting ---

void TVexDB::Reconnect() {
    // The row of TPV_DATOS_CONEXION belongs to a connection number, which changes on reconnecting.
    // Its values are therefore read before closing and written to the new connection's row
    // afterwards. These columns must exist, as they are fetched with FieldByName.
    static const QStringList columns{"ID_TERMINAL",
                                     "COD_EMPLEADO",
                                     "ID_FPAGO",
                                     "COD_FPAGO",
                                     "NOMBRE_MAQUINA",
                                     "USUARIO",
                                     "ID_TURNO",
                                     "ID_CAJA",
                                     "COD_TARIFA",
                                     "SIMULACION",
                                     "SINC_FECHA",
                                     "TIPO_APLICACION",
                                     "COD_DIVISA",
                                     "VISTA_GRANULARIDAD",
                                     "FECHA_TRABAJO",
                                     "FECHA_AGENDA",
                                     "COD_CENTRO_ACTIVIDAD",
                                     "TIPO_AGENDA"};
    // These are looked up with FindField and carried over only when the table has them.
    static const QStringList optional{"FECHA_AGENDA_MAX", "COD_CALENDARIO", "COD_DEPARTAMENTO"};
    QString update;
    QList<QPair<QString, QVariant>> values;
    bool hasRow = false;
    if (HasTable(QStringLiteral("TPV_DATOS_EMPRESA"))) {
        QStringList sets;
        for (const QString& column : columns)
            sets << column + " = :" + column;
        update = "update TPV_DATOS_CONEXION set " + sets.join(QStringLiteral(", ")) + " ";
        TVexQuery* query = DefaultROQuery();
        query->SQL()->SetText(QStringLiteral(
            "select * from TPV_DATOS_CONEXION where ID_CONEXION = CURRENT_CONNECTION "));
        query->Open();
        hasRow = !query->Eof();
        if (hasRow) {
            // The values are copied out here because the query is closed, and then the database,
            // before they are used.
            for (const QString& column : columns)
                values.append({column, query->FieldByName(column)->AsVariant()});
            for (const QString& column : optional)
                if (TField* field = query->FindField(column)) {
                    // The value and its assignment in the update are added together, so each value
                    // has a parameter of its name.
                    values.append({column, field->AsVariant()});
                    update += ", " + column + " = :" + column;
                }
        }
        query->Close();
        // Added last, after the optional columns have extended the set list. CURRENT_CONNECTION is
        // evaluated when the update runs, so there it means the new connection.
        update += QStringLiteral(" where ID_CONEXION = CURRENT_CONNECTION ");
    }
    CloseDB();
    QElapsedTimer waited;
    waited.start();
    // Keeps at least one second between closing and opening, in naps of 100 ms; the calling thread
    // is blocked meanwhile.
    while (waited.elapsed() < 1000)
        QThread::msleep(100);
    OpenDB();
    // The database is open again in either case; without a saved row there is nothing to restore.
    if (!hasRow)
        return;
    TVexQuery* query = DefaultRWQuery();
    query->SQL()->SetText(update);
    query->Prepare();
    // Null values are skipped, so those parameters stay as Prepare left them.
    for (const auto& [name, value] : values)
        if (!VarIsNull(value))
            query->ParamByName(name)->SetValue(value);
    query->ExecSQL();
    // This is an update, not an insert: the new connection must already have its row. If it has
    // none, the values are not restored and only a warning is traced.
    if (query->RowsAffected() == 0)
        Trace(tlWarning, "Reconnect: no row of TPV_DATOS_CONEXION for the new connection");
    // Commits only if the transaction is still active after the update.
    if (rwTransaction_->InTransaction())
        rwTransaction_->Commit();
}
