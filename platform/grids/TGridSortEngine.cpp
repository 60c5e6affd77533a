/*
 * Maps dataset classes to sort functions, keyed by their Qt meta-object. FindSortEngine climbs
 * from the dataset's own class through its base classes and stops at the first one registered.
 */
#include "platform/grids/TGridSortEngine.h"

#include "platform/dataset/TRxMemoryData.h"

#include <QHash>
#include <QMetaObject>
#include <QStringList>

namespace {

void SortMemoryData(TDataSet* dataSet, const QList<TSortField>& fields, const QString& gridName) {
    Q_UNUSED(gridName);
    QStringList names;
    QList<bool> ascending;
    for (const TSortField& field : fields) {
        names.append(field.FieldName);
        ascending.append(!field.Descending);
    }
    // The cast relies on the lookup: this engine is registered for TRxMemoryData, so it is found
    // only for that class and those derived from it.
    static_cast<TRxMemoryData*>(dataSet)->SortOnFields(names.join(QLatin1Char(';')), ascending,
                                                       true);
}

QHash<const QMetaObject*, TSortEngine>& Engines() {
    // Built on first use, so registering during static initialisation works too.
    static QHash<const QMetaObject*, TSortEngine> engines{
        {&TRxMemoryData::staticMetaObject, SortMemoryData}};
    return engines;
}

} // namespace

void RegisterSortEngine(const QMetaObject* dataSetClass, TSortEngine engine) {
    // Replaces an engine already registered for the class, the built-in one included.
    Engines().insert(dataSetClass, std::move(engine));
}

const TSortEngine* FindSortEngine(const TDataSet* dataSet) {
    if (!dataSet)
        return nullptr;
    const QHash<const QMetaObject*, TSortEngine>& engines = Engines();
    for (const QMetaObject* meta = dataSet->metaObject(); meta; meta = meta->superClass()) {
        auto found = engines.constFind(meta);
        // Points into the table, so use it before another engine is registered.
        if (found != engines.constEnd())
            return &found.value();
    }
    return nullptr;
}
