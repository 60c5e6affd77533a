/*
 * Fits datasets to their data dictionary and gives new records their starting values.
 * PreparaDiccionario loads the dictionary, tries to move constant defaults into the insert
 * statement and reads the foreign keys; AplicaDiccionario and OrdenaCampos then carry the entries
 * over to the fields, with a plan kept by the dataset or one made for the call. InicRegistro
 * serves two moments, creation and posting, and takes its input from published properties such as
 * ValorPorDefecto and CampoIncValor. The last part works on texts, lists and fields: insert
 * statements, relation lookup, display formats, field order, key conditions, captions and
 * protection.
 */
#include "data/vexibdataset/dictionary.h"

#include "base/exception.h"
#include "base/properties.h"
#include "base/stringlist.h"
#include "base/trace.h"
#include "base/variants.h"
#include "base/vexutils/programvars.h"
#include "base/vexutils/sqlscan.h"
#include "base/vexutilsbase/datetext.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/condition.h"
#include "data/vexdbutils/datasetlookups.h"
#include "data/vexdbutils/dicloader.h"
#include "data/vexdbutils/dictionarycache.h"
#include "data/vexdbutils/identifiers.h"
#include "data/vexdbutils/metadata.h"
#include "data/vexdbutils/proccalls.h"
#include "data/vexdbutils/startedcommit.h"
#include "data/vexibdataset/dataset.h"
#include "data/vexibdataset/dictionaryplan.h"
#include "data/vexibquery.h"
#include "data/vexibtable.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TFields.h"

#include <algorithm>
#include <memory>

