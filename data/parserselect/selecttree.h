#pragma once

#include "data/parserobjects.h"
#include "data/vexdbdic.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// The parse tree of a SELECT and the resolution of its columns: each column the statement
// delivers is traced to the table (or view, procedure, WITH item) and correlation name it
// comes from, reading the Firebird catalogue where a name must be expanded.
//
// Nodes are made only through NewParserObject and belong to the parser's node list.
// Constructors take the parser's values (null for none) and check their classes; names are
// copied out of the TParserVar tokens.

class TSelectItem;
class TTablePrimary;
class TQuerySpec;

// The process-wide switch for the resolution's trace lines (at tlTrace); off by default.
void SetSelectParserTrace(bool on);
bool SelectParserTrace();

// The catalogue statement that lists the columns of a table, view (:tableName) or
// procedure (:procName) in position order.
const QString& SelectCatalogueFieldsSql();

// What the parse reads the catalogue with: one query, made here without owner. The caller
// gives it its transaction (on a connected database) before parsing.
class TSelectParserUserData {
public:
    TSelectParserUserData();
    ~TSelectParserUserData();
    TSelectParserUserData(const TSelectParserUserData&) = delete;
    TSelectParserUserData& operator=(const TSelectParserUserData&) = delete;

    TIBQuery* Query() const { return query_.get(); }

private:
    std::unique_ptr<TIBQuery> query_;
};

// The root: a SELECT block with its own WITH list. The three descriptor lists are
// computed on first demand and kept; a computation that fails leaves its list empty, so
// the next demand starts afresh.
class TSelectExpr : public TParserBaseObject {
public:
    TSelectExpr(TParserObjectKey key, TParserBaseObject* aWithList, TParserBaseObject* aQuerySpec);

    TParserObjectList* WithList() const { return withList_; }
    TQuerySpec* QuerySpec() const { return querySpec_; }

    // Null outside 0 .. count - 1.
    int SelectedFieldCount();
    TVexorFieldDesc* GetSelectedField(int index);
    int SelectedTableCount();
    TVexorTableDesc* GetSelectedTable(int index);
    int ProcParamCount();
    TVexorFieldDesc* GetProcParam(int index);

private:
    void ComputeSelectedFields();
    void ComputeSelectedTables();
    void ComputeProcParams();

    TVexorFieldDescList selectedFields_;
    bool selectedFieldsComputed_ = false;
    TVexorTableDescList selectedTables_;
    bool selectedTablesComputed_ = false;
    TVexorFieldDescList procParams_;
    bool procParamsComputed_ = false;
    TParserObjectList* withList_ = nullptr;
    TQuerySpec* querySpec_ = nullptr;
};

// One item of a WITH list: its name, its optional column list and its expression.
class TWithItem : public TParserBaseObject {
public:
    TWithItem(TParserObjectKey key, TParserBaseObject* aAliasName,
              TParserBaseObject* aDerivedColumnList, TParserBaseObject* aSelectExpr);

    const QString& AliasName() const { return aliasName_; }
    TParserObjectList* DerivedColumnList() const { return derivedColumnList_; }
    TSelectExpr* SelectExpr() const { return selectExpr_; }

private:
    QString aliasName_;
    TParserObjectList* derivedColumnList_ = nullptr;
    TSelectExpr* selectExpr_ = nullptr;
};

// SELECT list FROM list. No select list stands for "*".
class TQuerySpec : public TParserBaseObject {
public:
    TQuerySpec(TParserObjectKey key, TParserBaseObject* aSelectList, TParserBaseObject* aFromList);

    TParserObjectList* SelectList() const { return selectList_; }
    TParserObjectList* FromList() const { return fromList_; }

