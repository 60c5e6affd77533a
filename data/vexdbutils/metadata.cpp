/*
 * Holds the description of a table or procedure in lists and writes SQL text from it. The Add
 * methods fill the lists, the getters hand out pointers to their items, and the generators walk
 * fields, parameters and primary key to build a statement, which is returned and not run. A
 * generator that lacks what it needs, such as a key for its where clause or a column to write,
 * returns an empty string, so callers have to test for that. Parameters are named after their
 * columns, with the prefix OLD_ for the key values that locate a row to update or delete.
 */
#include "data/vexdbutils/metadata.h"

#include "base/asciicase.h"
#include "base/exception.h"
#include "data/vexdbutils/identifiers.h"

namespace {

QString N(const QString& name) {
    return QuoteName(name, true);
}

[[noreturn]] void RaiseIndexError(const char* getter) {
    throw Exception(QString::fromLatin1(getter) + QStringLiteral(": Index out of bounds."));
}

// A negative index, or one equal to Count, raises an exception that carries the getter's name, so
// the list is not asked for an item it lacks.
template <class T> T* Checked(const TObjectList<T>& list, int index, const char* getter) {
    if (index < 0 || index >= list.Count())
        RaiseIndexError(getter);
    return list.Items(index);
}

// The comparison is exact, case included, so callers pass the name as the catalogue stores it.
// Null means no match.
TIBFBField* ByName(const TObjectList<TIBFBField>& list, const QString& name) {
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i)->Name == name)
            return list.Items(i);
    return nullptr;
}

QStringList QuotedNames(const TObjectList<TIBFBField>& list) {
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << N(list.Items(i)->Name);
    return names;
}

// A null filter takes every name, but an empty list takes none. Case is ignored here, unlike in
// ByName.
bool InFilter(const QStringList* filter, const QString& name) {
    return filter == nullptr || filter->contains(name, Qt::CaseInsensitive);
}

bool IsIdentifierChar(QChar c) {
    const char16_t u = c.unicode();
    return u == u'$' || u == u'_' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
           (u >= u'a' && u <= u'z');
}

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

QString TIBFBField::DDLText() const {
    // Firebird gives a column declared with a plain type a domain of its own whose name starts
    // with RDB$. Such a name means nothing in new DDL, so those columns, and those without a
    // domain, have their type spelled out. A user domain D_IMPORTE with "DEFAULT 0" and not null
    // gives "D_IMPORTE DEFAULT 0 NOT NULL".
    if (!Domain.isEmpty() && !Domain.startsWith(QLatin1String("RDB$"))) {
        // Firebird takes the default right after the type, as FieldTypeDDL writes it.
        QString text = Domain;
        if (!FieldDefaultSource.isEmpty())
            text += u' ' + FieldDefaultSource;
        if (FieldNotNull)
            text += QStringLiteral(" NOT NULL");
        if (!FieldCollation.isEmpty() && UpperCaseAscii(FieldCollation) != QLatin1String("NONE"))
            text += QStringLiteral(" COLLATE ") + FieldCollation;
        return text;
    }
    // Length counts bytes while DDL wants characters: a VARCHAR(10) in UTF8 has Length 40 and
    // CharacterLength 10. Types without a character length fall back to Length.
    const int length = CharacterLength > 0 ? CharacterLength : Length;
    return FieldTypeDDL(FieldType, SubType, length, Precision, Scale, Dimensions, SegmentLength,
                        CharacterSet, FieldCollation, ValidationSource, ComputedSource,
                        FieldDefaultSource, FieldNotNull);
}

// The name is kept without quotes and N adds them when SQL is written, so a name passed in quoted
// is not quoted twice.
TIBFBTable::TIBFBTable(const QString& name) : tableName_(UnquoteName(name)) {}