namespace {

const QString kTableName = QStringLiteral("TableName");

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The prefixes are case-sensitive. A default with one of them is evaluated by a statement, and
// other text is a constant.
bool HasDefaultPrefix(const QString& value) {
    return value.startsWith(QLatin1String("A:")) || value.startsWith(QLatin1String("P:"));
}

// Makes text fit between single quotes in SQL: D'Or becomes D''Or.
QString Doubled(const QString& text) {
    QString out = text;
    return out.replace(u'\'', QStringLiteral("''"));
}

// A value the insert walk understands: a parameter, a text literal, a number or NULL.
bool IsPlainValue(const QString& token) {
    if (token.size() > 1 && token.startsWith(u':'))
        return true;
    if (token.startsWith(u'\''))
        return true;
    if (token.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return true;
    bool number = false;
    token.toDouble(&number);
    return number;
}

// Prefers the database's default transaction and falls back to the dataset's own, which may be
// null.
TIBTransaction* RelationsTransaction(const QObject* dataSet) {
    auto* ib = qobject_cast<const TIBCustomDataSet*>(dataSet);
    if (ib && ib->Database() && ib->Database()->DefaultTransaction())
        return ib->Database()->DefaultTransaction();
    return GetDataSetTransaction(dataSet);
}

// The transaction must not be null. Both callers create the statement inside the
// RunCommittingStarted callback, so it is destroyed when the callback ends.
std::unique_ptr<TIBSQL> NewStatement(TIBTransaction* tr, const QString& text) {
    auto sql = std::make_unique<TIBSQL>();
    sql->SetDatabase(tr->DefaultDatabase());
    sql->SetTransaction(tr);
    sql->SQL()->SetText(text);
    return sql;
}

TIBDatabase* DataSetDatabase(const QObject* dataSet) {
    if (auto* ib = qobject_cast<const TIBCustomDataSet*>(dataSet))
        return ib->Database();
    TIBTransaction* tr = GetDataSetTransaction(dataSet);
    return tr ? tr->DefaultDatabase() : nullptr;
}

void SetDefaultParams(TIBSQL& sql, const TDataSet* dataSet, const QString& table) {
    TIBSQLDA* params = sql.Params();
    for (int i = 0; i < params->Count(); ++i) {
        TIBSQLVAR* param = params->Vars(i);
        QString name = param->Name().toUpper();
        // P_CODIGO and CODIGO both take the value of the field CODIGO. A parameter that matches no
        // field is left unset.
        if (name.startsWith(QLatin1String("P_")))
            name = name.mid(2);
        // Tested before the fields, so a field named TABLA cannot replace the table name.
        if (name == QLatin1String("TABLA") || name == QLatin1String("NOMBRE_TABLA") ||
            name == QLatin1String("NOM_TABLA"))
            param->SetAsString(table);
        else if (TField* field = dataSet->FindField(name))
            param->SetAsVariant(field->Value());
    }
}

// Evaluates an "A:" or "P:" default into the field; False for a constant.
bool EvaluateDefault(TDataSet* dataSet, TField* field, const QString& value, const QString& table) {
    if (!HasDefaultPrefix(value))
        return false;
    // The text behind the first "=" is the statement to run; without "=", the text behind the
    // prefix names a procedure.
    const int eq = value.indexOf(u'=');
    QString statement;
    if (eq >= 0) {
        statement = value.mid(eq + 1);
    } else if (TIBDatabase* db = DataSetDatabase(dataSet)) {
        const TIBFBTable procedure(db, value.mid(2).trimmed());
        statement = procedure.ExecuteProcedureSQLText();
        // Stores the composed statement behind the name, so "P:NUM" becomes "P:NUM=" plus the
        // statement. The next evaluation finds the "=" and skips the procedure lookup until the
        // property is set again.
        SetPropValue(field, QStringLiteral("ValorPorDefecto"), value + u'=' + statement);
    }
    TIBTransaction* tr = GetDataSetTransaction(dataSet);
    // Still true with nothing to run: on false ApplyCreationDefaults would write the prefixed text
    // itself into the field.
    if (statement.trimmed().isEmpty() || !tr)
        return true;
    RunCommittingStarted(tr, [&] {
        auto sql = NewStatement(tr, statement);
        sql->Prepare();
        SetDefaultParams(*sql, dataSet, table);
        sql->ExecQuery();
        // Only the first column of the first row counts; without a row the field keeps its value.
        if (sql->GetFieldCount() > 0 && !sql->Eof()) {
            Trace(tlTrace, QStringLiteral("  ") + statement + QStringLiteral(": ") +
                               sql->Fields(0)->AsString());
            field->SetAsVariant(sql->Fields(0)->AsVariant());
        }
    });
    return true;
}

void ApplyCreationDefaults(TDataSet* dataSet, const QString& table, bool postSoloAlCambiar) {
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        TField* field = dataSet->Fields()[i];
        const QString value = GetStrProp(field, QStringLiteral("ValorPorDefecto"));
        // "P:" defaults are held back for posting, where ApplyKeyDefaults evaluates them for key
        // fields, so a record that is given up does not run their procedures.
        if (!value.isEmpty() && !value.startsWith(QLatin1String("P:"))) {
            Trace(tlTrace, QStringLiteral("InicRegistro ") + table + u'.' + field->FieldName() +
                               QStringLiteral(" con ") + value);
            // A default that fails to evaluate, or a constant the field rejects, is only traced,
            // and the remaining fields still get theirs.
            try {
                if (!EvaluateDefault(dataSet, field, value, table))
                    field->SetAsVariant(value);
            } catch (const std::exception& e) {
                Trace(tlTrace, QStringLiteral("InicRegistro: ") + QString::fromUtf8(e.what()));
            }
        }
        if (field->DataType() == ftFloat && postSoloAlCambiar)
            field->SetAsFloat(0);
    }
}

void ApplyKeyDefaults(TDataSet* dataSet, const QString& table) {
    for (const QString& key : DataSetKeys(dataSet)) {
        TField* field = dataSet->FindField(key);
        // A key already filled by the user or by OnInicRegistro is kept.
        if (!field || !field->IsNull())
            continue;
        const QString value = GetStrProp(field, QStringLiteral("ValorPorDefecto"));
        if (!value.startsWith(QLatin1String("P:")))
            continue;
        Trace(tlTrace, QStringLiteral("InicRegistro pk ") + table + u'.' + field->FieldName() +
                           QStringLiteral(" con ") + value);
        // There is no handler here, unlike at creation: a failing key default stops the post.
        EvaluateDefault(dataSet, field, value, table);
    }
}

// The line number computed by UT_GEN_NRO_LINEA when the record is posted.
void CounterFromDatabase(TDataSet* dataSet, TField* field, const QString& table,
                         const QString& campoInc, const QString& value) {
    // Comes first because it throws when a leading key field is null, and then the InsercionManual
    // flag is still untouched.
    const QString condition = LineCounterKeyCondition(dataSet, DataSetKeys(dataSet));
    // The flag must be read before it is cleared below; the procedure receives it as "S" or "N".
    const bool manual = GetBoolProp(dataSet, QStringLiteral("InsercionManual"));
    SetPropValue(dataSet, QStringLiteral("InsercionManual"), false);
    const QString flag = manual ? QStringLiteral("S") : QStringLiteral("N");
    Trace(tlTrace, QStringLiteral("InicRegistro poner campo incr. ") + table + u'.' + campoInc +
                       QStringLiteral(" usando UT_GEN_NRO_LINEA"));
    // toLongLong gives 0 for an empty or non-numeric value, so the procedure then receives 0.
    const QVariantList inputs = {table, campoInc, value.toLongLong(), condition, flag};
    const QVariantList outputs = ExecuteProcedure(GetDataSetTransaction(dataSet),
                                                  QStringLiteral("UT_GEN_NRO_LINEA"), inputs, false)
                                     .toList();
    const QVariant number = outputs.isEmpty() ? Null() : outputs.first();
    field->SetAsLargeInt(VarToInt64(number));
    Trace(tlTrace, QStringLiteral("UT_GEN_NRO_LINEA(") + table + QStringLiteral(", ") + campoInc +
                       QStringLiteral(", ") + value + QStringLiteral(", ") + condition +
                       QStringLiteral(", ") + flag + QStringLiteral("): ") + VarToStr(number));
}

void InitLineCounter(TDataSet* dataSet, const QString& table, bool alGrabar) {
    const QString campoInc = GetStrProp(dataSet, QStringLiteral("CampoInc"));
    const QString prepared = GetStrProp(dataSet, QStringLiteral("CampoIncValor"));
    const bool lastVal = prepared.startsWith(QLatin1String("lastVal:"));
    // Cuts the eight characters of "lastVal:". A prepared "25" is written to the field at
    // creation, while "lastVal:25" waits for the post and passes 25 to the procedure.
    const QString value = lastVal ? prepared.mid(8) : prepared;
    TField* field = campoInc.isEmpty() ? nullptr : dataSet->FindField(campoInc);
    if (!field)
        return;
    if (!alGrabar && !lastVal) {
        // Nothing prepared leaves the field as it is.
        if (value.isEmpty())
            return;
        Trace(tlTrace, QStringLiteral("InicRegistro poner campo incr. ") + table + u'.' + campoInc +
                           QStringLiteral(" con ") + value);
        field->SetAsLargeInt(value.toLongLong());
    } else if (alGrabar && lastVal && field->IsNull()) {
        const QString prefix = QStringLiteral("No se puede averiguar ningún valor para ") +
                               campoInc + QStringLiteral(": ");
        // Both handlers rethrow with the counter's name in front, so the post stops with a message
        // that says which field got no number. The framework's exception comes first because its
        // text is taken from Message().
        try {
            CounterFromDatabase(dataSet, field, table, campoInc, value);
        } catch (const Exception& e) {
            throw Exception(prefix + e.Message());
        } catch (const std::exception& e) {
            throw Exception(prefix + QString::fromUtf8(e.what()));
        }
    }
}

} // namespace

