/*
 * Checks that the collection's FieldNames text follows its items, and how many change reports an
 * action causes. TCountingValues counts each report and passes it on to the base class, which
 * renews the text. BeginUpdate and EndUpdate hold the reports back until the bracket closes.
 */
#include "base/exception.h"
#include "base/properties.h"
#include "data/vexdbutils/defaultvalues.h"
#include "tests/base/printers.h"

#include <gtest/gtest.h>

#include <QObject>

namespace {

// Counts the reports the collection hears, besides keeping its names text.
class TCountingValues : public TIBFBDefaultValues {
public:
    using TIBFBDefaultValues::TIBFBDefaultValues;
    int Reports = 0;

protected:
    void Update(TCollectionItem* item) override {
        ++Reports;
        // Without this call the names text would no longer follow the items.
        TIBFBDefaultValues::Update(item);
    }
};

TEST(TIBFBDefaultValues, NamesFollowAddsRenamesAndRemovals) {
    QObject owner;
    TCountingValues values(&owner);
    EXPECT_EQ(values.Owner(), &owner);
    values.Add()->SetFieldName("CLIENTE");
    values.Add()->SetFieldName("FECHA");
    // An item without a name still takes its place, which is why the text below ends with a
    // separator.
    TIBFBDefaultValue* third = values.Add();
    EXPECT_EQ(values.FieldNames(), "CLIENTE-FECHA-");
    third->SetFieldName("TOTAL");
    third->SetFieldValue(10);
    EXPECT_EQ(values.FieldNames(), "CLIENTE-FECHA-TOTAL");
    values.Items(1)->SetFieldName("FECHA_DOC");
    EXPECT_EQ(values.FieldNames(), "CLIENTE-FECHA_DOC-TOTAL");
    values.Delete(0);
    EXPECT_EQ(values.FieldNames(), "FECHA_DOC-TOTAL");
    // Setting the name an item already has must not cause a report.
    const int before = values.Reports;
    values.Items(0)->SetFieldName("FECHA_DOC");
    EXPECT_EQ(values.Reports, before);
    values.Clear();
    EXPECT_EQ(values.FieldNames(), "");
}

TEST(TIBFBDefaultValues, AssigningAPairIsOneChange) {
    TCountingValues values(nullptr);
    values.Add()->SetFieldName("A");
    TIBFBDefaultValue* target = values.Add();
    TIBFBDefaultValues others(nullptr);
    TIBFBDefaultValue* source = others.Add();
    source->SetFieldName("NOMBRE");
    source->SetFieldValue("Pérez");
    values.Reports = 0;
    // Name and value are copied together and count as one report, not one for each.
    values.SetItems(1, source);
    EXPECT_EQ(values.Reports, 1);
    EXPECT_EQ(values.FieldNames(), "A-NOMBRE");
    EXPECT_EQ(target->FieldValue(), QVariant("Pérez"));
    // Inside the caller's own bracket the change is told when that bracket closes.
    values.BeginUpdate();
    target->Assign(values.Items(0));
    // The text still shows the old name while the bracket is open.
    EXPECT_EQ(values.FieldNames(), "A-NOMBRE");
    values.EndUpdate();
    EXPECT_EQ(values.FieldNames(), "A-A");
    EXPECT_EQ(values.Reports, 2);
}

TEST(TIBFBDefaultValues, OtherSourcesAreRefused) {
    TIBFBDefaultValues values(nullptr);
    TIBFBDefaultValue* item = values.Add();
    item->SetFieldName("A");
    try {
        item->Assign(nullptr);
        FAIL() << "assigned nil";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a nil to a TIBFBDefaultValue.");
    }
    EXPECT_EQ(item->FieldName(), "A");
    // A refused Assign must leave no bracket open, or later changes would go unreported.
    EXPECT_EQ(values.UpdateCount(), 0);
}

TEST(TIBFBDefaultValues, PairsArePublished) {
    TIBFBDefaultValues values(nullptr);
    TIBFBDefaultValue* item = values.Add();
    // Property names are found whatever their case, and a name set this way renews FieldNames as
    // the setter does.
    EXPECT_TRUE(SetPropValue(item, "fieldname", "CIUDAD"));
    EXPECT_TRUE(SetPropValue(item, "FieldValue", 11001));
    EXPECT_EQ(values.FieldNames(), "CIUDAD");
    EXPECT_EQ(GetPropValue(item, "FIELDVALUE"), QVariant(11001));
}

} // namespace
