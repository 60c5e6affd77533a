#pragma once

#include <QObject>
#include <QString>

class TIBCustomDataSet;
class TIBDatabase;
class TIBTransaction;

enum TIBGeneratorApplyOnEvent { gaeOnNewRecord, gaeOnPostRecord };

// Fills a key field of its dataset from a Firebird generator: Apply sets the field named
// Field, when it is null, to the generator's next value (Gen_ID(Generator, Increment)).
// The dataset applies it when an insert starts (gaeOnNewRecord) or before posting one.
class TIBGenerator : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Generator READ Generator WRITE SetGenerator)
    Q_PROPERTY(QString Field READ Field WRITE SetField)
    Q_PROPERTY(int Increment READ Increment WRITE SetIncrement)
    Q_PROPERTY(int ApplyOnEvent READ ApplyOnEventValue WRITE SetApplyOnEventValue)

public:
    explicit TIBGenerator(TIBCustomDataSet* owner);

    const QString& Generator() const { return generator_; }
    void SetGenerator(const QString& name) { generator_ = name; }
    const QString& Field() const { return field_; }
    void SetField(const QString& name) { field_ = name; }
    int Increment() const { return increment_; }
    // A negative increment raises "A Generator Increment cannot be negative".
    void SetIncrement(int value);
    TIBGeneratorApplyOnEvent ApplyOnEvent() const { return applyOnEvent_; }
    void SetApplyOnEvent(TIBGeneratorApplyOnEvent value) { applyOnEvent_ = value; }

    // The statement text for the generator's next value.
    QString NextValueSQL() const;
    // Runs it on the database and transaction (started when inactive, and left running).
    // The value is 64-bit.
    qint64 GetNextValue(TIBDatabase* database, TIBTransaction* transaction) const;
    void Apply();

private:
    int ApplyOnEventValue() const { return applyOnEvent_; }
    void SetApplyOnEventValue(int v) { applyOnEvent_ = TIBGeneratorApplyOnEvent(v); }

    TIBCustomDataSet* owner_;
    QString generator_;
    QString field_;
    int increment_ = 1;
    TIBGeneratorApplyOnEvent applyOnEvent_ = gaeOnNewRecord;
};