// --- Members of the framework's dataset classes ---

TDicInterno* DataSetDictionary(const QObject* dataSet) {
    if (auto* ib = qobject_cast<const TIBCustomDataSet*>(dataSet))
        return qobject_cast<TDicInterno*>(ib->DicInterno());
    if (auto* mem = qobject_cast<const TVexMemoryTable*>(dataSet))
        return mem->DicInterno();
    return nullptr;
}

TRels* DataSetRels(const QObject* dataSet) {
    if (auto* vex = qobject_cast<const TVexIBDataSet*>(dataSet))
        return vex->Rels();
    if (auto* query = qobject_cast<const TVexIBQuery*>(dataSet))
        return query->Rels();
    if (auto* table = qobject_cast<const TVexIBTable*>(dataSet))
        return table->Rels();
    return nullptr;
}

// Null means that no plan outlives the call, and AplicaDiccionario and OrdenaCampos then use a
// temporary one.
TDictionaryPlan* DataSetDictionaryPlan(const QObject* dataSet) {
    if (auto* vex = qobject_cast<const TVexIBDataSet*>(dataSet))
        return vex->DictionaryPlan();
    return nullptr;
}

// The order of the list matters: LineCounterKeyCondition treats the last key as the counter.
QStringList DataSetKeys(const QObject* dataSet) {
    QStringList keys;
    if (auto* list =
            qobject_cast<TStringList*>(GetObjectProp(dataSet, QStringLiteral("PrimaryKeyFields"))))
        for (int i = 0; i < list->Count(); ++i)
            keys << list->Strings(i);
    return keys;
}

