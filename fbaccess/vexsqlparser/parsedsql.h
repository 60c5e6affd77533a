#pragma once

#include "base/vexclassesbase.h"
#include "fbaccess/vexsqlparser/tokenlist.h"

#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <vector>

// A SELECT statement cut into its clauses, with named additions to its WHERE and ORDER BY
// clauses and the statement rebuilt with them. Parts are QObjects owned by the part that
// made them, so freeing the root frees the tree; the root owns the token list the parts
// were cut from. A tree belongs to one thread.
//
// Clause keywords are recognised only as unquoted words outside every parenthesis; a
// string literal or a quoted name that reads like one never opens a clause.

// One part of a statement: its text, its token range and two lists of named additions
// ("name=value"; an entry added with replace carries a mark in its object slot).
class TVexParsedSQLBase : public QObject {
    Q_OBJECT

public:
    // An empty part without text or tokens.
    explicit TVexParsedSQLBase(QObject* owner = nullptr);
    // The part of a whole text: builds and owns its token list (subclasses analyse it).
    TVexParsedSQLBase(QObject* owner, const QString& text);
    // A slice of a token list it does not own.
    TVexParsedSQLBase(QObject* owner, TVexTokenList* tokenList, int tokenFrom, int tokenTo);
    ~TVexParsedSQLBase() override;

    const QString& Sql() const { return sql_; }
    TVexTokenList* TokenList() const { return tokenList_; }
    int TokenFrom() const { return tokenFrom_; }
    int TokenTo() const { return tokenTo_; }
    // Placed between the texts of the child parts; the owner part's when there is one.
    const QString& Delimiter() const { return delimiter_; }
    void SetDelimiter(const QString& delimiter) { delimiter_ = delimiter; }

    // Part list 0 or 1; none for another index.
    TVexStringList* GetPartList(int index) const;
    // The list of the nearest part, this one or an owner part, that has it.
    TVexStringList* FindPartList(int index) const;
    // Sets the entry name of part list index; old receives its previous value (empty when
    // absent). With replace the list keeps only this entry, marked. Without it an entry of
    // that name (any case) takes the value and keeps its mark, or a new one is appended.
    // Returns whether the value was stored (false: there is no such list here).
    virtual bool SetPartValue(int index, const QString& name, const QString& value, bool replace,
                              QString* old);

    // True when this part or a part it owns has an entry in either list.
    bool Modified() const;
    // The text rebuilt with the additions.
    virtual QString ModSql() const;
    QString TraceString() const;

    // Cuts the part into child parts; nothing here.
    virtual void Analyze() {}
    // The text, the token list (shared), the token range and both part lists.
    virtual void Assign(const TVexParsedSQLBase& source);

protected:
    // The parts this one owns, in the order they were made.
    std::vector<TVexParsedSQLBase*> ChildParts() const;
    void FreeChildParts();
    // The non-empty texts joined with the delimiter.
    QString JoinTexts(const QStringList& texts) const;
    // Whether anything but comments follows the part's first count tokens (its keywords).
    bool HasTokensAfter(int count) const;
    // The values of a part list, empty ones left out, and whether one carries a mark.
    QStringList PartValues(int index, bool* replaced) const;

private:
    QString sql_;
    TVexTokenList* tokenList_ = nullptr;
    std::unique_ptr<TVexTokenList> ownTokenList_;
    int tokenFrom_ = -1;
    int tokenTo_ = -1;
    std::array<std::unique_ptr<TVexStringList>, 2> partLists_;
    QString delimiter_ = QStringLiteral(" ");
};

// The clauses. Only WHERE and ORDER BY rebuild with additions.
class TVexParsedSQLCTE : public TVexParsedSQLBase {
    Q_OBJECT

public:
    using TVexParsedSQLBase::TVexParsedSQLBase;
};
class TVexParsedSQLTabs : public TVexParsedSQLBase {
    Q_OBJECT

public:
    using TVexParsedSQLBase::TVexParsedSQLBase;
};
class TVexParsedSQLPlan : public TVexParsedSQLBase {
    Q_OBJECT

public:
    using TVexParsedSQLBase::TVexParsedSQLBase;
};
class TVexParsedSQLRows : public TVexParsedSQLBase {
    Q_OBJECT

public:
    using TVexParsedSQLBase::TVexParsedSQLBase;
};
class TVexParsedSQLFlds : public TVexParsedSQLBase {
    Q_OBJECT

public:
    using TVexParsedSQLBase::TVexParsedSQLBase;
};
class TVexParsedSQLSelectFlds : public TVexParsedSQLFlds {
    Q_OBJECT

public:
    using TVexParsedSQLFlds::TVexParsedSQLFlds;
};
class TVexParsedSQLGroupBy : public TVexParsedSQLFlds {
    Q_OBJECT

public:
    using TVexParsedSQLFlds::TVexParsedSQLFlds;
};
class TVexParsedSQLConds : public TVexParsedSQLBase {
    Q_OBJECT

public:
    using TVexParsedSQLBase::TVexParsedSQLBase;
};
class TVexParsedSQLHaving : public TVexParsedSQLConds {
    Q_OBJECT

public:
    using TVexParsedSQLConds::TVexParsedSQLConds;
};

