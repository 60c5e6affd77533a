/*
 * Checks when a collection calls its Update hook and what the list holds at that moment. The probe
 * item lets a test call Changed through Touch, and the probe collection overrides Update to log
 * each call together with the names then in the list. The tests add, touch, delete and assign
 * items and compare the log. A change outside a bracket is reported at once, while changes inside
 * one collapse into a single report for the whole list.
 */
#include "base/collection.h"
#include "tests/base/printers.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

class TProbeItem : public TCollectionItem {
public:
    explicit TProbeItem(TCollection* collection, const QString& name = QStringLiteral("new"))
        : TCollectionItem(collection), Name(name) {}
    void Assign(const TCollectionItem* source) override {
        // The cast is unchecked, so the source has to be a TProbeItem too.
        Name = static_cast<const TProbeItem*>(source)->Name;
    }
    void Touch(bool allItems) { Changed(allItems); }
    QString Name;
};

// Writes down every report: the item's name (or "*" for the whole list) and the count.
class TProbeCollection : public TCollection {
public:
    QStringList Reports;
    TProbeItem* Add() { return static_cast<TProbeItem*>(TCollection::Add()); }
    TProbeItem* Item(int index) const { return static_cast<TProbeItem*>(Items(index)); }

protected:
    TCollectionItem* CreateItem() override { return new TProbeItem(this); }
    void Update(TCollectionItem* item) override {
        QStringList names;
        for (int i = 0; i < Count(); ++i)
            names << Item(i)->Name;
        const QString who = item ? static_cast<TProbeItem*>(item)->Name : QStringLiteral("*");
        Reports << who + u':' + names.join(u',');
    }
};

TEST(TCollectionChanges, ItemsAddedChangedAndRemovedReachTheHook) {
    // Add reports before the caller can set the name, hence "*:new" and then "*:A,new". Setting
    // Name reports nothing by itself.
    TProbeCollection c;
    c.Add();
    c.Item(0)->Name = "A";
    c.Add()->Name = "B";
    c.Item(1)->Touch(false);
    c.Item(0)->Touch(true);
    c.Delete(0);
    EXPECT_EQ(c.Reports, QStringList({"*:new", "*:A,new", "B:A,B", "*:A,B", "*:B"}));
}

TEST(TCollectionChanges, AnUpdateBracketReportsOnceWhenTheOutermostOneCloses) {
    TProbeCollection c;
    c.Add()->Name = "A";
    c.Reports.clear();
    c.BeginUpdate();
    c.BeginUpdate();
    c.Add()->Name = "B";
    c.Item(0)->Touch(false);
    c.Delete(0);
    c.EndUpdate();
    // The first EndUpdate closes only the inner bracket, so the add, the touch and the delete are
    // still held back.
    EXPECT_TRUE(c.Reports.isEmpty());
    c.EndUpdate();
    EXPECT_EQ(c.Reports, QStringList({"*:B"}));
    c.EndUpdate(); // unbalanced: nothing to close, nothing to say
    EXPECT_EQ(c.Reports.size(), 1);
}

TEST(TCollectionChanges, AssignClearAndTheScopedBracketReportOnce) {
    TProbeCollection source;
    source.Add()->Name = "X";
    source.Add()->Name = "Y";
    TProbeCollection c;
    c.Add()->Name = "A";
    c.Reports.clear();
    c.Assign(&source);
    // The report already reads "X,Y", so it comes after the names have been copied and not when
    // the items are created.
    EXPECT_EQ(c.Reports, QStringList({"*:X,Y"}));
    c.Reports.clear();
    c.Clear();
    EXPECT_EQ(c.Reports, QStringList({"*:"}));
    c.Reports.clear();
    {
        // The report waits for the end of the scope, by which time the name is set: "Z" and not
        // "new".
        TCollectionUpdate update(&c);
        c.Add()->Name = "Z";
    }
    EXPECT_EQ(c.Reports, QStringList({"*:Z"}));
}

// An item built directly joins the list at once but is reported only when it changes.
TEST(TCollectionChanges, AnItemBuiltDirectlyIsReportedOnItsFirstChange) {
    TProbeCollection c;
    auto* item = new TProbeItem(&c, "D");
    EXPECT_EQ(c.Count(), 1);
    EXPECT_TRUE(c.Reports.isEmpty());
    item->Touch(false);
    EXPECT_EQ(c.Reports, QStringList({"D:D"}));
    // Deleting the item takes it out of the list and reports the whole list, now empty, so nothing
    // follows the colon.
    delete item;
    EXPECT_EQ(c.Reports, QStringList({"D:D", "*:"}));
}

} // namespace
