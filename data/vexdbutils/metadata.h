#pragma once

#include "base/objectlist.h"

#include <QList>
#include <QString>
#include <QStringList>

// The description of one table or stored procedure as the catalogue holds it, and the SQL
// texts generated from it. The reader fills it once; the generators only look at it.

class TIBDatabase;
class TIBFBTable;

// One column, or one parameter of a procedure. Names are kept trimmed.
class TIBFBField {
public:
    explicit TIBFBField(TIBFBTable* table) : Table(table) {}

    TIBFBTable* Table;
    QString Name;
    QString Domain;
    int FieldType = 0;
    int SubType = 0;
    int Length = 0;          // bytes
    int CharacterLength = 0; // declared characters, 0 when the type has none
    int Precision = 0;
    int Scale = 0;
    int SegmentLength = 0;
    QString CharacterSet;
    QString FieldCollation;
    QString DomainCollation;
    QString ValidationSource;
    QString ComputedSource;
    QString FieldDefaultSource;
    QString DomainDefaultSource;
    QList<int> Dimensions; // lower, upper per dimension
    bool FieldNotNull = false;
    bool DomainNotNull = false;

    // The type part of the column's definition: a user domain by name with the column's own
    // clauses, anything else spelled out by FieldTypeDDL.
    QString DDLText() const;
    bool IsComputed() const { return !ComputedSource.isEmpty(); }
    bool HasDefault() const {
        return !FieldDefaultSource.isEmpty() || !DomainDefaultSource.isEmpty();
    }
};

// One foreign-key relation, declared or kept in Z_FKS_VIRTUALES. Pairs are lines
// "detail=master" in key order.
class TIBFBFK {
public:
    TIBFBFK(TIBFBTable* table, const QString& name, const QString& otherTable)
        : Table(table), Name(name), OtherTable(otherTable) {}

    TIBFBTable* Table;
    QString Name;
    QString OtherTable;
    QStringList Pairs;
    QStringList Conditions;
};

class TIBFBCheck {
public:
    TIBFBCheck(TIBFBTable* table, const QString& name, const QString& source)
        : Table(table), Name(name), Source(source) {}

    TIBFBTable* Table;
    QString Name;
    QString Source;
};

class TIBFBTable {
public:
    // An empty description of the named table (the name as the catalogue stores it); the
    // reader's constructor fills it from the database.
    explicit TIBFBTable(const QString& name);
    // Reads the description of the named table or procedure from the database.
    TIBFBTable(TIBDatabase* database, const QString& name);
    virtual ~TIBFBTable() = default;
    TIBFBTable(const TIBFBTable&) = delete;
    TIBFBTable& operator=(const TIBFBTable&) = delete;

    int TabOProc = 0; // 0 not found, 1 table or view, 2 stored procedure

    const QString& TableName() const { return tableName_; }
    const QString& ProcedureSource() const { return procedureSource_; }
    bool Selectable() const { return selectable_; }

    virtual int FieldCount() const { return fields_.Count(); }
    virtual TIBFBField* GetField(int index) const;
    virtual TIBFBField* FieldByName(const QString& name) const;
    virtual int ParamCount() const { return params_.Count(); }
    virtual TIBFBField* GetParam(int index) const;
    virtual TIBFBField* ParamByName(const QString& name) const;
    virtual int FKCount() const { return fks_.Count(); }
    virtual TIBFBFK* GetFK(int index) const;
    virtual int VirtualFKCount() const { return virtualFks_.Count(); }
    virtual TIBFBFK* GetVirtualFK(int index) const;
    virtual int AllFKCount() const { return FKCount() + VirtualFKCount(); }
    virtual TIBFBFK* GetAllFK(int index) const;
    virtual int DepFKCount() const { return depFks_.Count(); }
    virtual TIBFBFK* GetDepFK(int index) const;
    virtual int VirtualDepFKCount() const { return virtualDepFks_.Count(); }
    virtual TIBFBFK* GetVirtualDepFK(int index) const;
    virtual int AllDepFKCount() const { return DepFKCount() + VirtualDepFKCount(); }
    virtual TIBFBFK* GetAllDepFK(int index) const;
    virtual int PKFieldCount() const { return static_cast<int>(pkFields_.size()); }
    virtual QString GetPKField(int index) const;
    virtual int CheckCount() const { return checks_.Count(); }
    virtual TIBFBCheck* GetCheck(int index) const;

    virtual QString SelectSQLText() const;
    virtual QString InsertSQLText(bool updateOrInsert) const;
    QString InsertOnlySQLText() const { return InsertSQLText(false); }
    QString UpdateOrInsertSQLText() const { return InsertSQLText(true); }
    virtual QString ProcedureSQLText(bool forceExecute) const;
    QString ExecuteProcedureSQLText() const { return ProcedureSQLText(true); }
    QString ProcedureCallSQLText() const { return ProcedureSQLText(false); }
    virtual QString CreateTableSQLText() const;

    // Statements of editable datasets; a filter names the fields to take, none takes all.
    QString UpdateSQLText(const QStringList* filter = nullptr) const;
    QString DeleteSQLText() const;
    // The keys and every other column the filter takes that can be written, in table order.
    QString InsertRowSQLText(const QStringList* filter = nullptr) const;
    // The columns of that insert, keys aside, that the database fills when it is left out.
    QStringList DefaultedFields(const QStringList* filter = nullptr) const;
    QString RefreshSQLText(const QStringList* filter = nullptr) const;

    // Filling the description (the reader and hand-built descriptions).
    TIBFBField* AddField();
    TIBFBField* AddParam();
    TIBFBFK* AddFK(const QString& name, const QString& otherTable);
    TIBFBFK* AddDepFK(const QString& name, const QString& otherTable);
    void AddVirtualFK(TIBFBFK* key);
    void AddVirtualDepFK(TIBFBFK* key);
    void AddPKField(const QString& name) { pkFields_ << name; }
    void AddCheck(const QString& name, const QString& source);
    void SetProcedure(const QString& source, bool selectable);

protected:
    void ClearDescription();

private:
    class Reader;
    void ReadInfo(TIBDatabase* database);

private:
    QString tableName_;
    TObjectList<TIBFBField> fields_;
    TObjectList<TIBFBField> params_;
    TObjectList<TIBFBFK> fks_;
    TObjectList<TIBFBFK> virtualFks_;
    TObjectList<TIBFBFK> depFks_;
    TObjectList<TIBFBFK> virtualDepFks_;
    QStringList pkFields_;
    TObjectList<TIBFBCheck> checks_;
    QString procedureSource_;
    bool selectable_ = false;
};

// Whether a procedure body has a SUSPEND statement outside its comments (for a procedure
// whose catalogue row does not say whether it is selectable).
bool SourceHasSuspend(const QString& source);