TIBFBField* TIBFBTable::GetField(int index) const {
    return Checked(fields_, index, "GetField");
}
TIBFBField* TIBFBTable::FieldByName(const QString& name) const {
    return ByName(fields_, name);
}
TIBFBField* TIBFBTable::GetParam(int index) const {
    return Checked(params_, index, "GetParam");
}
TIBFBField* TIBFBTable::ParamByName(const QString& name) const {
    return ByName(params_, name);
}
TIBFBFK* TIBFBTable::GetFK(int index) const {
    return Checked(fks_, index, "GetFK");
}
TIBFBFK* TIBFBTable::GetVirtualFK(int index) const {
    return Checked(virtualFks_, index, "GetVirtualFK");
}
TIBFBFK* TIBFBTable::GetAllFK(int index) const {
    if (index < 0 || index >= AllFKCount())
        RaiseIndexError("GetAllFK");
    // Declared keys come first and virtual ones follow: with 2 declared keys, index 2 is virtual
    // key 0.
    return index < FKCount() ? fks_.Items(index) : virtualFks_.Items(index - FKCount());
}
TIBFBFK* TIBFBTable::GetDepFK(int index) const {
    return Checked(depFks_, index, "GetDepFK");
}
TIBFBFK* TIBFBTable::GetVirtualDepFK(int index) const {
    return Checked(virtualDepFks_, index, "GetVirtualDepFK");
}
TIBFBFK* TIBFBTable::GetAllDepFK(int index) const {
    if (index < 0 || index >= AllDepFKCount())
        RaiseIndexError("GetAllDepFK");
    // Numbered as in GetAllFK, the declared dependent keys before the virtual ones.
    return index < DepFKCount() ? depFks_.Items(index) : virtualDepFks_.Items(index - DepFKCount());
}
QString TIBFBTable::GetPKField(int index) const {
    if (index < 0 || index >= PKFieldCount())
        RaiseIndexError("GetPKField");
    return pkFields_[index];
}
TIBFBCheck* TIBFBTable::GetCheck(int index) const {
    return Checked(checks_, index, "GetCheck");
}

QString TIBFBTable::SelectSQLText() const {
    QString text = QStringLiteral("select ") + QuotedNames(fields_).join(QStringLiteral(", ")) +
                   QStringLiteral(" from ") + N(tableName_);
    // Parameters are present when the description is of a procedure, which is then selected from
    // like a table. The opening "(:" gives the first name its colon and the separator the others:
    // X and Y become "(:X, :Y)", quoting aside.
    if (ParamCount() > 0)
        text += QStringLiteral("(:") + QuotedNames(params_).join(QStringLiteral(", :")) + u')';
    return text;
}

QString TIBFBTable::InsertSQLText(bool updateOrInsert) const {
    QStringList names;
    // The server refuses values for computed columns, so a table made of nothing else yields no
    // statement.
    for (int i = 0; i < FieldCount(); ++i)
        if (!fields_.Items(i)->IsComputed())
            names << N(fields_.Items(i)->Name);
    if (names.isEmpty())
        return QString();
    // Without a MATCHING clause, "update or insert" finds the row by the primary key; a table
    // without one gets a plain insert even when the other form is asked for.
    const QString head = updateOrInsert && PKFieldCount() > 0
                             ? QStringLiteral("update or insert into ")
                             : QStringLiteral("insert into ");
    return head + N(tableName_) + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
           QStringLiteral(") values (:") + names.join(QStringLiteral(", :")) + u')';
}

QString TIBFBTable::ProcedureSQLText(bool forceExecute) const {
    // A procedure that is not selectable can only be executed, whatever the caller asked for. The
    // two forms also differ in their parameters: "execute procedure P :X, :Y" against "select *
    // from P(:X, :Y)".
    const bool execute = !selectable_ || forceExecute;
    const QString head =
        (execute ? QStringLiteral("execute procedure ") : QStringLiteral("select * from ")) +
        N(tableName_);
    if (ParamCount() == 0)
        return head;
    const QString params = u':' + QuotedNames(params_).join(QStringLiteral(", :"));
    return execute ? head + u' ' + params : head + u'(' + params + u')';
}