TIBSQL* DataSetInsertStatement(const QObject* dataSet) {
    if (auto* vex = qobject_cast<const TVexIBDataSet*>(dataSet))
        return vex->QInsert();
    return nullptr;
}

// --- The routines ---

void PreparaDiccionario(TDataSet* dataSet) {
    if (auto* ib = qobject_cast<TIBCustomDataSet*>(dataSet))
        LeeDicInterno(ib, false);
    // Filled only when empty, so a table name set beforehand wins.
    if (IsPublishedProp(dataSet, kTableName) && GetStrProp(dataSet, kTableName).isEmpty())
        SetPropValue(dataSet, kTableName, GetDataSetTableName(dataSet));
    // Read without copying borrowed entries; an entry is written only when its default moved.
    if (TDicInterno* dic = DataSetDictionary(dataSet))
        for (int i = 0; i < dic->EntryCount(); ++i) {
            const TCampo* e = dic->Entry(i);
            if (!e->ValDefecto.isEmpty() && InsertaValDef(dataSet, e->Campo(), e->ValDefecto))
                dic->GetCampo(i)->ValDefecto.clear();
        }
    LeeRelaciones(dataSet);
}

// Changes the text without raising OnSQLChanging. The handler has to come back on the error path
// as well, or later changes to the statement would go unnoticed.
void ReplaceInsertText(TIBSQL* statement, const QString& text) {
    TNotifyEvent notice = statement->OnSQLChanging;
    statement->OnSQLChanging = {};
    try {
        statement->SQL()->SetText(text);
    } catch (...) {
        statement->OnSQLChanging = notice;
        throw;
    }
    statement->OnSQLChanging = notice;
}

// True lets PreparaDiccionario clear the default in the dictionary entry; false keeps it there for
// the record.
bool InsertaValDef(TDataSet* dataSet, const QString& fieldName, const QString& defaultValue) {
    // The table composes its insert per record: it keeps the constant itself.
    if (auto* table = qobject_cast<TVexIBTable*>(dataSet))
        return table->KeepInsertConstant(fieldName, defaultValue);
    TIBSQL* statement = DataSetInsertStatement(dataSet);
    if (!statement)
        return true;
    QString newText;
    const bool result =
        InsertDefaultIntoStatement(statement->SQL()->Text(), fieldName, defaultValue, newText);
    // An empty text means that the statement stays as it is, whatever the result says.
    if (!newText.isEmpty())
        ReplaceInsertText(statement, newText);
    return result;
}

