/*
 * Fills a TDicInterno with the column descriptions of a dataset by reading Firebird's system
 * tables and the application's own dictionary tables. LeeDicInt first tries the connection's
 * cache, then analyses the SELECT and hands the result to DicLoader, whose Run works through the
 * sources from general to specific. The columns wait in a map grouped by table; loading a group
 * takes its entries out, so later sources can override what earlier ones wrote to the same TCampo.
 * The application code is shared by the whole process, and ForgetApplicationCode drops it together
 * with the cached dictionaries.
 */
#include "data/vexdbutils/dicloader.h"

#include "base/properties.h"
#include "base/stringlist.h"
#include "base/trace.h"
#include "base/vexutils.h"
#include "base/vexutils/sqlscan.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/datasetlookups.h"
#include "data/vexdbutils/dictionarycache.h"
#include "data/vexdbutils/filterwhere.h"
#include "data/vexdbutils/lookupsql.h"
#include "data/vexdbutils/parseselect.h"
#include "data/vexdbutils/startedcommit.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/IBTable.h"

#include <map>
#include <set>

namespace {

// What the main object of a dataset is.
enum class MainKind { Undetermined, Procedure, Table };

// Gives 1 for a relation and 0 for a stand-alone procedure, and no row when the name is neither.
// Views also live in rdb$relations, so they count as tables here.
const char* const kKindSQL = "select 1 as tabTipo from rdb$relations where "
                             "rdb$relation_name = :nombreTabla union "
                             "select 0 as tabTipo from rdb$procedures where "
                             "rdb$procedure_name = :nombreTabla and "
                             "RDB$PACKAGE_NAME is null ";

// Ordered by segment position, so a composite key comes out in the order in which it was declared.
const char* const kPrimaryKeySQL =
    "select a.RDB$FIELD_NAME from RDB$INDEX_SEGMENTS a join "
    "RDB$RELATION_CONSTRAINTS b on "
    "a.RDB$INDEX_NAME = b.RDB$INDEX_NAME where b.RDB$CONSTRAINT_TYPE = "
    "'PRIMARY KEY' and "
    "b.RDB$RELATION_NAME = :nombreTabla order by a.RDB$FIELD_POSITION ";

bool IsLoadable(QObject* dataSet) {
    return qobject_cast<TIBCustomDataSet*>(dataSet) || qobject_cast<TIBSQL*>(dataSet) ||
           qobject_cast<TVexMemoryTable*>(dataSet);
}

// The text of a query or dataset that names a procedure to execute: its
// upper-cased name.
QString ExecutedProcedure(QObject* dataSet) {
    // For other dataset classes the text stays empty, the word count test fails and the result is
    // an empty name.
    QString text;
    if (auto* query = qobject_cast<TIBQuery*>(dataSet))
        text = query->SQL()->Text();
    else if (auto* ds = qobject_cast<TIBDataSet*>(dataSet))
        text = ds->SelectSQL()->Text();
    TStringList words;
    QString rest;
    TokenizeStr(text.trimmed(), QStringLiteral("\"0: \t\n\r\""), true, false, 3, words, 0, 0,
                QString(), false, rest);
    // Only a text whose first two words are EXECUTE PROCEDURE qualifies. "EXECUTE PROCEDURE
    // CALCULA" gives CALCULA, while an ordinary SELECT gives an empty name.
    if (words.Count() == 3 && words[0] == QLatin1String("EXECUTE") &&
        words[1] == QLatin1String("PROCEDURE"))
        return words[2];
    return QString();
}

// Statements of one load, on the dataset's transaction.
class LoaderStatement {
public:
    explicit LoaderStatement(TIBTransaction* tr) {
        // Makes ExecQuery fetch the first row at once. The callers rely on it: they test Eof and
        // read Fields right after executing, without calling Next first.
        sql_.GoToFirstRecordOnExecute = true;
        sql_.SetDatabase(tr->DefaultDatabase());
        sql_.SetTransaction(tr);
    }
    // Usable only for texts with a :nombreTabla parameter. The returned reference is the one
    // statement inside this object, so the next Run, RunPlain or SetText ends the result a caller
    // is still reading.
    TIBSQL& Run(const char* text, const QString& table) {
        SetText(QString::fromLatin1(text));
        sql_.ParamByName(QStringLiteral("nombreTabla"))->SetAsString(table);
        sql_.ExecQuery();
        return sql_;
    }
    TIBSQL& RunPlain(const char* text) {
        SetText(QString::fromLatin1(text));
        sql_.ExecQuery();
        return sql_;
    }
    void SetText(const QString& text) {
        // The previous result is closed before its text is replaced, so callers may abandon a
        // cursor halfway, as the existence checks do after looking at Eof.
        sql_.Close();
        sql_.SQL()->SetText(text);
    }
    TIBSQL& Sql() { return sql_; }

private:
    TIBSQL sql_;
};

// Undetermined is a normal answer for an unknown name, not an error; LoadGroup then creates the
// columns without catalogue data.
MainKind KindOf(LoaderStatement& statement, const QString& table) {
    TIBSQL& sql = statement.Run(kKindSQL, table);
    if (sql.Eof())
        return MainKind::Undetermined;
    return sql.Fields(0)->AsLong() == 1 ? MainKind::Table : MainKind::Procedure;
}

void ReadPrimaryKey(LoaderStatement& statement, const QString& table, TStringList* keyFields) {
    TIBSQL& sql = statement.Run(kPrimaryKeySQL, table);
    // Cleared even when no key row follows, so a view or a table without a primary key leaves an
    // empty list rather than the previous names.
    keyFields->Clear();
    for (; !sql.Eof(); sql.Next())
        keyFields->Add(sql.Fields(0)->AsString().trimmed());
}

// The loader's working state: the three statements, the column and read-only lists and
// the codes of the application, the form and the dataset.
class DicLoader {
public:
    DicLoader(QObject* dataSet, TDicInterno* dic, bool allColumns, TIBTransaction* tr,
              QString mainTable)
        : dataSet_(dataSet), dic_(dic), allColumns_(allColumns), tr_(tr),
          mainTable_(std::move(mainTable)), one_(tr), ext_(tr), form_(tr) {}

    // True when it filled keyFields.
    bool Run(TStringList* keyFields);

private:
    using GroupKey = std::pair<QString, QString>; // name part, column
    void ReadDynamicTitles();
    bool CatalogueExists();
    void ReadCodes();
    void ResolveTemporaryTables();
    void ReadTableCatalogue();
    void BuildColumnLists();
    void AddReadOnly(const QString& table);
    void LoadColumns();
    void LoadGroup(const QString& namePart);
    TCampo* NewCampo(const QString& fieldName);
    QString FieldNameOf(int tag, const QString& column, bool* wildCard) const;
    void ApplyCatalogueRow(TIBSQL& row, TCampo* campo, const QString& table);
    void ApplyDomainAndDefaults(TIBSQL& row, TCampo* campo);
    void ApplyTypes(TIBSQL& row, TCampo* campo);
    void ApplyExtension(TCampo* campo, const QString& table, const QString& column,
                        const QString& prefix);
    void ApplyDynamicTable(TCampo* campo, const QString& table, const QString& column);
    void ReadFormCatalogue();

