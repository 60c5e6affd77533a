/*
 * Builds the SQL texts for reading, refreshing and changing one table, and turns rows of the
 * Firebird catalogue into field and index definitions. The functions keep no state between them:
 * each works from its arguments alone. Names reach the texts through TableQuotedName, so the
 * dialect's rules are applied in one place. The select fetches each row's DB key under an alias,
 * and the update, delete and refresh by DB key name their row through a parameter of that same
 * name. On the catalogue side, the query constants deliver rows that TableFieldDef and
 * GroupIndexSegments convert.
 */
#include "fbaccess/IBTableSQL.h"

#include "fbaccess/IB.h"
#include "platform/dataset/TFieldDefs.h"

namespace {

// The alias here and the parameter in kByDBKey carry the same name, so that a fetched key can be
// matched to the parameter by name. Change both together.
const QString kDBKeyColumns = QStringLiteral(".*, RDB$DB_KEY as IB_INTERNAL_DBKEY from ");
const QString kByDBKey = QStringLiteral(" where RDB$DB_KEY = :IB_INTERNAL_DBKEY");

// The table name appears twice because Firebird accepts a star beside further select items only
// when it is qualified. In dialect 3, ORDERS gives: select "ORDERS".*, RDB$DB_KEY as
// IB_INTERNAL_DBKEY from "ORDERS".
QString BaseSelect(int dialect, const QString& tableName) {
    const QString q = TableQuotedName(dialect, tableName);
    return QStringLiteral("select ") + q + kDBKeyColumns + q;
}

// "Q(name) = :Q(name)"
QString Assignment(int dialect, const QString& name) {
    const QString q = TableQuotedName(dialect, name);
    return q + QStringLiteral(" = :") + q;
}

// The master link's conditions: detail field i = :master field i, joined with AND.
QString MasterCondition(const TIBTableSelect& select) {
    // The loop below indexes detailFields by the number of master fields, so a shorter detail list
    // has to be refused first. Surplus detail fields are ignored.
    if (select.detailFields.size() < select.masterFields.size())
        IBError(ibeUnknownError);
    QStringList pairs;
    for (qsizetype i = 0; i < select.masterFields.size(); ++i)
        pairs << TableQuotedName(select.dialect, select.detailFields[i]) + QStringLiteral(" = :") +
                     TableQuotedName(select.dialect, select.masterFields[i]);
    return pairs.join(QStringLiteral(" AND "));
}

bool Updatable(const TIBTableColumn& column) {
    return !column.internalCalc && !column.readOnly && column.type != ftUnknown;
}

// Scaled integers: BCD up to four decimals; below that a float (short: always BCD).
void SetScaledType(TIBTableFieldDef& def, TFieldType integerType, int precision, int scale,
                   bool floatBelowFour) {
    // A negative scale counts decimals. An ftInteger with scale -2 becomes ftBCD with precision 9,
    // and with scale -6 ftFloat; an ftSmallint with scale -6 remains ftBCD, because its caller
    // passes false for floatBelowFour.
    if (scale == 0)
        def.type = integerType;
    else if (scale >= -4 || !floatBelowFour) {
        def.type = ftBCD;
        def.precision = precision;
    } else
        def.type = ftFloat;
}

} // namespace

QString TableQuotedName(int dialect, const QString& name) {
    return QuoteIdentifier(dialect, name);
}

// Quoting applies the dialect's case rule and unquoting strips the quotes again, so the result
// follows the same rule as the names in the statements.
QString TableMetadataName(int dialect, const QString& name) {
    return UnquoteIdentifier(dialect, TableQuotedName(dialect, name));
}