void LeeRelaciones(TDataSet* dataSet) {
    TRels* rels = DataSetRels(dataSet);
    if (!rels)
        return;
    const QString table = GetDataSetTableName(dataSet);
    if (table.isEmpty())
        return;
    // Cleared before the transaction is looked up, so a dataset without one ends with an empty
    // list and not with relations of an earlier read.
    rels->Clear();
    TIBTransaction* tr = RelationsTransaction(dataSet);
    if (!tr)
        return;
    // Foreign keys change only with the metadata: the connection keeps what it read.
    DictionaryCache* cache =
        tr->DefaultDatabase() ? &DictionaryCache::Of(tr->DefaultDatabase()) : nullptr;
    if (cache && cache->TakeRelations(table, rels))
        return;
    // Taken before the query and handed to KeepRelations afterwards; a count taken later would
    // hide a drop of the cache that happened during the read.
    const quint64 drops = cache ? cache->Now().drops : 0;
    RunCommittingStarted(tr, [&] {
        // Returns one row per foreign key column, paired with the referenced column at the same
        // position. The order by index and position is needed by the Muestra logic below and by
        // FindRelation, which both expect the columns of a key side by side.
        auto sql = NewStatement(
            tr, QStringLiteral(
                    "select relc.rdb$index_name,ise.rdb$field_name, ise.rdb$field_position,"
                    "relc2.rdb$relation_name,ise2.rdb$field_name from rdb$index_segments ise join "
                    "rdb$relation_constraints relc on relc.rdb$index_name=ise.rdb$index_name join "
                    "rdb$ref_constraints rec on rec.rdb$constraint_name=relc.rdb$constraint_name "
                    "join rdb$relation_constraints relc2 on "
                    "relc2.rdb$constraint_name=rec.rdb$const_name_uq join rdb$index_segments ise2 "
                    "on relc2.rdb$index_name=ise2.rdb$index_name and "
                    "ise2.rdb$field_position=ise.rdb$field_position where "
                    "relc.rdb$relation_name=:NomTabla order by relc.rdb$index_name, "
                    "ise.rdb$field_position"));
        // Otherwise ExecQuery would fetch the first row itself, and the first Next() in the loop
        // would skip it.
        sql->GoToFirstRecordOnExecute = false;
        // The system tables hold the bare name, so quotes around the identifier would find
        // nothing.
        sql->ParamByName(QStringLiteral("NomTabla"))->SetAsString(UnquoteName(table));
        sql->ExecQuery();
        TRel* previous = nullptr;
        while (sql->Next()) {
            TRel* rel = rels->Add();
            // System table names can come padded with blanks, which would break the later name
            // comparisons.
            rel->NomIndex = sql->Fields(0)->AsString().trimmed();
            rel->Campo = sql->Fields(1)->AsString().trimmed();
            rel->Posicion = static_cast<int>(sql->Fields(2)->AsInt64());
            rel->TablaRel = sql->Fields(3)->AsString().trimmed();
            rel->CampoRel = sql->Fields(4)->AsString().trimmed();
            rel->Muestra = true;
            // Leaves Muestra set on the last column of a key only. For a key (EMPRESA, CLIENTE)
            // with positions 0 and 1, reading CLIENTE clears the mark on EMPRESA.
            if (rel->Posicion >= 1 && previous && previous->NomIndex == rel->NomIndex)
                previous->Muestra = false;
            previous = rel;
        }
    });
    // An exception that leaves the query skips this, so a half-read list is not kept.
    if (cache)
        cache->KeepRelations(table, drops, *rels);
}

bool BuscaRelacion(const QObject* dataSet, const QString& fieldName, QString& tablaRel,
                   QString& campoRel, QString& camposDatos, QString& camposExcluir) {
    // Cleared here as well, because without a relation list FindRelation is not reached and old
    // values would remain.
    tablaRel.clear();
    campoRel.clear();
    camposDatos.clear();
    camposExcluir.clear();
    const TRels* rels = DataSetRels(dataSet);
    return rels && FindRelation(*rels, fieldName, tablaRel, campoRel, camposDatos, camposExcluir);
}

void InicRegistro(TDataSet* dataSet, bool alGrabar) {
    const QString table = GetDataSetTableName(dataSet);
    if (!alGrabar)
        ApplyCreationDefaults(dataSet, table,
                              GetBoolProp(dataSet, QStringLiteral("PostSoloAlCambiar")));
    else
        ApplyKeyDefaults(dataSet, table);
    // Must follow the key defaults: the counter's condition needs the preceding key fields filled.
    if (IsPublishedProp(dataSet, QStringLiteral("CampoInc")))
        InitLineCounter(dataSet, table, alGrabar);
}

// Gives a writable entry. Code that only reads uses ReadCampoDic, as the caption and protection
// routines below do.
TCampo* GetCampoDic(const QObject* dataSet, const QString& fieldName) {
    TDicInterno* dic = DataSetDictionary(dataSet);
    return dic ? dic->FindCampo(fieldName) : nullptr;
}

