#pragma once

#include <QList>
#include <QMetaProperty>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

class QMetaObject;
class TCampo;
class TDataSet;
class TDicInterno;

// What AplicaDiccionario finds by name, kept between the opens of one dataset: the
// dictionary entry of each field and the published properties of the field and dataset
// classes (those once per class for the thread). The fields are made again at every open; their
// entries are looked up again only when the fields' names or classes, the dictionary or the names
// in it change, so a later open only writes the entries' settings onto the new fields. The entries
// are read at every apply, so changes made to them in between are seen.
class TDictionaryPlan {
public:
    // AplicaDiccionario's work on the dataset.
    void Apply(TDataSet* dataSet);
    // OrdenaCampos's work: the fields in the order the entries' positions give
    // (OrderedFieldNames), worked out again only when the fields' names or the positions
    // change.
    void Order(TDataSet* dataSet, const TDicInterno& dic);

    // What the plan keeps of one field.
    struct FieldLink {
        QString Name;
        const QMetaObject* Class = nullptr;
        const TCampo* Entry = nullptr;
        QList<QMetaProperty> Props; // the class's, in the order of the plan's names
        bool Numeric = false;
        int KeyAt = -1; // the field's place among the dataset's key fields
    };

private:
    // Finds the entries and properties again when what they were found for has changed.
    void Refresh(TDataSet* dataSet, TDicInterno* dic);
    bool Matches(const TDataSet* dataSet, const TDicInterno* dic) const;
    // True when the field names and the positioned entries are those the order was worked
    // out from.
    bool OrderHolds(const TDataSet* dataSet, const TDicInterno& dic) const;
    void WorkOutOrder(const TDataSet* dataSet, const TDicInterno& dic);
    // Each field's place among the key fields (compared without case), kept until they change.
    void PlaceKeys(const QStringList& keys);

    QPointer<TDicInterno> dic_;
    bool hasDic_ = false;
    quint64 namesRevision_ = 0;
    const QMetaObject* dataSetClass_ = nullptr;
    QList<QMetaProperty> dataSetProps_;
    QList<FieldLink> fields_;
    QStringList keys_;
    // The order: the positioned entries (name, position) and field names it was worked out
    // from, and for each place the index the field had before.
    QList<QPair<QString, int>> orderEntries_;
    QStringList orderFieldNames_;
    QList<int> orderIndexes_;
};
