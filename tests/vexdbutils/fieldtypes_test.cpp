/*
 * Checks two functions that turn a numeric column type into a TFieldType with a size and a
 * precision: one takes the codes of statement columns, the other those of the catalogue. Each test
 * is a table of inputs and expected results, and ExpectMapping, which receives the function as a
 * pointer, runs the rows through it. The two mappings treat scale differently, so a row cannot
 * simply be copied from one table to the other.
 */
#include "data/vexdbutils.h"

#include <gtest/gtest.h>

namespace {

struct TypeCase {
    int code, subType, length, scale;
    TFieldType type;
    int size, precision;
};

void ExpectMapping(TFieldType (*map)(int, int, int, int, int&, int&),
                   const std::vector<TypeCase>& cases) {
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "code " << c.code << " sub " << c.subType << " scale " << c.scale);
        // No row expects -99, so a mapping that leaves an output unset fails.
        int size = -99;
        int precision = -99;
        EXPECT_EQ(map(c.code, c.subType, c.length, c.scale, size, precision), c.type);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(precision, c.precision);
    }
}

TEST(FieldTypes, StatementColumns) {
    // A scaled integer becomes ftBCD, with the negative scale as its size, or ftFloat when the
    // scale is too deep: code 496 gives ftBCD at -4 but ftFloat at -5, while code 500 is still
    // ftBCD at -6. Odd codes such as 497 carry the null bit.
    ExpectMapping(SQLTypeToFieldType,
                  {
                      {448, 0, 30, 0, ftString, 30, 0},
                      {453, 0, 5, 0, ftString, 5, 0}, // the null bit does not count
                      {480, 0, 8, 0, ftFloat, 0, 0},
                      {482, 0, 4, 0, ftFloat, 0, 0},
                      {530, 0, 8, 0, ftFloat, 0, 0},
                      {496, 0, 4, 0, ftInteger, 0, 0},
                      {497, 0, 4, -2, ftBCD, -2, 9},
                      {496, 0, 4, -4, ftBCD, -4, 9},
                      {496, 0, 4, -5, ftFloat, 0, 0},
                      {500, 0, 2, 0, ftSmallint, 0, 0},
                      {500, 0, 2, -1, ftBCD, -1, 4},
                      {500, 0, 2, -6, ftBCD, -6, 4},
                      {580, 0, 8, 0, ftLargeint, 0, 0},
                      {580, 0, 8, -4, ftBCD, -4, 18},
                      {580, 0, 8, -6, ftFloat, 0, 0},
                      {510, 0, 8, 0, ftDateTime, 0, 0},
                      {560, 0, 4, 0, ftTime, 0, 0},
                      {571, 0, 4, 0, ftDate, 0, 0},
                      {520, 1, 8, 0, ftMemo, 8, 0},
                      {520, 7, 8, 0, ftGraphic, 8, 0},
                      {521, 0, 8, 0, ftBlob, 8, 0},
                      {540, 0, 8, 0, ftUnknown, 8, 0},
                      {32764, 0, 1, 0, ftBoolean, 0, 0},
                      {32765, 0, 1, 0, ftBoolean, 0, 0},
                      {999, 0, 1, 0, ftUnknown, 0, 0},
                  });
}

TEST(FieldTypes, CatalogueColumns) {
    // Here the size is the scale without its sign: code 8 at scale -4 gives size 4 and precision
    // 9. Shallow scales can turn into ftFloat, as -3 does for code 8, yet code 7 is ftBCD at -2.
    ExpectMapping(RDBTypeToFieldType,
                  {
                      {7, 0, 2, 0, ftSmallint, 0, 0},  {7, 0, 2, -2, ftBCD, 2, 4},
                      {8, 0, 4, 0, ftInteger, 0, 0},   {8, 0, 4, -1, ftFloat, 0, 0},
                      {8, 0, 4, -3, ftFloat, 0, 0},    {8, 0, 4, -4, ftBCD, 4, 9},
                      {8, 0, 4, -6, ftBCD, 6, 9},      {16, 0, 8, 0, ftLargeint, 0, 0},
                      {16, 0, 8, -2, ftFloat, 0, 0},   {16, 0, 8, -4, ftBCD, 4, 18},
                      {10, 0, 4, 0, ftFloat, 0, 0},    {27, 0, 8, 0, ftFloat, 0, 0},
                      {12, 0, 4, 0, ftDate, 0, 0},     {13, 0, 4, 0, ftTime, 0, 0},
                      {35, 0, 8, 0, ftDateTime, 0, 0}, {14, 0, 10, 0, ftString, 10, 0},
                      {37, 0, 60, 0, ftString, 60, 0}, {40, 0, 60, 0, ftString, 60, 0},
                      {261, 1, 8, 0, ftMemo, 8, 0},    {261, 7, 8, 0, ftGraphic, 8, 0},
                      {261, 0, 8, 0, ftBlob, 8, 0},    {23, 0, 1, 0, ftBoolean, 0, 0},
                      {45, 0, 8, 0, ftUnknown, 0, 0},
                  });
}

} // namespace