QString TIBFBTable::CreateTableSQLText() const {
    if (FieldCount() == 0)
        return QString();
    QStringList columns;
    for (int i = 0; i < FieldCount(); ++i)
        columns << N(fields_.Items(i)->Name) + u' ' + fields_.Items(i)->DDLText();
    QString text =
        QStringLiteral("create table ") + N(tableName_) + u'(' + columns.join(QStringLiteral(", "));
    // Without a key the column list is closed here; otherwise the final "))" closes the key list
    // and the column list together.
    if (PKFieldCount() == 0)
        return text + u')';
    QStringList keys;
    for (const QString& key : pkFields_)
        keys << N(key);
    return text + QStringLiteral(", PRIMARY KEY (") + keys.join(QStringLiteral(", ")) +
           QStringLiteral("))");
}

namespace {

// "KEY = :PREFIXKEY" per key column joined with " and ".
QString KeyConditions(const QStringList& keys, const QString& prefix) {
    QStringList conditions;
    // The prefix is joined to the key before quoting so that the parameter stays one name. With
    // OLD_, keys ID and LINEA give "ID = :OLD_ID and LINEA = :OLD_LINEA". An empty key list would
    // give an empty condition, so the callers return before that.
    for (const QString& key : keys)
        conditions << N(key) + QStringLiteral(" = :") + N(prefix + key);
    return conditions.join(QStringLiteral(" and "));
}

} // namespace

QString TIBFBTable::UpdateSQLText(const QStringList* filter) const {
    QStringList sets;
    for (int i = 0; i < FieldCount(); ++i) {
        const TIBFBField* field = fields_.Items(i);
        // Computed columns cannot be set: the server refuses the whole statement.
        if (pkFields_.contains(field->Name) || field->IsComputed() ||
            !InFilter(filter, field->Name))
            continue;
        sets << QStringLiteral("\r\n") + N(field->Name) + QStringLiteral(" = :") + N(field->Name);
    }
    // Without a key the where clause would be empty, and without a column to set the statement
    // would not be valid.
    if (sets.isEmpty() || pkFields_.isEmpty())
        return QString();
    return QStringLiteral("update ") + N(tableName_) + QStringLiteral(" set \r\n") +
           sets.join(QStringLiteral(", ")) + QStringLiteral("\r\n where ") +
           KeyConditions(pkFields_, QStringLiteral("OLD_"));
}

QString TIBFBTable::DeleteSQLText() const {
    if (pkFields_.isEmpty())
        return QString();
    return QStringLiteral("delete from ") + N(tableName_) + QStringLiteral(" where ") +
           KeyConditions(pkFields_, QStringLiteral("OLD_"));
}

QString TIBFBTable::InsertRowSQLText(const QStringList* filter) const {
    if (pkFields_.isEmpty())
        return QString();
    QStringList names;
    for (int i = 0; i < FieldCount(); ++i) {
        const TIBFBField* field = fields_.Items(i);
        // Key columns go in whatever the filter says, since the new row needs its key. With key ID
        // and a filter of NOMBRE, a table of ID, NOMBRE and FECHA inserts ID and NOMBRE.
        if (pkFields_.contains(field->Name) ||
            (!field->IsComputed() && InFilter(filter, field->Name)))
            names << N(field->Name);
    }
    return QStringLiteral("insert into ") + N(tableName_) + QStringLiteral(" (") +
           names.join(QStringLiteral(", ")) + QStringLiteral(") values (:") +
           names.join(QStringLiteral(", :")) + u')';
}