// WHERE: the own condition and the additions of part list 0, each in parentheses, joined
// by AND; a marked addition or a clause without own condition gives the additions alone.
class TVexParsedSQLWhere : public TVexParsedSQLConds {
    Q_OBJECT

public:
    using TVexParsedSQLConds::TVexParsedSQLConds;
    QString ModSql() const override;
};

// ORDER BY: the own items followed by the additions of part list 1, joined with ","; a
// marked addition or a clause without own items gives the additions alone.
class TVexParsedSQLOrderBy : public TVexParsedSQLFlds {
    Q_OBJECT

public:
    using TVexParsedSQLFlds::TVexParsedSQLFlds;
    QString ModSql() const override;
};

// One SELECT, or one UNION member of it (which starts at its UNION keyword and ends before
// the next member, the ORDER BY or ROWS of the whole statement, or the end).
class TVexParsedSQLSelect : public TVexParsedSQLBase {
    Q_OBJECT

public:
    explicit TVexParsedSQLSelect(QObject* owner = nullptr);
    // Analyses the slice; raises EVexParser without a SELECT list or a FROM clause.
    TVexParsedSQLSelect(QObject* owner, TVexTokenList* tokenList, int tokenFrom, int tokenTo);

    TVexParsedSQLCTE* CTE() const { return cte_; }
    TVexParsedSQLSelectFlds* Select() const { return select_; }
    TVexParsedSQLTabs* From() const { return from_; }
    TVexParsedSQLWhere* Where() const { return where_; }
    TVexParsedSQLGroupBy* GroupBy() const { return groupBy_; }
    TVexParsedSQLHaving* Having() const { return having_; }
    TVexParsedSQLPlan* Plan() const { return plan_; }
    TVexParsedSQLOrderBy* OrderBy() const { return orderBy_; }
    TVexParsedSQLRows* Rows() const { return rows_; }
    int UnionCount() const { return int(unions_.size()); }
    TVexParsedSQLSelect* Union(int index) const; // raises out of range

    // Never filled from FIRST and SKIP.
    int First = -1;
    int Skip = -1;
    bool UnionSelect() const { return unionSelect_; }
    bool UnionAll() const { return unionAll_; }

    void Analyze() override;
    // Index 0 goes to the WHERE part and 1 to the ORDER BY part, made empty when absent.
    bool SetPartValue(int index, const QString& name, const QString& value, bool replace,
                      QString* old) override;
    // What stands before the first clause (leading comments; a member's UNION [ALL]), then
    // the clauses in SQL order, the members between PLAN and ORDER BY.
    QString ModSql() const override;

private:
    void ClearClauses();
    int SkipUnionKeywords(int at);
    void MakeClause(int search, int from, int to);

    TVexParsedSQLCTE* cte_ = nullptr;
    TVexParsedSQLSelectFlds* select_ = nullptr;
    TVexParsedSQLTabs* from_ = nullptr;
    TVexParsedSQLWhere* where_ = nullptr;
    TVexParsedSQLGroupBy* groupBy_ = nullptr;
    TVexParsedSQLHaving* having_ = nullptr;
    TVexParsedSQLPlan* plan_ = nullptr;
    TVexParsedSQLOrderBy* orderBy_ = nullptr;
    TVexParsedSQLRows* rows_ = nullptr;
    std::vector<TVexParsedSQLSelect*> unions_;
    bool unionSelect_ = false;
    bool unionAll_ = false;
    int leadTo_ = -1; // the last token before the first clause; -1: none
};

// The root for one statement text. Only a text whose first token after any comments is
// WITH or SELECT gets a SelectSql; any other statement takes no additions and rebuilds to
// its own text.
class TVexParsedSQL : public TVexParsedSQLBase {
    Q_OBJECT

public:
    // Tokenizes and analyses; raises EVexParser when either fails.
    TVexParsedSQL(QObject* owner, const QString& text);

    TVexParsedSQLSelect* SelectSql() const { return selectSql_; }
    TVexParsedSQLBase* SqlObject() const { return selectSql_; }

    void Analyze() override;
    bool SetPartValue(int index, const QString& name, const QString& value, bool replace,
                      QString* old) override;
    QString ModSql() const override;

private:
    TVexParsedSQLSelect* selectSql_ = nullptr;
};
