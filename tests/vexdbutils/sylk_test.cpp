/*
 * Checks the export of a dataset to a spreadsheet in SYLK format, mostly byte for byte. ExportSylk
 * writes a header, a row of titles, a row of cells for each record and a closing E, and returns
 * the number of records. SylkTable provides a table with fields of several types, one of them
 * hidden, and Export passes the choice of columns on.
 */
#include "base/datetime.h"
#include "base/exception.h"
#include "base/streams.h"
#include "base/variants.h"
#include "data/vexdbutils.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TRxMemoryData.h"
#include "tests/support/errors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Ends every line with CR LF, the last one too. The bytes are Latin-1, so the letters of "Año"
// take one byte each.
QByteArray Lines(const QStringList& lines) {
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

QVariant Date(TDateTime value) {
    return VarFromDateTime(value);
}

// N integer, D date, DT date-time, T time, B Boolean, S text, H hidden text.
class SylkTable : public ::testing::Test {
protected:
    void SetUp() override {
        table.FieldDefs().Add(QStringLiteral("N"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("D"), ftDate);
        table.FieldDefs().Add(QStringLiteral("DT"), ftDateTime);
        table.FieldDefs().Add(QStringLiteral("T"), ftTime);
        table.FieldDefs().Add(QStringLiteral("B"), ftBoolean);
        table.FieldDefs().Add(QStringLiteral("S"), ftString, 40);
        table.FieldDefs().Add(QStringLiteral("H"), ftString, 10);
        table.Open();
        table.FieldByName(QStringLiteral("H"))->SetVisible(false);
        table.FieldByName(QStringLiteral("S"))->SetDisplayLabel(QString::fromUtf8("Año;\"x\""));
    }

    // With no columns given, the visible fields go out in their own order. Indices in columns set
    // the order themselves and reach hidden fields too.
    int Export(bool includeHidden = false, QList<int> columns = {}) {
        return ExportSylk(&table, &stream, includeHidden, columns);
    }

    // The P record defines the date format that the cells refer to as F;P0.
    const QStringList header{"ID;PWXL;N;E", "P;Pdd/mm/yyyy"};
    // Just the first cell of a row carries Y. A semicolon separates the parts of a record, so one
    // inside a text is doubled: the label Año;"x" becomes Año;;"x", with its quotes unchanged.
    const QStringList titles{"C;Y1;X1;K\"N\"", "C;X2;K\"D\"",
                             "C;X3;K\"DT\"",   "C;X4;K\"T\"",
                             "C;X5;K\"B\"",    QString::fromUtf8("C;X6;K\"Año;;\"x\"\"")};
    TRxMemoryData table;
    TMemoryStream stream;
};

TEST_F(SylkTable, EveryKindOfCell) {
    table.AppendRecord({Null(), Date(EncodeDate(2000, 1, 2)), Null(), Date(EncodeTime(6, 0, 0, 0)),
                        true, "a;b\r\nc\nd", "oculto"});
    table.AppendRecord({7, Date(EncodeDate(2000, 1, 2)),
                        Date(EncodeDate(2000, 1, 1) + EncodeTime(12, 0, 0, 0)), Null(), false,
                        Null(), Null()});
    EXPECT_EQ(Export(), 2);
    // Dates are day numbers with the time as a fraction: 2 January 2000 is 36527, noon of the day
    // before 36526.5, and six o'clock alone 0.25. Their format record carries the position, so the
    // cell after it has none. A null gives a cell without K, and each line break in a text, CR LF
    // or LF, becomes one blank.
    EXPECT_EQ(stream.Bytes(),
              Lines(header + titles +
                    QStringList{"C;Y2;X1", "F;P0;X2", "C;K36527", "C;X3", "F;P0;X4", "C;K0.25",
                                "C;X5;K\"True\"", "C;X6;K\"a;;b c d\"", "C;Y3;X1;K7", "F;P0;X2",
                                "C;K36527", "F;P0;X3", "C;K36526.5", "C;X4", "C;X5;K\"False\"",
                                "C;X6", "E"}));
    // The export leaves the dataset at its end; a caller who needs the old record has to return to
    // it.
    EXPECT_TRUE(table.Eof());
}

TEST(Sylk, NonFiniteFloatsAreEmptyCells) {
    TRxMemoryData table;
    table.FieldDefs().Add(QStringLiteral("F"), ftFloat);
    table.Open();
    for (double value : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1.5})
        table.AppendRecord({value});
    TMemoryStream stream;
    // Rows with NaN or an infinity have no number to write but still count and keep their place.
    EXPECT_EQ(ExportSylk(&table, &stream, false, {}), 4);
    EXPECT_EQ(stream.Bytes(), Lines({"ID;PWXL;N;E", "P;Pdd/mm/yyyy", "C;Y1;X1;K\"F\"", "C;Y2;X1",
                                     "C;Y3;X1", "C;Y4;X1", "C;Y5;X1;K1.5", "E"}));
}

TEST_F(SylkTable, EmptyDataSet) {
    EXPECT_EQ(Export(), 0);
    EXPECT_EQ(stream.Bytes(), Lines(header + titles + QStringList{"E"}));
}

TEST_F(SylkTable, ColumnsByIndexAndHiddenFields) {
    table.AppendRecord({1, Null(), Null(), Null(), Null(), Null(), "h"});
    // Field 6 is the hidden H: naming it is enough, although includeHidden is false.
    EXPECT_EQ(Export(false, {6, 0}), 1);
    EXPECT_EQ(stream.Bytes(), Lines(header + QStringList{"C;Y1;X1;K\"H\"", "C;X2;K\"N\"",
                                                         "C;Y2;X1;K\"h\"", "C;X2;K1", "E"}));
    // The fields run from 0 to 6, so 9 raises an error instead of being skipped.
    EXPECT_EQ(ErrorOf<EListError>([&] {
                  Export(false, {0, 9});
              }),
              QStringLiteral("List index (9) out of bounds"));
}

TEST_F(SylkTable, NoVisibleField) {
    for (TField* field : table.Fields())
        field->SetVisible(false);
    table.AppendRecord({1});
    table.AppendRecord({2});
    // The result counts records passed, not cells written, so it is 2 although no row appears.
    EXPECT_EQ(Export(), 2);
    EXPECT_EQ(stream.Bytes(), Lines(header + QStringList{"E"}));
}

TEST(Sylk, NumbersWithAPoint) {
    TRxMemoryData table;
    table.FieldDefs().Add(QStringLiteral("CANTIDAD"), ftInteger);
    table.FieldDefs().Add(QStringLiteral("FECHA"), ftDate);
    table.FieldDefs().Add(QStringLiteral("PRECIO"), ftFloat);
    table.FieldDefs().Add(QStringLiteral("GRANDE"), ftLargeint);
    table.Open();
    // The large number lies beyond 32 bits, so a detour through int would change it.
    table.AppendRecord({7, Date(EncodeDate(2000, 1, 2)), 1234.5, Q_INT64_C(-9000000000)});
    TMemoryStream stream;
    EXPECT_EQ(ExportSylk(&table, &stream, false, {}), 1);
    EXPECT_TRUE(stream.Bytes().contains(
        Lines({"C;Y2;X1;K7", "F;P0;X2", "C;K36527", "C;X3;K1234.5", "C;X4;K-9000000000", "E"})));
}

} // namespace