    // Appends one descriptor per delivered column.
    void AddSelectedFields(TVexorFieldDescList& aFields, TParserObjectList* aWithList);
    // The table and correlation name of the FROM entry a column comes from; both empty
    // when none is found.
    void GetTableForField(const QString& aFieldName, const QString& aAliasTableName,
                          TParserObjectList* aWithList, QString& aOutTableName,
                          QString& aOutAliasTableName);

private:
    void AddSelectItem(TVexorFieldDescList& aFields, TParserObjectList* aWithList, int index);
    void AddQualifiedStar(TVexorFieldDescList& aFields, TParserObjectList* aWithList,
                          const QString& qualifier);
    void FindByFullColumns(const QString& aFieldName, TParserObjectList* aWithList,
                           QString& aOutTableName, QString& aOutAliasTableName);
    // The FROM entry's full column list for the with-list, built at its first search.
    const TVexorFieldDescList& FullColumns(int index, TTablePrimary* entry,
                                           TParserObjectList* aWithList);

    TParserObjectList* selectList_ = nullptr;
    TParserObjectList* fromList_ = nullptr;
    // Every unqualified column searches the entries' lists; the tree does not change, so
    // each list is built once (per with-list) rather than once per column.
    TParserObjectList* fullColumnsWith_ = nullptr;
    std::vector<std::unique_ptr<TVexorFieldDescList>> fullColumns_;
};

// An item of a select list: a column reference (or none for anything else) and its alias.
class TColumnName;
class TSelectItem : public TParserBaseObject {
public:
    TSelectItem(TParserObjectKey key, TParserBaseObject* aValue, TParserBaseObject* aAliasName);

    TColumnName* Column() const { return column_; }
    const QString& AliasName() const { return aliasName_; }

private:
    TColumnName* column_ = nullptr;
    QString aliasName_;
};

// qualifier.column; the column is empty for "qualifier.*".
class TColumnName : public TParserBaseObject {
public:
    TColumnName(TParserObjectKey key, TParserBaseObject* aAliasTableName,
                TParserBaseObject* aColumnName);

    const QString& AliasTableName() const { return aliasTableName_; }
    const QString& ColumnName() const { return columnName_; }

private:
    QString aliasTableName_;
    QString columnName_;
};

// A :variable, as a procedure argument.
class TVariable : public TParserBaseObject {
public:
    TVariable(TParserObjectKey key, TParserBaseObject* aVariableName);

    const QString& VariableName() const { return variableName_; }

private:
    QString variableName_;
};

// An entry of a FROM list: a table, view, selectable procedure or WITH item by name, or a
// derived table. It reads the catalogue through the user data's query.
class TTablePrimary : public TParserIBDBObject {
public:
    TTablePrimary(TParserObjectKey key, TSelectParserUserData* aIBDBObject,
                  TParserBaseObject* aSelectExpr, TParserBaseObject* aTableName,
                  TParserBaseObject* aCorrelationName, TParserBaseObject* aColumnList,
                  TParserBaseObject* aProcParamList);

    TSelectExpr* SelectExpr() const { return selectExpr_; }
    const QString& TableName() const { return tableName_; }
    const QString& CorrelationName() const { return correlationName_; }
    TParserObjectList* ColumnList() const { return columnList_; }
    TParserObjectList* ProcParamList() const { return procParamList_; }

    // Appends one descriptor per column the entry delivers.
    void GetFullSelectFields(TVexorFieldDescList& aFields, TParserObjectList* aWithList);
    // Appends one descriptor per input parameter of a procedure called with arguments;
    // returns whether it read the catalogue.
    bool GetProcParams(TVexorFieldDescList& aParams);

private:
    void AddDerivedFields(TVexorFieldDescList& aFields);
    void AddWithItemFields(TVexorFieldDescList& aFields, const TWithItem* item, int itemIndex);
    void AddCatalogueFields(TVexorFieldDescList& aFields);
    TVexorFieldDesc* AddField(TVexorFieldDescList& aFields, const QString& table,
                              const QString& column) const;

    TSelectExpr* selectExpr_ = nullptr;
    QString tableName_;
    QString correlationName_;
    TParserObjectList* columnList_ = nullptr;
    TParserObjectList* procParamList_ = nullptr;
    // The catalogue's columns, read once for the tree: every unqualified column of the
    // select list searches the FROM entries again.
    std::optional<QStringList> catalogueColumns_;
};
