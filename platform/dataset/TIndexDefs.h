#pragma once

#include <QFlags>
#include <QString>

#include <memory>
#include <vector>

class TDataSet;

enum TIndexOption {
    ixPrimary = 1,
    ixUnique = 2,
    ixDescending = 4,
    ixCaseInsensitive = 8,
    ixExpression = 16,
    ixNonMaintained = 32
};
Q_DECLARE_FLAGS(TIndexOptions, TIndexOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TIndexOptions)

// One index of a table: its name, its fields (";"-separated) and options.
class TIndexDef {
public:
    TIndexDef(const QString& name, const QString& fields, TIndexOptions options)
        : name_(name), fields_(fields), options_(options) {}

    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    const QString& Fields() const { return fields_; }
    void SetFields(const QString& fields) { fields_ = fields; }
    TIndexOptions Options() const { return options_; }
    void SetOptions(TIndexOptions options) { options_ = options; }
    const QString& DescFields() const { return descFields_; }
    void SetDescFields(const QString& fields) { descFields_ = fields; }
    const QString& CaseInsFields() const { return caseInsFields_; }
    void SetCaseInsFields(const QString& fields) { caseInsFields_ = fields; }
    const QString& Expression() const { return expression_; }
    void SetExpression(const QString& expression) { expression_ = expression; }

    void Assign(const TIndexDef& source) { *this = source; }

private:
    QString name_;
    QString fields_;
    TIndexOptions options_;
    QString descFields_;
    QString caseInsFields_;
    QString expression_;
};

// The index definitions of a table dataset. Update asks the owning dataset to read them
// (TDataSet::UpdateIndexDefs) when they are not up to date.
class TIndexDefs {
public:
    explicit TIndexDefs(TDataSet* dataSet = nullptr) : dataSet_(dataSet) {}
    TIndexDefs(const TIndexDefs&) = delete;
    TIndexDefs& operator=(const TIndexDefs&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    TIndexDef* Items(int index) const; // raises EListError out of range
    TIndexDef* operator[](int index) const { return Items(index); }

    TIndexDef* Add(const QString& name, const QString& fields, TIndexOptions options);
    void Delete(int index);
    void Clear();
    void Assign(const TIndexDefs& source);

    int IndexOf(const QString& name) const;     // without regard to case; -1 when absent
    TIndexDef* Find(const QString& name) const; // raises EDatabaseError when absent
    // The first index whose field list equals the given one (case-insensitive), or null.
    TIndexDef* GetIndexForFields(const QString& fields, bool caseInsensitive) const;
    TIndexDef* FindIndexForFields(const QString& fields) const; // raises when absent

    bool Updated() const { return updated_; }
    void SetUpdated(bool updated) { updated_ = updated; }
    void Update();

private:
    TDataSet* dataSet_;
    std::vector<std::unique_ptr<TIndexDef>> items_;
    bool updated_ = false;
};
