/*
 * Works out, from the Firebird catalogue, which column a look-up searches and which SQL finds the
 * highest counter of a master row. ReadCatalogue runs the catalogue queries for both tasks, and
 * the primary or foreign key columns it returns drive the rest. ResolveOjearCampo rewrites its
 * arguments in place and lets the SQL text override what the table gave. BuildMaxCounterSQL only
 * builds a statement, with the detail fields as named parameters for the caller to fill, and gives
 * an empty text when no condition can be formed.
 */
#include "data/vexdbutils/lookupsql.h"

#include "base/asciicase.h"
#include "base/stringlist.h"
#include "base/trace.h"
#include "base/vexutils/sqlscan.h"
#include "base/vexutilsbase/texthelpers.h"
#include "data/vexdbutils/identifiers.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/transactionscope.h"

#include <QList>
#include <QStringList>

#include <utility>

namespace {

const char* const kKeySQL =
    "select a.RDB$FIELD_NAME from RDB$INDEX_SEGMENTS a join RDB$RELATION_CONSTRAINTS b on "
    "a.RDB$INDEX_NAME = b.RDB$INDEX_NAME where b.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and "
    "b.RDB$RELATION_NAME = :nombreTabla order by a.RDB$FIELD_POSITION ";

// The same key as kKeySQL but from the last column to the first, the order in which KeyConditions
// builds its conditions.
const char* const kKeyDescSQL =
    "select a.RDB$FIELD_NAME from RDB$INDEX_SEGMENTS a join RDB$RELATION_CONSTRAINTS b on "
    "a.RDB$INDEX_NAME = b.RDB$INDEX_NAME where b.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and "
    "b.RDB$RELATION_NAME = :nomTabla order by a.RDB$FIELD_POSITION desc ";

// Of several foreign keys whose last column is the field, the one with the greatest name.
const char* const kForeignKeySQL =
    "select ise.rdb$field_name, relc2.rdb$relation_name, ise2.rdb$field_name from "
    "rdb$index_segments ise join rdb$relation_constraints relc on "
    "relc.rdb$index_name=ise.rdb$index_name join rdb$ref_constraints rec on "
    "rec.rdb$constraint_name=relc.rdb$constraint_name join rdb$relation_constraints relc2 on "
    "relc2.rdb$constraint_name=rec.rdb$const_name_uq join rdb$index_segments ise2 on "
    "relc2.rdb$index_name=ise2.rdb$index_name and "
    "ise2.rdb$field_position=ise.rdb$field_position where relc.rdb$constraint_name = (   "
    "select max(relc3.rdb$constraint_name)   from rdb$relation_constraints relc3 join "
    "rdb$index_segments ise3 on relc3.rdb$index_name = ise3.rdb$index_name   where "
    "relc3.rdb$constraint_type = 'FOREIGN KEY'   and relc3.rdb$relation_name = :nomTabla   "
    "and ise3.rdb$field_name = :nomCampo   and not exists (select 1 from rdb$index_segments "
    "ise4                   where ise4.rdb$index_name = ise3.rdb$index_name                   "
    "and ise4.rdb$field_position > ise3.rdb$field_position)) order by ise.rdb$field_position ";

using Row = QStringList;
using Parameters = QList<std::pair<QString, QString>>;

// The rows of a catalogue query, texts trimmed (the catalogue pads its names). Names given
// as parameters go through UnquoteName, the rule the server applies to them in SQL.
QList<Row> ReadCatalogue(TIBTransaction* tr, const char* sql, const Parameters& parameters) {
    // The inner block destroys the query before the rollback, so no statement is still open on the
    // transaction when the scope ends it.
    TransactionScope scope(tr);
    QList<Row> rows;
    {
        TIBSQL query;
        query.SetTransaction(tr);
        query.SQL()->SetText(QString::fromLatin1(sql));
        // A table given as clientes is searched as CLIENTES, while a quoted "Clientes" keeps its
        // case. Without this step the comparison with the stored name would fail for small
        // letters.
        for (const auto& [name, value] : parameters)
            query.ParamByName(name)->SetAsString(UnquoteName(value));
        for (query.ExecQuery(); !query.GetEOF(); query.Next()) {
            Row row;
            for (int i = 0; i < query.GetFieldCount(); ++i)
                row << TrimText(query.GetFields(i)->GetAsString());
            rows << row;
        }
    }
    scope.Rollback();
    return rows;
}

QStringList KeyColumns(TIBTransaction* tr, const QString& table) {
    QStringList columns;
    // Catalogue names are exact, so upperCaseOnly is true: a column stored as Codigo comes back in
    // double quotes, ready for SQL. The exclusions are compared with this written form.
    for (const Row& row : ReadCatalogue(tr, kKeySQL, {{QStringLiteral("nombreTabla"), table}}))
        columns << QuoteName(row[0], true);
    return columns;
}

// The first key column not in the ";"-separated exclusions.
QString FirstKeyColumnNotExcluded(const QStringList& columns, const QString& excluded) {
    // The semicolons around both sides make whole names match: excluding CODIGO_POSTAL does not
    // exclude CODIGO. The comparison is case-sensitive.
    const QString list = u';' + excluded + u';';
    for (const QString& column : columns)
        if (!list.contains(u';' + column + u';'))
            return column;
    return QString();
}

// "TABLE:v1;v2": the values fix the first key columns; the next one is the look-up column.
void SplitFixedValues(TIBTransaction* tr, QString& ojearTabla, QString& ojearDatos,
                      QString& ojearExcluir, QString& ojearCampo) {
    // The caller has checked that there is a colon. The first one splits, so any later colon stays
    // in the values.
    const qsizetype colon = ojearTabla.indexOf(u':');
    ojearDatos = ojearTabla.mid(colon + 1);
    ojearTabla = ojearTabla.left(colon);
    // For PEDIDOS:1;A with the key EMPRESA, SERIE, NUMERO, two values are fixed: ojearTabla
    // becomes PEDIDOS, ojearDatos "1;A", ojearExcluir "EMPRESA;SERIE" and ojearCampo NUMERO.
    const int fixed = WordCount(ojearDatos, TCharSet(QStringLiteral(";")), false);
    const QStringList columns = KeyColumns(tr, ojearTabla);
    // With as many values as key columns, or more, none is left to look up: ojearCampo stays
    // empty, though the table and its values remain split. A table without a primary key ends here
    // too.
    if (columns.size() <= fixed) {
        ojearExcluir.clear();
        return;
    }
    ojearExcluir = columns.mid(0, fixed).join(u';');
    ojearCampo = columns[fixed];
}

// "select CODIGO, ..." or "select CODIGO from ..." names the look-up column.
void TakeColumnOfSelect(const QString& ojearSQL, QString& ojearCampo) {
    static const QString wordsAndCommas = QStringLiteral("\"0: = \t\n\r\";\"1),\"");
    TStringList tokens;
    QString rest;
    TokenizeStr(ojearSQL, wordsAndCommas, true, true, 3, tokens, 0, 0, QString(), false, rest);
    // The third token shows that the second is a whole select item. With anything but a comma or
    // FROM there, ojearCampo keeps the column found from the table.
    if (tokens.Count() == 3 && tokens[0] == QLatin1String("SELECT") &&
        (tokens[2] == QLatin1String(",") || tokens[2] == QLatin1String("FROM")))
        ojearCampo = tokens[1];
    // A star names no single column, so the result is empty even when the table's key had already
    // given one.
    if (ojearCampo == QLatin1String("*"))
        ojearCampo.clear();
}

// "<column> = <value>" as written after WHERE in the key text; empty when absent.
QString ConditionInKeyText(const TStringList& tokens, const QString& keyText,
                           const QString& column) {
    // The search for the column starts after WHERE, so the same name in the select list is not
    // mistaken for a condition.
    const int where = FindToken(tokens, QStringLiteral("WHERE"), 0);
    if (where < 0)
        return QString();
    const QString name = UpperCaseAscii(column);
    // Needs two more tokens after the name, the "=" and the value. An occurrence with another
    // operator is passed over: in "where NUMERO > 1 and NUMERO = 5" the second one is taken.
    for (int i = FindToken(tokens, name, where + 1); i >= 0 && i + 2 < tokens.Count();
         i = FindToken(tokens, name, i + 1)) {
        if (tokens[i + 1] == QLatin1String("="))
            return GetOriginalString(tokens, keyText, i, i + 3, true);
    }
    return QString();
}

// The master's key from its last column: that one is the detail field, the others come
// from the key text, up to the first that it does not hold.
QString KeyConditions(TIBTransaction* tr, const TMaxCounterArgs& args, const QString& keyColumn) {
    if (args.masterTable.isEmpty())
        return QString();
    static const QString wordsAndParens = QStringLiteral("\"0: = \t\n\r\";\"1)()=\"");
    TStringList tokens;
    QString rest;
    TokenizeStr(args.keyText, wordsAndParens, true, true, -1, tokens, sfString | sfQuotedIdent, 0,
                QString(), false, rest);
    QStringList conditions;
    // With the master key EMPRESA, SERIE, NUMERO, the detail field PEDIDO and a key text ending in
    // "where EMPRESA = 1 and SERIE = 2", the result is "NUMERO = :PEDIDO and SERIE = 2 and EMPRESA
    // = 1".
    for (const Row& row :
         ReadCatalogue(tr, kKeyDescSQL, {{QStringLiteral("nomTabla"), args.masterTable}})) {
        if (conditions.isEmpty()) {
            // An empty list marks the first row, the last key column. A keyColumn given by the
            // caller replaces its name here, but the row is still consumed.
            conditions << (keyColumn.isEmpty() ? row[0] : keyColumn) + QStringLiteral(" = :") +
                              args.detailField;
            continue;
        }
        const QString condition = ConditionInKeyText(tokens, args.keyText, row[0]);
        // Stops at the first gap instead of skipping it, so columns nearer the start of the key
        // are left out even if the key text holds them.
        if (condition.isEmpty())
            break;
        conditions << condition;
    }
    return conditions.join(QStringLiteral(" and "));
}

// The detail field's foreign key: each master column equals its detail column.
QString ForeignKeyConditions(TIBTransaction* tr, const TMaxCounterArgs& args,
                             QString& masterTable) {
    QStringList conditions;
    for (const Row& row : ReadCatalogue(tr, kForeignKeySQL,
                                        {{QStringLiteral("nomTabla"), args.detailTable},
                                         {QStringLiteral("nomCampo"), args.detailField}})) {
        // The row holds detail column, master table and master column. A detail CLIENTE that
        // refers to CLIENTES.CODIGO gives "CODIGO = :CLIENTE"; a key of several columns gives one
        // condition for each.
        conditions << row[2] + QStringLiteral(" = :") + row[0];
        // The query is limited to one constraint, so the rows name the same master table and
        // assigning it repeatedly is harmless. Without rows masterTable keeps its value.
        masterTable = row[1];
    }
    return conditions.join(QStringLiteral(" and "));
}

} // namespace

