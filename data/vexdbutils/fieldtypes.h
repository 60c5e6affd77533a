#pragma once

#include "platform/dataset/DBTypes.h"

// Field types for Firebird columns, for datasets built in memory. Size and precision are 0
// unless the type sets them; for ftBCD the size is the number of decimals and the
// precision the number of digits.

// From a statement column's description (the null bit of the type code is ignored). Scaled
// integers of scale -1 to -4 give ftBCD with the scale itself, negative, as the size.
TFieldType SQLTypeToFieldType(int sqlType, int subType, int length, int scale, int& size,
                              int& precision);

// From the catalogue's description (RDB$FIELD_TYPE ...). The scale counts as positive:
// scaled integers give ftFloat for 1 to 3 decimals and ftBCD from 4 on.
TFieldType RDBTypeToFieldType(int fieldType, int subType, int length, int scale, int& size,
                              int& precision);