QStringList SplitFieldList(const QString& fields) {
    QStringList names;
    for (const QString& part : fields.split(QLatin1Char(';'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// An empty list, or one of blanks and semicolons only, gives an empty text, which TableSelectSQL
// takes as no ORDER BY.
QString TableOrderByList(int dialect, const QString& fields) {
    QStringList quoted;
    for (const QString& name : SplitFieldList(fields))
        quoted << TableQuotedName(dialect, name);
    return quoted.join(QStringLiteral(", "));
}

QString TableSelectSQL(const TIBTableSelect& select) {
    QString sql = BaseSelect(select.dialect, select.tableName);
    // The filter text goes into the statement unchanged, so it must already be a valid condition
    // with names quoted as the dialect needs.
    const bool hasFilter = select.filtered && !select.filter.isEmpty();
    const bool hasMaster = !select.masterFields.isEmpty();
    if (hasFilter && hasMaster)
        // The filter may hold OR: without the parentheses the master's condition would
        // bind to its last term only.
        sql += QStringLiteral(" where (") + select.filter + QStringLiteral(") AND ");
    else if (hasFilter)
        sql += QStringLiteral(" where ") + select.filter;
    else if (hasMaster)
        sql += QStringLiteral(" WHERE ");
    // With a master link the text so far ends in "AND " or "WHERE ", ready for the conditions.
    // Filter A = 1 or B = 2 with both link fields ID gives, in dialect 3: where (A = 1 or B = 2)
    // AND "ID" = :"ID".
    if (hasMaster)
        sql += MasterCondition(select);
    const QString order = TableOrderByList(select.dialect, select.orderFields);
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
    return sql;
}

// Filter, master link and order are left out: the DB key alone picks the row, which is therefore
// still found after an edit that makes it fail the filter.
QString TableRefreshByDBKeySQL(int dialect, const QString& tableName) {
    return BaseSelect(dialect, tableName) + kByDBKey;
}

std::vector<TIBTableColumn> TableColumns(const TFieldDefs& defs) {
    std::vector<TIBTableColumn> columns;
    for (int i = 0; i < defs.Count(); ++i) {
        const TFieldDef* def = defs.Items(i);
        // The values are given in the member order of TIBTableColumn; reordering that struct means
        // reordering them here too.
        columns.push_back({def->Name(), def->DataType(), def->InternalCalcField(),
                           def->Attributes().testFlag(faReadonly)});
    }
    return columns;
}

TIBTableUpdateSQL TableUpdateSQL(int dialect, const QString& tableName,
                                 const std::vector<TIBTableColumn>& columns,
                                 const QString& primaryIndexFields) {
    const QString q = TableQuotedName(dialect, tableName);
    // The lists are filled in one pass, so names and values pair up by position in the insert
    // statement.
    QStringList names, values, assignments, matches;
    for (const TIBTableColumn& column : columns) {
        if (!Updatable(column))
            continue;
        const QString name = TableQuotedName(dialect, column.name);
        names << name;
        values << QLatin1Char(':') + name;
        assignments << Assignment(dialect, column.name);
        if (column.type != ftBlob && column.type != ftMemo)
            matches << Assignment(dialect, column.name);
    }
    TIBTableUpdateSQL sql;
    sql.deleteSQL = QStringLiteral("delete from ") + q + kByDBKey;
    sql.insertSQL = QStringLiteral("insert into ") + q + QStringLiteral(" (") +
                    names.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
                    values.join(QStringLiteral(", ")) + QStringLiteral(")");
    sql.modifySQL = QStringLiteral("update ") + q + QStringLiteral(" set ") +
                    assignments.join(QStringLiteral(", ")) + kByDBKey;
    const QString base = BaseSelect(dialect, tableName) + QStringLiteral(" where ");
    sql.refreshByAllColumns = base + matches.join(QStringLiteral(" AND "));
    // Key fields are not put through Updatable: a read-only key column can't be written but still
    // identifies its row.
    QStringList keys;
    for (const QString& field : SplitFieldList(primaryIndexFields))
        keys << Assignment(dialect, field);
    if (!keys.isEmpty())
        sql.refreshByPrimaryKey = base + keys.join(QStringLiteral(" AND "));
    return sql;
}

// A column declared with a plain type has an automatically created domain in RDB$FIELDS, so the
// inner join loses no column.
const char* const kTableFieldsSQL =
    "Select R.RDB$FIELD_NAME, R.RDB$FIELD_POSITION, F.RDB$COMPUTED_BLR, "
    "coalesce(R.RDB$DEFAULT_VALUE, F.RDB$DEFAULT_VALUE), coalesce(R.RDB$NULL_FLAG, "
    "F.RDB$NULL_FLAG), F.RDB$FIELD_LENGTH, F.RDB$FIELD_SCALE, F.RDB$FIELD_TYPE, "
    "F.RDB$FIELD_SUB_TYPE, F.RDB$EXTERNAL_LENGTH, F.RDB$EXTERNAL_SCALE, F.RDB$EXTERNAL_TYPE "
    "from RDB$RELATION_FIELDS R, RDB$FIELDS F where R.RDB$RELATION_NAME = :RELATION "
    "and R.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME order by R.RDB$FIELD_POSITION";

// The left join keeps indexes that belong to no constraint. The ordering is required by
// GroupIndexSegments, which joins neighbouring rows only.
const char* const kTableIndexesSQL =
    "Select I.RDB$INDEX_NAME, I.RDB$UNIQUE_FLAG, I.RDB$INDEX_TYPE, I.RDB$SEGMENT_COUNT, "
    "S.RDB$FIELD_NAME, R.RDB$CONSTRAINT_TYPE from RDB$INDICES I join RDB$INDEX_SEGMENTS S "
    "on I.RDB$INDEX_NAME = S.RDB$INDEX_NAME left join RDB$RELATION_CONSTRAINTS R "
    "on I.RDB$INDEX_NAME = R.RDB$INDEX_NAME where I.RDB$RELATION_NAME = :RELATION "
    "order by I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION";

const char* const kTableRelationSQL = "Select RDB$SYSTEM_FLAG, RDB$DBKEY_LENGTH from RDB$RELATIONS "
                                      "where RDB$RELATION_NAME = :RELATION";

// A field type without a case of its own leaves the type at ftUnknown; such a column is skipped by
// TableUpdateSQL.
TIBTableFieldDef TableFieldDef(const TIBTableFieldRow& row) {
    TIBTableFieldDef def;
    def.name = row.name;
    switch (row.fieldType) {
    case 7:
        SetScaledType(def, ftSmallint, 4, row.scale, false);
        break;
    case 8:
        SetScaledType(def, ftInteger, 9, row.scale, true);
        break;
    case 16:
        SetScaledType(def, ftLargeint, 18, row.scale, true);
        break;
    case 10:
    case 11:
    case 27:
        def.type = ftFloat;
        break;
    case 12:
        def.type = ftDate;
        break;
    case 13:
        def.type = ftTime;
        break;
    case 35:
        def.type = ftDateTime;
        break;
    case 14:
    case 37:
        def.type = ftString;
        def.size = row.length;
        break;
    case 261:
        def.type = row.subType == 1 ? ftMemo : ftBlob;
        break;
    case 23: // Firebird 3 BOOLEAN
        def.type = ftBoolean;
        break;
    case 9:
        def.size = 8;
        break;
    default:
        break;
    }
    // Computed is tested first, so a computed column is never marked required, even when its row
    // says NOT NULL. A NOT NULL column with a default is not required either.
    if (row.computed) {
        def.readOnly = true;
        def.internalCalc = true;
    } else if (!row.hasDefault && row.notNull) {
        def.required = true;
    }
    return def;
}

// Each row is compared with the last index gathered only. Rows IX1/A, IX1/B, IX2/C give IX1 with
// fields "A;B" and IX2 with "C"; if the rows of IX1 were not adjacent, it would appear twice.
std::vector<TIBTableIndex> GroupIndexSegments(const std::vector<TIBTableIndexSegment>& rows) {
    std::vector<TIBTableIndex> indexes;
    for (const TIBTableIndexSegment& row : rows) {
        if (!indexes.empty() && indexes.back().name == row.indexName) {
            indexes.back().fields += QLatin1Char(';') + row.fieldName;
            continue;
        }
        TIBTableIndex index;
        index.name = row.indexName;
        index.fields = row.fieldName;
        // The flags are taken from the index's first row, since the query repeats them on each
        // segment row.
        index.primary = row.constraintType == QLatin1String("PRIMARY KEY");
        index.unique = row.unique;
        index.descending = row.indexType == 1;
        indexes.push_back(index);
    }
    return indexes;
}