void ResolveOjearCampo(TIBTransaction* tr, QString& ojearTabla, QString& ojearSQL,
                       QString& ojearDatos, QString& ojearExcluir, QString& ojearCampo) {
    // Cleared first because several paths below set no column; the caller then gets an empty text
    // and not a value left from an earlier call.
    ojearCampo.clear();
    if (!ojearTabla.isEmpty() && !ojearTabla.contains(u':')) {
        ojearCampo = FirstKeyColumnNotExcluded(KeyColumns(tr, ojearTabla), ojearExcluir);
    } else if (!ojearTabla.isEmpty()) {
        // The text after the colon would overwrite both arguments, so the conflict is traced and
        // the call ends with no column. The return also skips the SQL text below.
        if (!ojearDatos.isEmpty() || !ojearExcluir.isEmpty()) {
            Trace(tlError, QStringLiteral("OjearTabla (") + ojearTabla +
                               QString::fromUtf8(") tiene campos añadidos y al mismo tiempo está "
                                                 "rellenado ojearDatos (") +
                               ojearDatos + QStringLiteral(") o ojearExcluir (") + ojearExcluir +
                               QStringLiteral(")."));
            return;
        }
        SplitFixedValues(tr, ojearTabla, ojearDatos, ojearExcluir, ojearCampo);
    }
    // Runs last on purpose of precedence: a column named in the SQL replaces the one from the
    // table's key.
    if (!ojearSQL.isEmpty())
        TakeColumnOfSelect(ojearSQL, ojearCampo);
}

QString BuildMaxCounterSQL(TIBTransaction* tr, const TMaxCounterArgs& args) {
    QString counter = args.counter;
    QString masterTable = args.masterTable;
    QString conditions;
    // A master table or a key text selects the primary key route; only when both are empty is the
    // master found through the detail field's foreign key.
    if (!args.masterTable.isEmpty() || !args.keyText.isEmpty()) {
        QString keyColumn;
        // The counter may carry the key column after a bar: "LINEA|NUMERO" asks for max(LINEA) and
        // puts NUMERO in place of the master key's last column.
        const qsizetype bar = counter.indexOf(u'|');
        if (bar >= 0) {
            keyColumn = counter.mid(bar + 1);
            counter = counter.left(bar);
        }
        conditions = KeyConditions(tr, args, keyColumn);
    } else {
        conditions = ForeignKeyConditions(tr, args, masterTable);
    }
    // Without conditions the statement would take the maximum over the whole table, so nothing is
    // returned. A key text without a master table also ends here, as KeyConditions then gives an
    // empty text.
    if (conditions.isEmpty() || masterTable.isEmpty())
        return QString();
    return QStringLiteral("select max(") + counter + QStringLiteral(") from ") + masterTable +
           QStringLiteral(" where ") + conditions;
}