const TCampo* ReadCampoDic(const QObject* dataSet, const QString& fieldName) {
    const TDicInterno* dic = DataSetDictionary(dataSet);
    return dic ? dic->FindEntry(fieldName) : nullptr;
}

void AplicaDiccionario(TDataSet* dataSet) {
    if (!qobject_cast<TIBCustomDataSet*>(dataSet) && !qobject_cast<TVexMemoryTable*>(dataSet))
        return;
    if (TDictionaryPlan* kept = DataSetDictionaryPlan(dataSet)) {
        kept->Apply(dataSet);
        return;
    }
    // A dataset that keeps no plan gets one for this call, so nothing carries over to its next
    // open.
    TDictionaryPlan once;
    once.Apply(dataSet);
}

void OrdenaCampos(TDataSet* dataSet) {
    const TDicInterno* dic = DataSetDictionary(dataSet);
    if (!dic)
        return;
    if (TDictionaryPlan* kept = DataSetDictionaryPlan(dataSet)) {
        kept->Order(dataSet, *dic);
        return;
    }
    TDictionaryPlan once;
    once.Order(dataSet, *dic);
}

// --- Pure pieces ---

namespace {

// "INSERT INTO table (columns) VALUES (values)" with plain values, in parts.
struct TPlainInsert {
    QString table;
    // columns[i] belongs to values[i], so both lists must grow together and keep the same length.
    QStringList columns;
    QStringList values;

    // Writes the statement anew on one line; the spacing and line breaks of the source text are
    // not kept.
    QString Text() const {
        return QStringLiteral("INSERT INTO ") + table + u'(' + columns.join(QStringLiteral(", ")) +
               QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) + u')';
    }
};

void InsertTokens(const QString& text, TStringList& tokens) {
    QString rest;
    TokenizeStr(text, QStringLiteral("\"0),() \t\n\r\""), false, true, -1, tokens,
                sfString | sfQuotedIdent, sfBlockComment | sfLineComment, QString(), false, rest);
}

// False for another form (RETURNING, an expression as a value ...).
bool ReadPlainInsert(const TStringList& tokens, TPlainInsert& insert) {
    const int count = tokens.Count();
    // INSERT, INTO, the table and VALUES make four tokens, so at least one column and one value
    // must remain, and the rest must split in half.
    if (count < 6 || (count - 4) % 2 != 0)
        return false;
    // INSERT INTO T (A, B) VALUES (:A, 5) gives 8 tokens, so VALUES is expected at 2 + 3 = 5.
    // Column A at 3 then pairs with the value at 5 + 3 - 2 = 6, and B at 4 with the one at 7.
    const int valuesAt = (count - 4) / 2 + 3;
    if (tokens[0].toUpper() != QLatin1String("INSERT") ||
        tokens[1].toUpper() != QLatin1String("INTO") ||
        tokens[valuesAt].toUpper() != QLatin1String("VALUES"))
        return false;
    insert.table = tokens[2];
    for (int i = 3; i < valuesAt; ++i) {
        const QString value = tokens[valuesAt + i - 2];
        // One value of another kind rejects the whole statement. The insert may be partly filled
        // by then, so it must not be used after false.
        if (!IsPlainValue(value))
            return false;
        insert.columns << tokens[i];
        insert.values << value;
    }
    return true;
}

} // namespace