    QObject* dataSet_;
    TDicInterno* dic_;
    // True when the columns come from the system tables for mainTable_ instead of from the
    // analysed SELECT.
    bool allColumns_;
    TIBTransaction* tr_;
    // Starts as the caller's name and may be replaced by ResolveTemporaryTables, so steps that
    // compare against it must run after that.
    QString mainTable_;
    // With the catalogue present, this is set only when LoadGroup handles a group of mainTable_.
    // If no such group exists it stays Undetermined and Run reads no primary key.
    MainKind kind_ = MainKind::Undetermined;
    // Three separate statements because their lifetimes overlap: LoadGroup walks the rows of one_
    // while ApplyExtension runs ext_ for each of them. Running another query on one_ inside that
    // loop would destroy the open result.
    LoaderStatement one_;
    LoaderStatement ext_;
    LoaderStatement form_;
    // Columns still to load. The value tells where the name came from: zero or more is the index
    // of the selected field, -1 a column listed from the system tables, -2 a procedure parameter.
    // Being sorted by group first keeps the columns of a group adjacent.
    std::map<GroupKey, int> columns_; // exact, code-unit order
    // Pairs of bare table name and column, without the "|" suffix that the group keys may carry.
    std::set<std::pair<QString, QString>> readOnly_;
    QStringList titles_;
    bool secondTitles_ = false;
    QString formCode_;
    QString dataSetCode_;
    // Set when the form tables have at least one row for this application, form and dataset;
    // otherwise ReadFormCatalogue is not run.
    bool formCatalogue_ = false;
};

const char* const kTitlesSQL =
    "select NRO_LINEA, TITULO_1, TITULO_2 from TABLA_DINAMICA_CAB order by NRO_LINEA";
const char* const kSecondTitlesSQL =
    "select count(*) from TABLA_DINAMICA where TITULO_2 is not null and NRO_LINEA > 0";
const char* const kCatalogueSQL =
    "select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'Z_DIC_TABLAS' ";
const char* const kApplicationSQL =
    "select COD_APLICACION from Z_CONEXION where ID_CONEXION = CURRENT_CONNECTION ";
const char* const kFormExistsSQL =
    "select NOMBRE_CAMPO from Z_FORM_CAMPO where COD_APLICACION = :COD_APLICACION and "
    "COD_FORM = :COD_FORM and COD_TABLA = :COD_TABLA ";
const char* const kTemporarySQL = "select NOMBRE_TABLA_O_PROC from Z_TABLAS_TEMPORALES where "
                                  "NOMBRE_TABLA_TEMPORAL = :nombreTablaTemp";
const char* const kTableSQL =
    "select 1 as tabTipo, dt.nombre, dt.descripcion, dt.gran_tabla, dt.proteger_no_nulo, "
    "dt.tree_view, dt.campo_filtrar, dt.separar_proc from z_dic_tablas dt where dt.nombre = "
    ":nombreTabla ";
// One procedure serves two uses: with a null nombreCampo ReadTableCatalogue asks about the table
// itself, and with a name ApplyExtension asks about one column.
const char* const kExtensionSQL =
    "select * from z_get_dic_campos_ext(:nombreTabla, :nombreCampo, NULL, :codForm) ";
// The union covers tables and procedures, so the columns can be listed before anything is known
// about the kind of the object.
const char* const kAllColumnsSQL =
    "select rdb$field_name, 1 as tabTipo from rdb$relation_fields where rdb$relation_name = "
    ":nombreTabla union select rdb$parameter_name, 0 as tabTipo from rdb$procedure_parameters "
    "where rdb$procedure_name = :nombreTabla and RDB$PACKAGE_NAME is null ";
const char* const kReadOnlySQL = "select * from Z_SINC_CAMPOS_RO(:nombreTabla) ";
// Returns the same column names as kTableColumnsSQL, so ApplyCatalogueRow can read either result.
// The parameter's own name is returned as rdb$field_source, so for procedures the prefix test in
// ApplyDomainAndDefaults looks at the parameter name, not at a domain.
const char* const kProcedureColumnsSQL =
    "select Trim(pp.rdb$parameter_name) as nombre_campo, dc.etiqueta, dc.descripcion, "
    "dc.anchura, dc.posicion, dc.solo_lectura,dc.visible, dc.valor_defecto, dc.ojear_tabla, "
    "dc.ojear_sql_select, pp.rdb$parameter_name as rdb$field_source, pp.rdb$description,"
    "dc.refrescar, dc.filtro_por_defecto, dc.ojear_desc, dc.campo_etiqueta, dc.ayuda, "
    "dc.es_contrasena, cp.lectura, cp.escritura, cp.condicion, cp2.lectura as lecturapublic, "
    "cp2.escritura as escriturapublic, cp2.condicion as condicionpublic, "
    "f.rdb$field_precision, f.rdb$field_scale, dc.min_nro_digitos, f.rdb$field_length, "
    "f.rdb$field_type, f.rdb$field_sub_type from rdb$procedure_parameters pp left join "
    "rdb$fields f on f.rdb$field_name = pp.rdb$field_source left join z_dic_campos dc on "
    "dc.nombre_tabla=pp.rdb$procedure_name and dc.nombre_campo=pp.rdb$parameter_name left "
    "join z_campos_protegidos cp on cp.nombre_tabla=pp.rdb$procedure_name and "
    "cp.nombre_campo=pp.rdb$parameter_name and cp.usuario=user left join z_campos_protegidos "
    "cp2 on cp2.nombre_tabla=pp.rdb$procedure_name and cp2.nombre_campo=pp.rdb$parameter_name "
    "and cp2.usuario='PUBLIC' where pp.rdb$procedure_name = :nombreTabla and "
    "pp.rdb$parameter_name in (%s) and pp.RDB$PACKAGE_NAME is null ";
// The dictionary and protection tables are outer joined, so a column without entries there still
// gives a row, with nulls. cp holds the protection of the connected user and cp2 that of PUBLIC.
// LoadGroup replaces %s with the quoted column names.
const char* const kTableColumnsSQL =
    "select Trim(rf.rdb$field_name) as nombre_campo, dc.etiqueta, dc.descripcion, "
    "dc.anchura, dc.posicion, dc.solo_lectura,dc.visible, dc.valor_defecto, dc.ojear_tabla, "
    "dc.ojear_sql_select, rf.rdb$field_source, rf.rdb$description, dc.refrescar, "
    "dc.filtro_por_defecto, dc.ojear_desc, dc.campo_etiqueta, dc.ayuda, dc.es_contrasena, "
    "cp.lectura, cp.escritura, cp.condicion, cp2.lectura as lecturapublic, cp2.escritura as "
    "escriturapublic, cp2.condicion as condicionpublic, f.rdb$field_precision, "
    "f.rdb$field_scale, dc.min_nro_digitos, f.rdb$field_length, f.rdb$field_type, "
    "f.rdb$field_sub_type from rdb$relation_fields rf left join rdb$fields f on "
    "f.rdb$field_name = rf.rdb$field_source left join z_dic_campos dc on "
    "dc.nombre_tabla=rf.rdb$relation_name and dc.nombre_campo=rf.rdb$field_name left join "
    "z_campos_protegidos cp on cp.nombre_tabla=rf.rdb$relation_name and "
    "cp.nombre_campo=rf.rdb$field_name and cp.usuario=user left join z_campos_protegidos cp2 "
    "on cp2.nombre_tabla=rf.rdb$relation_name and cp2.nombre_campo=rf.rdb$field_name and "
    "cp2.usuario='PUBLIC' where rf.rdb$relation_name = :nombreTabla and rf.rdb$field_name in "
    "(%s) ";
// Each setting is resolved on its own: the connected user's row (c) wins over the row of the user
// named in USUARIO_MENUS (b), which wins over the form's row (a). With ANCHURA 80 in a, null in b
// and 120 in c the result is 120; if c is null too, it is 80.
const char* const kFormSQL =
    "select TRIM(a.NOMBRE_CAMPO) as NOMBRE_CAMPO, COALESCE(c.VISIBLE, b.VISIBLE, a.VISIBLE) as "
    "VISIBLE, COALESCE(c.POS_X, b.POS_X, a.POS_X) as POS_X, COALESCE(c.POS_Y, b.POS_Y, "
    "a.POS_Y) as POS_Y, COALESCE(c.ANCHURA, b.ANCHURA, a.ANCHURA) as ANCHURA,"
    "COALESCE(c.POSICION, b.POSICION, a.POSICION) as POSICION, COALESCE(c.ORDER_BY, "
    "b.ORDER_BY, a.ORDER_BY) as ORDER_BY_POS from Z_FORM_CAMPO a left join USUARIO u on "
    "u.CODIGO = USER left join Z_FORM_CAMPO_USUARIO b on a.COD_APLICACION = b.COD_APLICACION "
    "and a.COD_FORM = b.COD_FORM and a.COD_TABLA = b.COD_TABLA and a.NOMBRE_CAMPO = "
    "b.NOMBRE_CAMPO and b.COD_USUARIO = u.USUARIO_MENUS left join Z_FORM_CAMPO_USUARIO c on "
    "a.COD_APLICACION = c.COD_APLICACION and a.COD_FORM = c.COD_FORM and a.COD_TABLA = "
    "c.COD_TABLA and a.NOMBRE_CAMPO = c.NOMBRE_CAMPO and c.COD_USUARIO = USER where "
    "a.COD_APLICACION = :COD_APLICACION and a.COD_FORM = :COD_FORM and a.COD_TABLA = "
    ":COD_TABLA ";

// Marks "not read yet" apart from an empty code; LeeDicInt also tests it before it keeps a
// dictionary.
const QString kNotRead = QStringLiteral("_NA_");
const QString kDynamicTable = QStringLiteral("TABLA_DINAMICA");
constexpr int kMaxCodeLength = 60;
// Bounds the list of titles, since ReadDynamicTitles pads it up to the line number it finds.
constexpr int kMaxTitleLine = 1024;

// The application code of the process; "_NA_" until a load reads a non-empty one.
QString& ApplicationCode() {
    static QString code = kNotRead;
    return code;
}

bool IsNull(TIBSQL& sql, const char* name) {
    return sql.FieldByName(QString::fromLatin1(name))->IsNull();
}
QString Text(TIBSQL& sql, const char* name) {
    return sql.FieldByName(QString::fromLatin1(name))->AsString();
}
int Number(TIBSQL& sql, const char* name) {
    return sql.FieldByName(QString::fromLatin1(name))->AsLong();
}
// Only an exact capital S counts as yes; a null reads as empty text and so means no.
bool IsYes(TIBSQL& sql, const char* name) {
    return Text(sql, name) == QLatin1String("S");
}

// A name quoted as an SQL text literal, apostrophes doubled.
QString Quoted(const QString& name) {
    // The result goes into the IN list of the column queries, which is built as text and not bound
    // as parameters. A name such as A'B becomes 'A''B'.
    QString q = name;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString FormCodeOf(const QObject* dataSet) {
    const QObject* owner = dataSet->parent();
    // Without an owner there is no form code, and ReadCodes then leaves the form catalogue unused.
    if (!owner)
        return QString();
    // A published NameDesign takes precedence over the object name. CacheKey calls this function
    // too, so dictionaries of different forms are kept apart.
    QString code = IsPublishedProp(owner, QStringLiteral("NameDesign"))
                       ? GetStrProp(owner, QStringLiteral("NameDesign"))
                       : owner->objectName();
    return StripUnderscoreNumber(code).toUpper();
}

// The order matters. ReadCodes supplies the form code that ReadTableCatalogue binds,
// ResolveTemporaryTables settles the real table names before anything is looked up by them, and
// the form catalogue comes last because it overrides fields created by LoadColumns. Returns true
// only when a key list was given and the main object is a table or view.
bool DicLoader::Run(TStringList* keyFields) {
    if (mainTable_ == kDynamicTable)
        ReadDynamicTitles();
    // Without the dictionary tables no TCampo is created. The kind is still found out, because the
    // primary key can be read from the system tables alone.
    if (!CatalogueExists()) {
        if (!mainTable_.isEmpty())
            kind_ = KindOf(one_, mainTable_);
    } else {
        ReadCodes();
        ResolveTemporaryTables();
        if (!mainTable_.isEmpty())
            ReadTableCatalogue();
        BuildColumnLists();
        LoadColumns();
        if (formCatalogue_)
            ReadFormCatalogue();
    }
    if (!keyFields || kind_ != MainKind::Table)
        return false;
    ReadPrimaryKey(one_, mainTable_, keyFields);
    return true;
}

void DicLoader::ReadDynamicTitles() {
    // The titles are data that can change at any time, so LeeDicInt does not keep a dictionary
    // marked this way.
    dic_->LeerSiempre = true;
    TIBSQL& sql = one_.RunPlain(kTitlesSQL);
    for (; !sql.Eof(); sql.Next()) {
        const int line = sql.Fields(0)->AsLong();
        if (line < 0 || line > kMaxTitleLine)
            continue;
        while (titles_.size() < line)
            titles_.append(QString());
        titles_.append(sql.Fields(1)->AsString() + QLatin1Char('=') + sql.Fields(2)->AsString());
    }
    // Runs on the same statement as the loop above, so it has to wait until the titles have been
    // read.
    TIBSQL& count = one_.RunPlain(kSecondTitlesSQL);
    // Decides later whether the TITULO_2 column is shown: only if some line above 0 has a second
    // title.
    secondTitles_ = !count.Eof() && count.Fields(0)->AsLong() > 0;
}

bool DicLoader::CatalogueExists() {
    return !one_.RunPlain(kCatalogueSQL).Eof();
}

void DicLoader::ReadCodes() {
    if (ApplicationCode() == kNotRead) {
        TIBSQL& sql = one_.RunPlain(kApplicationSQL);
        const QString code = sql.Eof() ? QString() : sql.Fields(0)->AsString();
        // An empty answer is asked again on the next load.
        if (!code.isEmpty())
            ApplicationCode() = code;
    }
    // The marker is turned into an empty code here, so that it is never searched for as if it were
    // a real application.
    const QString application = ApplicationCode() == kNotRead ? QString() : ApplicationCode();
    dataSetCode_ = dataSet_->objectName().toUpper();
    formCode_ = FormCodeOf(dataSet_);
    // Returning early leaves formCatalogue_ false. formCode_ keeps its value, and the extension
    // queries still bind it.
    if (application.isEmpty() || formCode_.isEmpty() || dataSetCode_.isEmpty() ||
        formCode_.size() > kMaxCodeLength || dataSetCode_.size() > kMaxCodeLength)
        return;
    one_.SetText(QString::fromLatin1(kFormExistsSQL));
    TIBSQL& sql = one_.Sql();
    sql.ParamByName(QStringLiteral("COD_APLICACION"))->SetAsString(application);
    sql.ParamByName(QStringLiteral("COD_FORM"))->SetAsString(formCode_);
    sql.ParamByName(QStringLiteral("COD_TABLA"))->SetAsString(dataSetCode_);
    sql.ExecQuery();
    // One row is enough; the settings themselves are read later by ReadFormCatalogue.
    formCatalogue_ = !sql.Eof();
}

void DicLoader::ResolveTemporaryTables() {
    one_.SetText(QString::fromLatin1(kTemporarySQL));
    TIBSQL& sql = one_.Sql();
    // Only the parameter changes between calls, so the text is set once, and the open result is
    // closed before the next execution. An empty answer means the name is not registered as a
    // temporary table.
    auto lookUp = [&](const QString& name) {
        sql.Close();
        sql.ParamByName(QStringLiteral("nombreTablaTemp"))->SetAsString(name);
        sql.ExecQuery();
        return sql.Eof() ? QString() : sql.Fields(0)->AsString().trimmed();
    };
    if (allColumns_) {
        // When loading all columns, only names starting with W_ or Y_ are looked up; in the other
        // mode every selected table is, whatever its prefix.
        if (!mainTable_.startsWith(QLatin1String("W_")) &&
            !mainTable_.startsWith(QLatin1String("Y_")))
            return;
        const QString resolved = lookUp(mainTable_);
        if (resolved.isEmpty())
            return;
        Trace(tlTrace, QStringLiteral("  tabla temporal principal ") + mainTable_ +
                           QStringLiteral("->") + resolved);
        mainTable_ = resolved;
        // These two fields are added with fixed labels only when the main table was resolved,
        // ahead of the columns that LoadColumns adds for the real table.
        NewCampo(QStringLiteral("NOMBRE_INSTALACION"))->Etiqueta = QStringLiteral("Empresa");
        NewCampo(QStringLiteral("COD_USUARIO"))->Etiqueta = QStringLiteral("Usuario");
        return;
    }
    for (int i = 0; i < dic_->SelectedTableCount(); ++i) {
        TVexorTableDesc* table = dic_->GetSelectedTable(i);
        const QString resolved = lookUp(table->TableName);
        if (resolved.isEmpty())
            continue;
        // The original TableName is kept beside the resolved one, because BuildColumnLists matches
        // selected fields to their table by the original name.
        table->ResolvedName = resolved;
        Trace(tlTrace, QStringLiteral("  tabla temporal ") + table->TableName +
                           QStringLiteral("->") + resolved);
        if (table->TableName == mainTable_)
            mainTable_ = resolved;
    }
}

void DicLoader::ReadTableCatalogue() {
    TIBSQL& sql = one_.Run(kTableSQL, mainTable_);
    // A null column leaves the dictionary's value as it was, so only settings that are really
    // stored replace the defaults. The columns must be read before SetText below, since sql and
    // ext are the same statement.
    if (!sql.Eof()) {
        if (!IsNull(sql, "DESCRIPCION"))
            dic_->Titulo = Text(sql, "DESCRIPCION");
        if (!IsNull(sql, "GRAN_TABLA"))
            dic_->GranTabla = IsYes(sql, "GRAN_TABLA");
        if (!IsNull(sql, "PROTEGER_NO_NULO"))
            dic_->ProtegerNoNulo = IsYes(sql, "PROTEGER_NO_NULO");
        if (!IsNull(sql, "TREE_VIEW"))
            dic_->TreeView = Text(sql, "TREE_VIEW");
        if (!IsNull(sql, "CAMPO_FILTRAR"))
            dic_->CampoFiltrar = Text(sql, "CAMPO_FILTRAR");
        if (!IsNull(sql, "SEPARAR_PROC"))
            dic_->SepararProc = Text(sql, "SEPARAR_PROC");
    }
    one_.SetText(QString::fromLatin1(kExtensionSQL));
    TIBSQL& ext = one_.Sql();
    ext.ParamByName(QStringLiteral("nombreTabla"))->SetAsString(mainTable_);
    // A null column name asks for the row that describes the table itself.
    ext.ParamByName(QStringLiteral("nombreCampo"))->SetIsNull(true);
    ext.ParamByName(QStringLiteral("codForm"))->SetAsString(formCode_);
    ext.ExecQuery();
    if (!ext.Eof()) {
        if (!IsNull(ext, "S_SELECT_SQL"))
            dic_->SelectSQL = Text(ext, "S_SELECT_SQL");
        const QString menus = Text(ext, "S_MENU_ADICIONAL");
        if (!menus.isEmpty())
            dic_->CreateMenusAdicionales()->SetText(menus);
    }
    // The dataset's own title comes last, so a non-empty one wins over the catalogue's. It has to
    // be set before LoadColumns, which copies the title into the fields of the main table.
    if (IsPublishedProp(dataSet_, QStringLiteral("Titulo"))) {
        const QString title = GetPropValue(dataSet_, QStringLiteral("Titulo")).toString();
        if (!title.isEmpty())
            dic_->Titulo = title;
    }
}

void DicLoader::AddReadOnly(const QString& table) {
    for (TIBSQL& sql = one_.Run(kReadOnlySQL, table); !sql.Eof(); sql.Next())
        readOnly_.insert({table, Text(sql, "S_NOMBRE_CAMPO").trimmed()});
}

void DicLoader::BuildColumnLists() {
    if (allColumns_) {
        // The tag -1 makes FieldNameOf use the column name itself as the field name.
        for (TIBSQL& sql = one_.Run(kAllColumnsSQL, mainTable_); !sql.Eof(); sql.Next())
            columns_.emplace(GroupKey{mainTable_, sql.Fields(0)->AsString().trimmed()}, -1);
        AddReadOnly(mainTable_);
        return;
    }
    // With several tables the group key carries the correlation name, so a table joined to itself
    // forms two groups. CLIENTES under the aliases A and B gives "CLIENTES|A" and "CLIENTES|B";
    // with a single table the key is just CLIENTES.
    const bool qualified = dic_->SelectedTableCount() > 1;
    for (int i = 0; i < dic_->SelectedFieldCount(); ++i) {
        const TVexorFieldDesc* field = dic_->GetSelectedField(i);
        QString table = field->TableName;
        for (int t = 0; t < dic_->SelectedTableCount(); ++t) {
            const TVexorTableDesc* desc = dic_->GetSelectedTable(t);
            // The fields were analysed with the temporary name, so it is exchanged here for the
            // table that has the catalogue entries.
            if (desc->TableName == table && !desc->ResolvedName.isEmpty()) {
                table = desc->ResolvedName;
                break;
            }
        }
        if (qualified)
            table += QLatin1Char('|') +
                     (field->CorrelationName.isEmpty() ? field->TableName : field->CorrelationName);
        // emplace keeps the first entry, so a column selected twice in the same group is loaded
        // once, under the output name of its first appearance.
        columns_.emplace(GroupKey{table, field->ColumnName}, i);
    }
    for (int i = 0; i < dic_->ProcParamCount(); ++i) {
        const TVexorFieldDesc* param = dic_->GetProcParam(i);
        // Parameters go under the bare table name. A selected field that already has the same key
        // keeps its place.
        columns_.emplace(GroupKey{param->TableName, param->ColumnName}, -2);
    }
    for (int t = 0; t < dic_->SelectedTableCount(); ++t) {
        const TVexorTableDesc* desc = dic_->GetSelectedTable(t);
        // Uses the bare resolved name, which is what LoadGroup compares with after it has cut off
        // the part behind "|".
        AddReadOnly(desc->ResolvedName.isEmpty() ? desc->TableName : desc->ResolvedName);
    }
}

void DicLoader::LoadColumns() {
    // The text is set and prepared once for the whole load; ApplyExtension then only changes the
    // parameters, once per column.
    ext_.SetText(QString::fromLatin1(kExtensionSQL));
    ext_.Sql().Prepare();
    // Ends because LoadGroup removes every entry of the group it is given, whether or not the
    // catalogue knows the column.
    while (!columns_.empty()) {
        // A copy: the group's entries, and so the key it comes from, are erased.
        const QString namePart = columns_.begin()->first.first;
        LoadGroup(namePart);
    }
}

TCampo* DicLoader::NewCampo(const QString& fieldName) {
    TCampo* campo = dic_->Add();
    // -1 stands until a catalogue supplies a position; a field the catalogues do not place keeps
    // it.
    campo->SetPosicion(-1);
    campo->Visible = true;
    campo->SetCampo(fieldName);
    return campo;
}

QString DicLoader::FieldNameOf(int tag, const QString& column, bool* wildCard) const {
    *wildCard = false;
    // Negative tags and indexes past the selected fields fall back to the column name. Only a real
    // index can yield an output name or a field that came from a star.
    if (tag < 0 || tag >= dic_->SelectedFieldCount())
        return column;
    const TVexorFieldDesc* field = dic_->GetSelectedField(tag);
    *wildCard = field->Star;
    return field->OutputName;
}

void DicLoader::LoadGroup(const QString& namePart) {
    // Splits the key again: "CLIENTES|A" gives table CLIENTES and prefix "A.", while CLIENTES
    // alone gives an empty prefix. The prefix is used to qualify the column in the system filter.
    const int bar = namePart.indexOf(QLatin1Char('|'));
    const QString table = bar < 0 ? namePart : namePart.left(bar);
    const QString prefix = bar < 0 ? QString() : namePart.mid(bar + 1) + QLatin1Char('.');
    QString values;
    // Starting at begin() is correct because LoadColumns passes the first group in the map, whose
    // entries are adjacent.
    for (auto it = columns_.begin(); it != columns_.end() && it->first.first == namePart; ++it)
        values = AppendToken(values, Quoted(it->first.second), QStringLiteral(","));
    Trace(tlTrace, QStringLiteral("LeeDicInterno ") + table + QLatin1Char('(') + values +
                       QStringLiteral(")..."));
    const MainKind kind = KindOf(one_, table);
    // Run decides from this whether to read the primary key.
    if (table == mainTable_)
        kind_ = kind;
    if (kind == MainKind::Undetermined) {
        Trace(tlWarning, QStringLiteral("No se puede averiguar si \"") + table +
                             QStringLiteral("\" es una tabla o un procedimiento."));
    } else {
        QString text = QString::fromLatin1(kind == MainKind::Procedure ? kProcedureColumnsSQL
                                                                       : kTableColumnsSQL);
        text.replace(QLatin1String("%s"), values);
        Trace(tlTrace, QStringLiteral("leer dic. con: ") + text);
        one_.SetText(text);
        TIBSQL& sql = one_.Sql();
        sql.ParamByName(QStringLiteral("nombreTabla"))->SetAsString(table);
        for (sql.ExecQuery(); !sql.Eof(); sql.Next()) {
            const QString column = Text(sql, "NOMBRE_CAMPO");
            // The query trims the name because the system tables pad it with blanks; the keys were
            // stored trimmed or as analysed, and the comparison is exact.
            const auto found = columns_.find(GroupKey{namePart, column});
            // A second row for the same column, as a join with several matches could give, also
            // ends here, since the first row has already removed the entry.
            if (found == columns_.end()) {
                Trace(tlWarning,
                      QStringLiteral("El campo \"") + table + QLatin1Char('=') + column +
                          QStringLiteral("\" no existe en listaCampos (no debe pasar)."));
                continue;
            }
            bool wildCard = false;
            // The tag must be read before the erase, which invalidates found.
            const QString fieldName = FieldNameOf(found->second, column, &wildCard);
            columns_.erase(found);
            Trace(tlTrace, QStringLiteral("...campo ") + column + QLatin1Char('(') + fieldName +
                               QStringLiteral(")..."));
            TCampo* campo = NewCampo(fieldName);
            campo->WildCard = wildCard;
            campo->NombreTabla = table;
            campo->NombreCampo = column;
            // These three calls go from general to specific. The extension may replace the default
            // filter set from the catalogue row, and the dynamic table may replace label and
            // visibility.
            ApplyCatalogueRow(sql, campo, table);
            ApplyExtension(campo, table, column, prefix);
            ApplyDynamicTable(campo, table, column);
        }
    }
    // Whatever is left had no row in the column query, or the kind was unknown. Such columns still
    // get a field, so the dataset's columns are represented, but without catalogue, type or
    // extension data.
    while (!columns_.empty() && columns_.begin()->first.first == namePart) {
        const QString column = columns_.begin()->first.second;
        bool wildCard = false;
        const QString fieldName = FieldNameOf(columns_.begin()->second, column, &wildCard);
        Trace(tlTrace, QStringLiteral("...campo ") + table + QLatin1Char('.') + column +
                           QLatin1Char('(') + fieldName +
                           QStringLiteral(") no existe en el dic. interno, se crea..."));
        TCampo* campo = NewCampo(fieldName);
        campo->NombreTabla = table;
        campo->NombreCampo = column;
        // Repeats the read-only marks and the table values that ApplyCatalogueRow sets, because
        // that method needs a row and is not called here.
        if (readOnly_.count({table, column})) {
            campo->SoloLecturaSinc = true;
            dic_->SincDest = true;
        }
        if (table == mainTable_) {
            campo->TabTitulo = dic_->Titulo;
            campo->TabGranTabla = dic_->GranTabla;
            campo->TabProtegerNoNulo = dic_->ProtegerNoNulo;
        }
        if (column == QLatin1String("COD_USUARIO"))
            campo->Etiqueta = QStringLiteral("Usuario");
        else if (column == QLatin1String("NOMBRE_INSTALACION"))
            campo->Etiqueta = QStringLiteral("Empresa");
        columns_.erase(columns_.begin());
    }
}

void ApplyProtection(TCampo* campo, const QString& read, const QVariant& write,
                     const QVariant& condition) {
    // N denies and anything else, null included, allows. A null condition leaves CondProteger
    // untouched.
    campo->ProtegerLectura = read == QLatin1String("N");
    campo->ProtegerEscritura = write.toString() == QLatin1String("N");
    if (!condition.isNull())
        campo->CondProteger = condition.toString();
}

QVariant Value(TIBSQL& sql, const char* name) {
    // Keeps null apart from empty text, which ApplyProtection needs for the condition.
    return IsNull(sql, name) ? QVariant() : QVariant(Text(sql, name));
}

void DicLoader::ApplyCatalogueRow(TIBSQL& row, TCampo* campo, const QString& table) {
    if (readOnly_.count({table, campo->NombreCampo})) {
        campo->SoloLecturaSinc = true;
        // One such column is enough to mark the whole dictionary.
        dic_->SincDest = true;
    }
    if (table == mainTable_) {
        campo->TabTitulo = dic_->Titulo;
        campo->TabGranTabla = dic_->GranTabla;
        campo->TabProtegerNoNulo = dic_->ProtegerNoNulo;
    }
    if (!IsNull(row, "RDB$DESCRIPTION"))
        campo->Advertencia = Text(row, "RDB$DESCRIPTION");
    if (!IsNull(row, "ETIQUETA"))
        campo->Etiqueta = Text(row, "ETIQUETA");
    if (!IsNull(row, "DESCRIPCION"))
        campo->Descripcion = Text(row, "DESCRIPCION");
    if (!IsNull(row, "AYUDA"))
        campo->Ayuda = Text(row, "AYUDA");
    if (!IsNull(row, "CAMPO_ETIQUETA"))
        campo->CampoEtiqueta = Text(row, "CAMPO_ETIQUETA");
    if (!IsNull(row, "ANCHURA"))
        campo->Anchura = Number(row, "ANCHURA");
    // A position is taken only for columns of the main table; columns joined from other tables
    // keep the -1 of NewCampo.
    if (!IsNull(row, "POSICION") && table == mainTable_)
        campo->SetPosicion(Number(row, "POSICION"));
    if (!IsNull(row, "ES_CONTRASENA"))
        campo->EsContrasena = IsYes(row, "ES_CONTRASENA");
    if (!IsNull(row, "SOLO_LECTURA"))
        campo->SoloLectura = IsYes(row, "SOLO_LECTURA");
    // The user's own protection row replaces the PUBLIC one as a whole; the two are not merged. If
    // LECTURA is N for PUBLIC and S for the user, reading is not protected.
    if (!IsNull(row, "LECTURA"))
        ApplyProtection(campo, Text(row, "LECTURA"), Value(row, "ESCRITURA"),
                        Value(row, "CONDICION"));
    else if (!IsNull(row, "LECTURAPUBLIC"))
        ApplyProtection(campo, Text(row, "LECTURAPUBLIC"), Value(row, "ESCRITURAPUBLIC"),
                        Value(row, "CONDICIONPUBLIC"));
    // Write protection makes the field read-only only when it is unconditional. With a condition,
    // the field stays writable here and carries the condition in CondProteger.
    if (!campo->SoloLectura && campo->CondProteger.isEmpty())
        campo->SoloLectura = campo->ProtegerEscritura;
    campo->Visible = true;
    if (!IsNull(row, "VISIBLE") && IsYes(row, "VISIBLE"))
        campo->Visible = false;
    if (!IsNull(row, "OJEAR_TABLA")) {
        const QString text = Text(row, "OJEAR_TABLA");
        // An optional part after the slash is the delimiter for multiple selection: "CLIENTES/;"
        // gives table CLIENTES and delimiter ";". Without a slash the delimiter is left alone.
        const int slash = text.indexOf(QLatin1Char('/'));
        campo->OjearTabla = slash < 0 ? text : text.left(slash);
        if (slash >= 0)
            campo->OjearMultiSelDelim = text.mid(slash + 1);
    }
    if (!IsNull(row, "OJEAR_SQL_SELECT"))
        campo->OjearSQL = Text(row, "OJEAR_SQL_SELECT");
    if (!IsNull(row, "OJEAR_DESC")) {
        const QString text = Text(row, "OJEAR_DESC");
        // "NOMBRE: 40" gives description field NOMBRE and width 40. A width that is not a number
        // becomes 0.
        const int colon = text.indexOf(QLatin1Char(':'));
        campo->OjearDescCampo = colon < 0 ? text : text.left(colon);
        if (colon >= 0)
            campo->OjearDescAnchura = text.mid(colon + 1).trimmed().toInt();
    }
    // Comes after the lookup table and its SQL have been read from the row, since both are passed
    // in.
    ResolveOjearCampo(tr_, campo->OjearTabla, campo->OjearSQL, campo->OjearDatos,
                      campo->OjearExcluir, campo->OjearCampo);
    // Codes, numbering, defaults and refresh are applied just for these two classes; a TIBQuery, a
    // TIBSQL or a memory table gets the types below but not these.
    if (qobject_cast<TIBDataSet*>(dataSet_) || qobject_cast<TIBTable*>(dataSet_))
        ApplyDomainAndDefaults(row, campo);
    // Must precede the company rule below, because ApplyTypes overwrites FiltroPorDefecto, with
    // empty text when the catalogue has none.
    ApplyTypes(row, campo);
    if (table.startsWith(QLatin1String("SO3_")) &&
        campo->NombreCampo == QLatin1String("COD_EMPRESA")) {
        // A filter from the catalogue is respected; otherwise the column is limited to the current
        // @EMPRESA. ApplyExtension runs afterwards and can still replace the filter.
        if (campo->FiltroPorDefecto.isEmpty())
            campo->FiltroPorDefecto = QStringLiteral("=@EMPRESA");
        campo->Visible = false;
    }
}

void DicLoader::ApplyDomainAndDefaults(TIBSQL& row, TCampo* campo) {
    // The first three letters of the domain name decide the flags. A domain COD_CLIENTE gives COD
    // and sets Codigo; a generated domain such as RDB$12 gives RDB and sets nothing.
    const QString prefix = Text(row, "RDB$FIELD_SOURCE").trimmed().left(3).toUpper();
    static const QStringList kCodes = {QStringLiteral("CIF"), QStringLiteral("CLA"),
                                       QStringLiteral("COD"), QStringLiteral("DOC"),
                                       QStringLiteral("NOS"), QStringLiteral("SIN")};
    if (kCodes.contains(prefix))
        campo->Codigo = true;
    if (prefix == QLatin1String("CIF")) {
        campo->CorregirCIF = true;
        campo->EsCif = true;
    }
    // NOS and SIN are in the code list as well, so these fields get both Codigo and Sino.
    if (prefix == QLatin1String("NOS") || prefix == QLatin1String("SIN"))
        campo->Sino = true;
    if (prefix == QLatin1String("NUM"))
        campo->Numerador = true;
    if (prefix == QLatin1String("GEN"))
        campo->Generador = true;
    if (!IsNull(row, "VALOR_DEFECTO") && !Text(row, "VALOR_DEFECTO").isEmpty())
        campo->ValDefecto = Text(row, "VALOR_DEFECTO");
    campo->Refrescar = IsYes(row, "REFRESCAR");
}

void DicLoader::ApplyTypes(TIBSQL& row, TCampo* campo) {
    campo->FiltroPorDefecto = Text(row, "FILTRO_POR_DEFECTO");
    // Nulls become 0, so a column without type data has zeros in these members.
    auto small = [&](const char* name) {
        return static_cast<qint16>(IsNull(row, name) ? 0 : Number(row, name));
    };
    campo->RDBFieldType = small("RDB$FIELD_TYPE");
    campo->RDBFieldSubType = small("RDB$FIELD_SUB_TYPE");
    campo->RDBFieldLength = small("RDB$FIELD_LENGTH");
    campo->RDBFieldPrecision = small("RDB$FIELD_PRECISION");
    // Firebird stores the scale as a negative power of ten; NUMERIC(15,2) has -2, kept here as 2.
    campo->RDBFieldScale = static_cast<qint16>(qAbs(small("RDB$FIELD_SCALE")));
    // -1 means that no minimum was given, which keeps it distinct from a minimum of 0.
    campo->MinScale = IsNull(row, "MIN_NRO_DIGITOS") ? -1 : qAbs(Number(row, "MIN_NRO_DIGITOS"));
}

void DicLoader::ApplyExtension(TCampo* campo, const QString& table, const QString& column,
                               const QString& prefix) {
    TIBSQL& sql = ext_.Sql();
    // The previous column's result is closed before the prepared statement is run again with new
    // parameters.
    sql.Close();
    sql.ParamByName(QStringLiteral("nombreTabla"))->SetAsString(table);
    sql.ParamByName(QStringLiteral("nombreCampo"))->SetAsString(column);
    sql.ParamByName(QStringLiteral("codForm"))->SetAsString(formCode_);
    sql.ExecQuery();
    if (sql.Eof())
        return;
    campo->AgrupConsolidacion = Text(sql, "S_COD_AGRUP_CONSOLIDACION");
    // Replaces the filter from the catalogue row only when a value is stored, even an empty one.
    if (!IsNull(sql, "S_FILTRO_POR_DEFECTO"))
        campo->FiltroPorDefecto = Text(sql, "S_FILTRO_POR_DEFECTO");
    if (IsNull(sql, "S_FILTRO_DEL_SISTEMA"))
        return;
    // A TIBSQL is loadable but is no TDataSet, so its fields get no system filter.
    if (auto* ds = qobject_cast<TDataSet*>(dataSet_))
        campo->FiltroDelSistema = BuildFilterWhere(ds, campo->Campo(), prefix + column,
                                                   Text(sql, "S_FILTRO_DEL_SISTEMA"), false);
    // The filters of the separate columns are gathered into one condition for the whole dataset,
    // joined with AND.
    dic_->FiltroDelSistema =
        AppendToken(dic_->FiltroDelSistema, campo->FiltroDelSistema, QStringLiteral(" AND "));
}

void DicLoader::ApplyDynamicTable(TCampo* campo, const QString& table, const QString& column) {
    // Both tests are needed: titles_ is only filled when this table is the main one, and a joined
    // table's columns must not take its titles.
    if (mainTable_ != kDynamicTable || table != kDynamicTable)
        return;
    if (column.startsWith(QLatin1String("TITULO"))) {
        if (!titles_.isEmpty())
            campo->Etiqueta = column == QLatin1String("TITULO_1") ? GetPairName(titles_[0])
                                                                  : GetPairValue(titles_[0]);
        if (column == QLatin1String("TITULO_2"))
            campo->Visible = secondTitles_;
        return;
    }
    if (!column.startsWith(QLatin1Char('V')))
        return;
    bool ok = false;
    const int n = column.mid(1).toInt(&ok);
    if (!ok || n <= 0)
        return;
    QString label;
    if (n < titles_.size()) {
        label = GetPairName(titles_[n]);
        const QString second = GetPairValue(titles_[n]);
        if (!second.isEmpty())
            label += QLatin1Char(' ') + second;
    }
    if (label.isEmpty())
        campo->Visible = false;
    else
        campo->Etiqueta = label;
}

void DicLoader::ReadFormCatalogue() {
    form_.SetText(QString::fromLatin1(kFormSQL));
    TIBSQL& sql = form_.Sql();
    // The code is known here: Run calls this method only after ReadCodes has found rows for it.
    sql.ParamByName(QStringLiteral("COD_APLICACION"))->SetAsString(ApplicationCode());
    sql.ParamByName(QStringLiteral("COD_FORM"))->SetAsString(formCode_);
    sql.ParamByName(QStringLiteral("COD_TABLA"))->SetAsString(dataSetCode_);
    for (sql.ExecQuery(); !sql.Eof(); sql.Next()) {
        const QString name = Text(sql, "NOMBRE_CAMPO");
        TCampo* campo = dic_->FindCampo(name);
        if (!campo) {
            Trace(tlWarning,
                  QStringLiteral("LeeDicInterno no encuentra el dic. interno para el formulario ") +
                      formCode_ + QStringLiteral(", el dataset ") + dataSetCode_ +
                      QStringLiteral(" y el campo ") + name +
                      QStringLiteral(", que si existe en el dic. del formulario (Z_FORM...)."));
            // The form lists a field that the dataset did not supply. It is created with just its
            // name, so the settings below are not lost.
            campo = NewCampo(name);
        }
        if (!IsNull(sql, "VISIBLE")) {
            // From here on, a null keeps what the earlier sources set. Each stored value also sets
            // ExisteDicPersonal, whether it came from a user's row or from the form's own row.
            campo->Visible = IsYes(sql, "VISIBLE");
            dic_->ExisteDicPersonal = true;
        }
        if (!IsNull(sql, "POS_X")) {
            campo->PosX = Number(sql, "POS_X");
            dic_->ExisteDicPersonal = true;
        }
        if (!IsNull(sql, "POS_Y")) {
            campo->PosY = Number(sql, "POS_Y");
            dic_->ExisteDicPersonal = true;
        }
        if (!IsNull(sql, "ANCHURA")) {
            campo->Anchura = Number(sql, "ANCHURA");
            dic_->ExisteDicPersonal = true;
        }
        if (!IsNull(sql, "POSICION")) {
            campo->SetPosicion(Number(sql, "POSICION"));
            dic_->ExisteDicPersonal = true;
        }
        if (!IsNull(sql, "ORDER_BY_POS")) {
            campo->OrderByPos = static_cast<qint16>(Number(sql, "ORDER_BY_POS"));
            // A zero order position is stored but does not count as a personal setting.
            if (campo->OrderByPos != 0)
                dic_->ExisteDicPersonal = true;
        }
    }
}

// The connection's loaded dictionaries, when this load may use them: the dataset's
// transaction is active (the analysis needs it) and the dataset does not ask to read its
// dictionary on every open.
DictionaryCache* CacheFor(const QObject* dataSet, TIBTransaction* tr) {
    // The tests run left to right, so the database is only asked for when there is a transaction.
    if (!tr || !tr->DefaultDatabase() || !tr->InTransaction())
        return nullptr;
    if (IsPublishedProp(dataSet, QStringLiteral("RecargaDic")) &&
        GetPropValue(dataSet, QStringLiteral("RecargaDic")).toBool())
        return nullptr;
    return &DictionaryCache::Of(tr->DefaultDatabase());
}

// Everything a load reads of the dataset, in one text.
QString CacheKey(const QObject* dataSet, bool allColumns, const TStringList* keyFields) {
    // A control character keeps the parts from running together: names AB and C would otherwise
    // give the same text as A and BC.
    const QChar separator(0x1f);
    // The application code is not part of the key, which is why ForgetApplicationCode has to empty
    // the caches too.
    QString key = QString::fromLatin1(dataSet->metaObject()->className());
    key += separator;
    key += QLatin1Char(allColumns ? '1' : '0');
    // A dictionary loaded without reading the primary key cannot serve a caller who wants it, so
    // the two are stored separately.
    key += QLatin1Char(keyFields ? '1' : '0');
    for (const QString& part :
         {dataSet->objectName(), FormCodeOf(dataSet),
          GetStrProp(dataSet, QStringLiteral("TableName")),
          GetStrProp(dataSet, QStringLiteral("Titulo")), GetSelectSQL(dataSet)})
        key += separator + part;
    return key;
}

} // namespace

void LeeDicInt(QObject* dataSet, TDicInterno* dic, bool allColumns, TStringList* keyFields) {
    Trace(tlTrace, QStringLiteral("LeeDicInt..."));
    if (!IsLoadable(dataSet) || !dic) {
        Trace(tlTrace, QStringLiteral("...LeeDicInt (ibDSet no es de tipo correcto o no se ha "
                                      "asignado dicInterno)"));
        return;
    }
    // May be null; the cache is then skipped, and the load ends after the SELECT has been
    // analysed.
    TIBTransaction* tr = GetDataSetTransaction(dataSet);
    DictionaryCache* cache = CacheFor(dataSet, tr);
    // Built from allColumns as the caller gave it, before the steps below may switch it on, so
    // that Take and Keep use the same key.
    const QString key = cache ? CacheKey(dataSet, allColumns, keyFields) : QString();
    if (cache && cache->Take(key, dic, keyFields)) {
        Trace(tlTrace, QStringLiteral("...LeeDicInt"));
        return;
    }
    // Taken before the first read, so the stamp cannot be newer than the data that Keep stores
    // with it.
    const DictionaryCache::Stamp loadedAt = cache ? cache->Now() : DictionaryCache::Stamp{};
    QString mainTable;
    bool analysed = true;
    if (auto* table = qobject_cast<TVexMemoryTable*>(dataSet)) {
        // A memory table is loaded from its table name and needs no analysis, so analysed stays
        // true.
        mainTable = table->TableName();
        allColumns = true;
    } else {
        analysed = ParseSelect(dataSet, &dic->SelectedFields(), &dic->SelectedTables(),
                               &dic->ProcParams());
        // With no selected fields, because the analysis found none, the columns are listed from
        // the system tables instead.
        if (dic->SelectedFieldCount() == 0)
            allColumns = true;
        mainTable = GetDataSetTableName(dataSet);
    }
    // A dataset that executes a procedure may have no table name; the procedure then takes its
    // place as the main object.
    if (mainTable.isEmpty() && allColumns)
        mainTable = ExecutedProcedure(dataSet);

    if (!tr) {
        Trace(tlTrace, QStringLiteral("...LeeDicInt"));
        return;
    }
    // Becomes true only when keyFields is not null, so the list can be dereferenced later. It also
    // tells a key that was read and is empty from one that was not read.
    bool keysRead = false;
    try {
        RunCommittingStarted(tr, [&] {
            // The loader lives inside the callback, so its three statements are destroyed before
            // control returns to RunCommittingStarted.
            DicLoader loader(dataSet, dic, allColumns, tr, mainTable);
            keysRead = loader.Run(keyFields);
        });
    } catch (...) {
        // Done on failure as well, for the fields loaded so far. The exception goes on to the
        // caller, and nothing is put in the cache.
        dic->CheckAdvertencias();
        throw;
    }
    dic->CheckAdvertencias();
    // A statement the analyser could not read is read again, and so is the dynamic table;
    // so is every load until the connection's application code is known.
    if (cache && analysed && !dic->LeerSiempre && ApplicationCode() != kNotRead)
        cache->Keep(key, loadedAt, *dic,
                    keysRead ? std::optional(keyFields->ToQStringList()) : std::nullopt);
    Trace(tlTrace, QStringLiteral("...LeeDicInt"));
}

// Both must go together: the kept dictionaries contain form settings that were read for the old
// code.
void ForgetApplicationCode() {
    ApplicationCode() = kNotRead;
    DictionaryCache::ForgetAll();
}

// The reload argument is passed on as allColumns: true lists the columns from the system tables
// instead of using those of the SELECT. It does not bypass the cache.
void LeeDicInterno(TIBCustomDataSet* dataSet, bool reload) {
    Trace(tlTrace, QStringLiteral("LeeDicInterno..."));
    auto* dic = qobject_cast<TDicInterno*>(dataSet->DicInterno());
    if (dic) {
        // An existing dictionary is emptied and refilled, so pointers to the object itself remain
        // valid, and results of an earlier load do not mix with the new ones.
        dic->Reset();
    } else {
        dic = new TDicInterno;
        dataSet->SetDicInterno(dic);
    }
    LeeDicInt(dataSet, dic, reload, dataSet->PrimaryKeyFields());
    Trace(tlTrace, QStringLiteral("...LeeDicInterno"));
}
