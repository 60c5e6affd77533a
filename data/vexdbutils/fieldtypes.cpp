/*
 * Translates Firebird's numeric type codes into dataset field types, with one switch for the codes
 * of a statement's columns and another for those of the system tables. Both clear size and
 * precision first, so a branch sets them only where its type has them. Scaled 32-bit and 64-bit
 * integers go through a helper for each source, because the two draw the line between ftBCD and
 * ftFloat at different scales.
 */
#include "data/vexdbutils/fieldtypes.h"

#include <cstdlib>

namespace {

TFieldType BlobType(int subType, int& size) {
    size = 8;
    if (subType == 1)
        return ftMemo;
    if (subType == 7)
        return ftGraphic;
    return ftBlob;
}

// A scaled integer of a statement column: plain at scale 0, BCD down to 4 decimals.
TFieldType StatementScaled(TFieldType plain, int digits, int scale, int& size, int& precision) {
    if (scale == 0)
        return plain;
    // Scale -2 on a 32-bit integer gives ftBCD with size -2 and precision 9; scale -6 gives
    // ftFloat and leaves both at 0.
    if (scale >= -4 && scale < 0) {
        size = scale;
        precision = digits;
        return ftBCD;
    }
    return ftFloat;
}

// A scaled integer of the catalogue: BCD only from 4 decimals on.
TFieldType CatalogueScaled(TFieldType plain, int digits, int decimals, int& size, int& precision) {
    if (decimals == 0)
        return plain;
    // Two decimals give ftFloat with size and precision still 0; four give ftBCD with size 4.
    if (decimals < 4)
        return ftFloat;
    size = decimals;
    precision = digits;
    return ftBCD;
}

} // namespace

TFieldType SQLTypeToFieldType(int sqlType, int subType, int length, int scale, int& size,
                              int& precision) {
    size = 0;
    precision = 0;
    // Clears the lowest bit, which marks a nullable column, so 497 is handled as 496.
    switch (sqlType & ~1) {
    case 448:
    case 452:
        size = length;
        return ftString;
    case 480:
    case 482:
    case 530:
        return ftFloat;
    case 496:
        return StatementScaled(ftInteger, 9, scale, size, precision);
    case 500:
        // Does not go through StatementScaled: any scale but 0 gives ftBCD, so a 16-bit column
        // never becomes ftFloat.
        if (scale == 0)
            return ftSmallint;
        size = scale;
        precision = 4;
        return ftBCD;
    case 580:
        return StatementScaled(ftLargeint, 18, scale, size, precision);
    case 510:
        return ftDateTime;
    case 560:
        return ftTime;
    case 570:
        return ftDate;
    case 520:
        return BlobType(subType, size);
    case 540:
        size = 8;
        return ftUnknown;
    case 32764:
        return ftBoolean;
    default:
        return ftUnknown;
    }
}

TFieldType RDBTypeToFieldType(int fieldType, int subType, int length, int scale, int& size,
                              int& precision) {
    size = 0;
    precision = 0;
    const int decimals = std::abs(scale);
    switch (fieldType) {
    case 7:
        // Two decimals give ftBCD of size 2 here, where the wider integers give ftFloat.
        if (decimals == 0)
            return ftSmallint;
        size = decimals;
        precision = 4;
        return ftBCD;
    case 8:
        return CatalogueScaled(ftInteger, 9, decimals, size, precision);
    case 10:
    case 27:
        return ftFloat;
    case 12:
        return ftDate;
    case 13:
        return ftTime;
    case 14:
    case 37:
    case 40:
        size = length;
        return ftString;
    case 16:
        return CatalogueScaled(ftLargeint, 18, decimals, size, precision);
    case 35:
        return ftDateTime;
    case 261:
        return BlobType(subType, size);
    case 23:
        return ftBoolean;
    default:
        return ftUnknown;
    }
}