bool InsertDefaultIntoStatement(const QString& statement, const QString& fieldName,
                                const QString& defaultValue, QString& newStatement) {
    newStatement.clear();
    const QString text = statement.trimmed();
    if (text.isEmpty())
        return true;
    Trace(tlTrace, QStringLiteral("InsertaValDef(") + text + u')');
    TStringList tokens;
    InsertTokens(text, tokens);
    Trace(tlTrace, QStringLiteral("  TokenizeStr: ") + tokens.CommaText());
    // Another form keeps the default on the record.
    TPlainInsert insert;
    if (!ReadPlainInsert(tokens, insert))
        return false;
    // The column is already named. With a parameter the value comes from the record, which must
    // keep the default, hence false; a fixed value in the statement already settles it, hence
    // true.
    for (int i = 0; i < insert.columns.size(); ++i)
        if (insert.columns[i].toUpper() == fieldName.toUpper())
            return !insert.values[i].startsWith(u':');
    // A default that has to be evaluated cannot be written as a literal, so the statement is left
    // alone.
    if (HasDefaultPrefix(defaultValue))
        return true;
    insert.columns << fieldName;
    // Quoted whatever the field's type, leaving the conversion to the database. With field B and
    // default N, INSERT INTO T (A) VALUES (:A) becomes INSERT INTO T (A, B) VALUES (:A, 'N').
    insert.values << u'\'' + Doubled(defaultValue) + u'\'';
    newStatement = insert.Text();
    Trace(tlTrace, QStringLiteral("-> ") + newStatement);
    return true;
}

QString InsertWithoutColumns(const QString& statement, const QStringList& columns) {
    TStringList tokens;
    InsertTokens(statement.trimmed(), tokens);
    TPlainInsert insert;
    // A statement in another form comes back unchanged, with all its columns.
    if (columns.isEmpty() || !ReadPlainInsert(tokens, insert))
        return statement;
    // The names in columns must be written as UnquoteName returns them, because contains()
    // compares them exactly, letter case included.
    TPlainInsert kept{insert.table, {}, {}};
    for (int i = 0; i < insert.columns.size(); ++i)
        if (!columns.contains(UnquoteName(insert.columns[i]))) {
            kept.columns << insert.columns[i];
            kept.values << insert.values[i];
        }
    return kept.Text();
}

bool FindRelation(const TRels& rels, const QString& fieldName, QString& tablaRel, QString& campoRel,
                  QString& camposDatos, QString& camposExcluir) {
    tablaRel.clear();
    campoRel.clear();
    camposDatos.clear();
    camposExcluir.clear();
    for (int i = 0; i < rels.Count(); ++i) {
        const TRel* rel = rels.GetItem(i);
        // Only the last column of a foreign key can match. For a key (EMPRESA, CLIENTE), CLIENTE
        // finds it and EMPRESA does not; when several keys match, the first in the list wins.
        if (!rel->Muestra || !SameName(rel->Campo, fieldName))
            continue;
        tablaRel = rel->TablaRel;
        campoRel = rel->CampoRel;
        QStringList datos, excluir;
        // Walks back over the earlier columns of the same key, so a match on C in a key (A, B, C)
        // gives "B;A". Both lists are built in the same order and pair up by position.
        for (int j = i - 1; j >= 0 && rels.GetItem(j)->NomIndex == rel->NomIndex; --j) {
            excluir << rels.GetItem(j)->CampoRel;
            datos << rels.GetItem(j)->Campo;
        }
        camposDatos = datos.join(u';');
        camposExcluir = excluir.join(u';');
        return true;
    }
    return false;
}

QString ScaleDisplayFormat(int scale, int minScale, const QString& minEscala) {
    // A negative minScale means that minEscala decides, and a text that is no whole number gives
    // 2.
    int k = minScale;
    if (k < 0) {
        bool ok = false;
        k = minEscala.trimmed().toInt(&ok);
        if (!ok)
            k = 2;
    }
    k = std::max(k, 0);
    // Zeros are decimals that always show, "#" the optional ones. Scale 4 with a minimum of 2
    // gives "#0.00##"; scale 2 with a minimum of 3 gives "#0.000", as the minimum wins.
    return QStringLiteral("#0.") + QString(k, u'0') + QString(std::max(scale - k, 0), u'#');
}

