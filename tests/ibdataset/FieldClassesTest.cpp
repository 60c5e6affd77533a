// The access layer's field classes on a memory dataset: no database needed.

#include "fbaccess/IBFields.h"
#include "platform/dataset/TRxMemoryData.h"

#include <gtest/gtest.h>

namespace {

// A memory table with one currency field, opened on a newly appended record that is still null.
// The table is declared before the field because members are built in declaration order and the
// field's initializer takes the table's address.
struct BcdTable {
    BcdTable() {
        field->SetFieldName(QStringLiteral("IMPORTE"));
        field->SetDataSet(&table);
        table.Open();
        table.Append();
    }
    TRxMemoryData table;
    TIBBCDField* field = new TIBBCDField(&table);
};

TEST(IBFieldClasses, BcdFieldHoldsACurrency) {
    BcdTable t;
    EXPECT_EQ(t.field->Size(), 8);
    EXPECT_EQ(t.field->DataSize(), 8);
    // Null reads as 0, the empty text and Null.
    EXPECT_EQ(t.field->AsCurrency(), 0.0);
    EXPECT_EQ(t.field->AsString(), QString());
    EXPECT_TRUE(VarIsNull(t.field->AsVariant()));
    // Four decimals, half away from zero.
    t.field->SetAsFloat(1.23455);
    EXPECT_EQ(t.field->AsCurrency(), 1.2346);
    t.field->SetAsFloat(-2.00005);
    // Rounding to the nearest even digit would give -2.0000 here; away from zero gives -2.0001.
    EXPECT_EQ(t.field->AsCurrency(), -2.0001);
    // Text uses a decimal comma in both directions, while the variant carries the number 7.5.
    t.field->SetAsString(QStringLiteral("7,5"));
    EXPECT_EQ(t.field->AsString(), QStringLiteral("7,5"));
    EXPECT_EQ(t.field->AsVariant(), QVariant(7.5));
}

TEST(IBFieldClasses, TextClassesTreatEmptyTextAsNullByDefault) {
    TIBStringField s;
    TIBMemoField m;
    TStringField plain;
    EXPECT_TRUE(s.EmptyStrIsNull());
    EXPECT_TRUE(m.EmptyStrIsNull());
    EXPECT_EQ(s.DataSize(), s.Size() + 1);
    EXPECT_TRUE(EmptyStrIsNullField(&s));
    EXPECT_TRUE(EmptyStrIsNullField(&m));
    EXPECT_FALSE(EmptyStrIsNullField(&plain));
    // The setting belongs to the single field, and EmptyStrIsNullField reads it afresh on each
    // call.
    s.SetEmptyStrIsNull(false);
    EXPECT_FALSE(EmptyStrIsNullField(&s));
}

} // namespace