QStringList TIBFBTable::DefaultedFields(const QStringList* filter) const {
    QStringList names;
    for (int i = 0; i < FieldCount(); ++i) {
        const TIBFBField* field = fields_.Items(i);
        // Apart from the default, these are the tests InsertRowSQLText applies to non-key columns;
        // the two must change together or this list would name columns the insert does not have.
        if (field->HasDefault() && !pkFields_.contains(field->Name) && !field->IsComputed() &&
            InFilter(filter, field->Name))
            names << field->Name;
    }
    return names;
}

QString TIBFBTable::RefreshSQLText(const QStringList* filter) const {
    QStringList names;
    // Computed columns are kept, unlike in the writing statements, because they can be read.
    for (int i = 0; i < FieldCount(); ++i)
        if (InFilter(filter, fields_.Items(i)->Name))
            names << QStringLiteral("\r\n") + N(fields_.Items(i)->Name);
    if (names.isEmpty() || pkFields_.isEmpty())
        return QString();
    return QStringLiteral("select ") + names.join(QStringLiteral(", ")) +
           QStringLiteral("\r\n from ") + N(tableName_) + QStringLiteral("\r\n where ") +
           KeyConditions(pkFields_, QString());
}

TIBFBField* TIBFBTable::AddField() {
    // The object joins the list before it is filled, and the caller completes it through the
    // returned pointer.
    return fields_.Items(fields_.Add(new TIBFBField(this)));
}
TIBFBField* TIBFBTable::AddParam() {
    return params_.Items(params_.Add(new TIBFBField(this)));
}
TIBFBFK* TIBFBTable::AddFK(const QString& name, const QString& otherTable) {
    // The key is returned without pairs; the caller appends them in key order.
    return fks_.Items(fks_.Add(new TIBFBFK(this, name, otherTable)));
}
TIBFBFK* TIBFBTable::AddDepFK(const QString& name, const QString& otherTable) {
    return depFks_.Items(depFks_.Add(new TIBFBFK(this, name, otherTable)));
}
void TIBFBTable::AddVirtualFK(TIBFBFK* key) {
    // The list takes the key over, so the caller must not delete it or add it to another list.
    virtualFks_.Add(key);
}
void TIBFBTable::AddVirtualDepFK(TIBFBFK* key) {
    virtualDepFks_.Add(key);
}
void TIBFBTable::AddCheck(const QString& name, const QString& source) {
    checks_.Add(new TIBFBCheck(this, name, source));
}
void TIBFBTable::SetProcedure(const QString& source, bool selectable) {
    procedureSource_ = source;
    selectable_ = selectable;
}

void TIBFBTable::ClearDescription() {
    // Pointers obtained earlier from the getters must not be used after this.
    fields_.Clear();
    params_.Clear();
    fks_.Clear();
    virtualFks_.Clear();
    depFks_.Clear();
    virtualDepFks_.Clear();
    pkFields_.clear();
    checks_.Clear();
}

bool SourceHasSuspend(const QString& source) {
    bool inComment = false;
    QString word;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        const QChar next = i + 1 < source.size() ? source[i + 1] : QChar();
        const QChar before = i > 0 ? source[i - 1] : QChar();
        if (inComment) {
            // "/*/" opens a comment without closing it.
            if (c == u'*' && next == u'/' && before != u'/') {
                inComment = false;
                ++i; // the "/" belongs to the closing
            }
            continue;
        }
        if (c == u'/' && next == u'*') {
            inComment = true;
            ++i; // the "*" belongs to the opening
            continue;
        }
        // The word just before a semicolon decides, so "suspend;" counts and "suspended;" does
        // not.
        if (c == u';') {
            if (UpperCaseAscii(word) == QLatin1String("SUSPEND"))
                return true;
            word.clear();
        } else if (IsIdentifierChar(c)) {
            word += c;
        } else if (!(IsBlank(c) && !IsIdentifierChar(next))) {
            // A blank keeps the word unless a new one starts right after it. "suspend ;" therefore
            // still ends as SUSPEND, and in "begin suspend;" the blank drops "begin". Other
            // punctuation drops the word at once.
            word.clear();
        }
    }
    return false;
}