QStringList OrderedFieldNames(const QStringList& fields,
                              const QList<QPair<QString, int>>& entries) {
    QStringList order = fields;
    auto indexOf = [&](const QString& name) {
        for (int i = 0; i < order.size(); ++i)
            if (SameName(order[i], name))
                return i;
        return -1;
    };
    // Entries with a negative position or without a matching field do not take part; their fields
    // stay among the unpositioned ones.
    QList<QPair<QString, int>> positioned;
    for (const auto& e : entries)
        if (e.second >= 0 && indexOf(e.first) >= 0)
            positioned << e;
    // The placing below needs ascending positions, so that a later move does not shift fields
    // already placed further left. With equal positions the later entry is placed last and ends in
    // front.
    std::stable_sort(positioned.begin(), positioned.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    // Moving them all to the end first closes up the unpositioned fields. With A, B, C, D and the
    // positions C=0, A=2 this gives B, D, C, A, and the next loop turns it into C, B, A, D.
    for (const auto& e : positioned)
        order.move(indexOf(e.first), order.size() - 1);
    // The clamp sends a position beyond the end to the last place: 9 among four fields becomes 3.
    for (const auto& e : positioned)
        order.move(indexOf(e.first), std::clamp(e.second, 0, static_cast<int>(order.size()) - 1));
    return order;
}

QString LineCounterKeyCondition(const TDataSet* dataSet, const QStringList& keys) {
    QStringList parts;
    // Stops before the last key, the counter itself. Keys EMPRESA, PEDIDO, LINEA with 1 and 25
    // give "EMPRESA=1 and PEDIDO=25"; a single key gives an empty condition.
    for (int i = 0; i + 1 < keys.size(); ++i) {
        TField* field = dataSet->FindField(keys[i]);
        // A missing key value would widen the condition to lines of other records, so it raises
        // instead.
        if (!field || field->IsNull())
            throw Exception(QStringLiteral("No se ha inicializado la clave ") + keys[i]);
        const TFieldType type = field->DataType();
        // A decimal comma from the locale would not be valid SQL: 1,5 is written as 1.5.
        if (qobject_cast<TNumericField*>(field))
            parts << keys[i] + u'=' + field->AsString().replace(u',', u'.');
        else if (type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp)
            parts << keys[i] + QStringLiteral("='") + DateTimeToISOText(field->AsDateTime()) +
                         u'\'';
        else
            parts << keys[i] + QStringLiteral("='") + Doubled(field->AsString()) + u'\'';
    }
    return parts.join(QStringLiteral(" and "));
}

void TakeDictionaryCaptions(TDataSet* dataSet) {
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        TField* field = dataSet->Fields()[i];
        const TCampo* e = ReadCampoDic(dataSet, field->FieldName());
        TField* source =
            e && !e->CampoEtiqueta.isEmpty() ? dataSet->FindField(e->CampoEtiqueta) : nullptr;
        if (!source)
            continue;
        QString text;
        // The caption is a value of the current record, so it can differ from record to record. If
        // reading it fails or gives an empty text, the field keeps the label it had.
        try {
            text = source->AsString();
        } catch (const std::exception&) {
            text.clear();
        }
        if (!text.isEmpty())
            field->SetDisplayLabel(text);
    }
}

void ProtectFields(TDataSet* dataSet, const TStringList& protectedFields, bool skipReadOnly) {
    for (int i = 0; i < protectedFields.Count(); ++i) {
        auto* field = qobject_cast<TField*>(protectedFields.Objects(i));
        // With skipReadOnly, a field that is already read-only is passed over, so its condition
        // cannot unlock it.
        if (!field || (skipReadOnly && field->ReadOnly()))
            continue;
        const TCampo* e = ReadCampoDic(dataSet, field->FieldName());
        // A dictionary entry wins over the condition stored in the list, even when its own
        // condition is empty.
        const QString condition = e ? e->CondProteger : protectedFields.Strings(i);
        try {
            const QVariant result = EvaluateCondition(dataSet, condition);
            // Only a boolean result changes the field, in both directions; with another type it
            // stays as it was.
            if (result.metaType() == QMetaType::fromType<bool>())
                field->SetReadOnly(result.toBool());
        } catch (const std::exception& error) {
            // The error is traced and the loop goes on, so one bad condition does not leave the
            // later fields unprotected.
            Trace(tlError, QStringLiteral("Error al proteger un campo: ") + MessageOf(error));
        }
    }
}

// Commit-retaining makes the changes permanent but keeps the transaction open, so open cursors
// survive it. A null or inactive transaction is ignored.
void CommitRetainingUnlessDelayed(TIBTransaction* transaction, bool delayCommit) {
    if (!delayCommit && transaction && transaction->InTransaction())
        transaction->CommitRetaining();
}
