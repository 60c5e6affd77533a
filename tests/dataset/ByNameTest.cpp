// Datasets, fields and data sources take part in reading and setting properties and
// events by name, as the framework's controls and windows do.

#include "Probe.h"

#include "base/properties.h"

#include <gtest/gtest.h>

namespace {

TEST(ByName, DatasetPropertiesAndEvents) {
    ProbeTable t(3);
    int scrolls = 0;
    EXPECT_FALSE(IsEventAssigned(&t, QStringLiteral("AfterScroll")));
    // The lower-case spelling reaches the same event that the next check finds as AfterScroll, so
    // names are matched without regard to case.
    EXPECT_TRUE(SetEventProp<TDataSetNotifyEvent>(&t, QStringLiteral("afterscroll"),
                                                  [&](TDataSet*) { ++scrolls; }));
    EXPECT_TRUE(IsEventAssigned(&t, QStringLiteral("AfterScroll")));
    // Writing the property by name really opens the table, which fires AfterScroll for the first
    // time; Next then brings scrolls to 2.
    EXPECT_TRUE(SetPropValue(&t, QStringLiteral("active"), true));
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(GetOrdProp(&t, QStringLiteral("State")), dsBrowse);
    t.Next();
    EXPECT_EQ(scrolls, 2); // after opening, after moving
    // The cast only asks whether a handler came back; it does not run it.
    EXPECT_TRUE(
        static_cast<bool>(GetEventProp<TDataSetNotifyEvent>(&t, QStringLiteral("AfterScroll"))));
    // Null assigned through the general property route clears an event.
    EXPECT_TRUE(SetPropValue(&t, QStringLiteral("AfterScroll"), Null()));
    EXPECT_FALSE(IsEventAssigned(&t, QStringLiteral("AfterScroll")));
    EXPECT_FALSE(SetPropValue(&t, QStringLiteral("State"), dsEdit)); // read-only
}

TEST(ByName, FieldSettingsAndDataSource) {
    ProbeTable t(1);
    t.Open();
    TField* name = t.FieldByName(QStringLiteral("NAME"));
    EXPECT_TRUE(SetPropValue(name, QStringLiteral("DisplayLabel"), QStringLiteral("Nombre")));
    EXPECT_EQ(GetStrProp(name, QStringLiteral("displaylabel")), QStringLiteral("Nombre"));
    EXPECT_EQ(GetOrdProp(name, QStringLiteral("Size")), 20);
    EXPECT_TRUE(SetPropValue(name, QStringLiteral("ReadOnly"), true));
    // The value set by name acts on the field itself, not on a copy of its settings.
    EXPECT_FALSE(name->CanModify());
    EXPECT_FALSE(IsPublishedProp(name, QStringLiteral("OjearCampo")));
    // An empty handler is enough, since only its presence is checked.
    EXPECT_TRUE(SetEventProp<TFieldNotifyEvent>(name, QStringLiteral("OnChange"), [](TField*) {}));
    EXPECT_TRUE(IsEventAssigned(name, QStringLiteral("OnChange")));
    TDataSource source;
    source.SetDataSet(&t);
    EXPECT_EQ(GetObjectProp(&source, QStringLiteral("DataSet")), &t);
    // Nothing here sets AutoEdit, so this pins its default.
    EXPECT_TRUE(GetBoolProp(&source, QStringLiteral("AutoEdit")));
}

} // namespace
