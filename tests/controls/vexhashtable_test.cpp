#include "controls/vexhashtable.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Counts the objects alive, so that a test sees which ones Clear freed.
class Counted : public THashObject {
public:
    explicit Counted(int& alive) : alive_(alive) { ++alive_; }
    ~Counted() override { --alive_; }

private:
    int& alive_;
};

// Keys that share a primary hash with "01", so that second levels and lists are used.
QStringList KeysSharingAHash(int wanted) {
    QStringList keys;
    const quint16 h = THashTable::PrimaryHash(QStringLiteral("01"));
    for (int i = 0; keys.size() < wanted && i < 2000000; ++i) {
        const QString key = QString::number(i);
        if (THashTable::PrimaryHash(key) == h)
            keys.append(key);
    }
    return keys;
}

TEST(HashTable, DuplicatesFindTheFirstAndMissingTextsFindNothing) {
    THashTable table;
    Counted* first = nullptr;
    Counted* second = nullptr;
    int alive = 0;
    first = new Counted(alive);
    second = new Counted(alive);
    table.Add(QStringLiteral("01|02"), first, true);
    table.Add(QStringLiteral("01|02"), second, true);
    table.Add(QStringLiteral("01|03"), new Counted(alive), true);
    EXPECT_EQ(table.Find(QStringLiteral("01|02")), first);
    EXPECT_EQ(table.Find(QStringLiteral("01|04")), nullptr);
    EXPECT_EQ(table.Find(QStringLiteral("01|0")), nullptr);
    table.Add(QStringLiteral("Ab"), new Counted(alive), true);
    EXPECT_EQ(table.Find(QStringLiteral("AB")), nullptr); // case counts
    EXPECT_EQ(table.Count(), 4);

    // Texts of one primary slot: found apart, duplicates among them too.
    const QStringList keys = KeysSharingAHash(40);
    ASSERT_EQ(keys.size(), 40);
    std::vector<Counted*> objects;
    for (const QString& key : keys) {
        objects.push_back(new Counted(alive));
        table.Add(key, objects.back(), true);
    }
    table.Add(keys[7], new Counted(alive), true);
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ(table.Find(keys[i]), objects[std::size_t(i)]) << keys[i].toStdString();
}

TEST(HashTable, ClearFreesOnlyTheOwnedObjects) {
    int alive = 0;
    Counted kept(alive);
    {
        THashTable table;
        table.Add(QStringLiteral("A"), new Counted(alive), true);
        table.Add(QStringLiteral("A"), &kept, false);
        for (const QString& key : KeysSharingAHash(5))
            table.Add(key, new Counted(alive), true);
        EXPECT_EQ(alive, 7);
        table.Clear();
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(table.Count(), 0);
        EXPECT_EQ(table.Find(QStringLiteral("A")), nullptr);
        EXPECT_EQ(table.First(), nullptr);
        table.Add(QStringLiteral("B"), new Counted(alive), true);
        table.Add(QStringLiteral("C"), &kept, false);
    }
    EXPECT_EQ(alive, 1); // the destructor clears the same way
}

TEST(HashTable, IterationVisitsEveryEntryOnceInAFixedOrder) {
    int alive = 0;
    THashTable table;
    QSet<THashObject*> added;
    QStringList keys = KeysSharingAHash(30);
    for (int i = 0; i < 3000; ++i)
        keys.append(QStringLiteral("%1|%2").arg(i % 37).arg(i));
    keys.append(keys.first()); // a duplicate is an entry of its own
    for (const QString& key : keys) {
        auto* object = new Counted(alive);
        added.insert(object);
        table.Add(key, object, true);
    }
    QList<THashObject*> visited;
    for (THashObject* o = table.First(); o; o = table.Next())
        visited.append(o);
    EXPECT_EQ(visited.size(), keys.size());
    EXPECT_EQ(QSet<THashObject*>(visited.begin(), visited.end()), added);
    EXPECT_EQ(table.Next(), nullptr);

    // Primary slots come in index order, so hashes never go down along the iteration.
    THashTable small;
    const QStringList texts = {QStringLiteral("07"), QStringLiteral("03"), QStringLiteral("11"),
                               QStringLiteral("01|02")};
    for (const QString& text : texts)
        small.Add(text, new Counted(alive), true);
    quint16 previous = 0;
    for (THashObject* o = small.First(); o; o = small.Next()) {
        const auto it = std::find_if(texts.begin(), texts.end(),
                                     [&](const QString& t) { return small.Find(t) == o; });
        ASSERT_NE(it, texts.end());
        EXPECT_GE(THashTable::PrimaryHash(*it), previous);
        previous = THashTable::PrimaryHash(*it);
    }
}

// The texts a table holds, in its iteration order.
QStringList IterationTexts(THashTable& table, const QHash<THashObject*, QString>& texts) {
    QStringList order;
    for (THashObject* o = table.First(); o; o = table.Next())
        order.append(texts.value(o));
    return order;
}

TEST(HashTable, ARefilledTableFindsAndIteratesAsANewOne) {
    // Clear keeps the slots' room: a second fill must not tell from a first one, where a
    // slot that held several texts before now holds one, and texts of the first fill are gone.
    QStringList before = KeysSharingAHash(20);
    QStringList after = before.mid(0, 1);
    for (int i = 0; i < 2000; ++i) {
        before.append(QStringLiteral("%1|%2").arg(i % 41).arg(i));
        if (i % 3 == 0)
            after.append(QStringLiteral("%1|%2").arg(i % 29).arg(i * 7));
    }
    after.append(after.first()); // a duplicate
    std::vector<std::unique_ptr<THashObject>> objects;
    QHash<THashObject*, QString> texts;
    const auto fill = [&](THashTable& table, const QStringList& keys) {
        for (const QString& key : keys) {
            objects.push_back(std::make_unique<THashObject>());
            texts.insert(objects.back().get(), key);
            table.Add(key, objects.back().get(), false);
        }
    };
    THashTable refilled;
    fill(refilled, before);
    refilled.Clear();
    fill(refilled, after);
    THashTable fresh;
    fill(fresh, after);

    EXPECT_EQ(refilled.Count(), after.size());
    EXPECT_EQ(IterationTexts(refilled, texts), IterationTexts(fresh, texts));
    for (const QString& key : after)
        EXPECT_EQ(texts.value(refilled.Find(key)), key);
    EXPECT_EQ(refilled.Find(before[5]), nullptr);
    EXPECT_EQ(refilled.Find(QStringLiteral("40|40")), nullptr);
}

} // namespace
