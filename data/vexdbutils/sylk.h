#pragma once

#include <QList>

class TDataSet;
class TStream;

// Writes the dataset's rows to the stream as a SYLK spreadsheet (Windows-1252, records
// ended by CR LF): a title row of display labels, then one row per record, numbers as
// numbers with ".", dates and times as day numbers in a dd/mm/yyyy cell, the rest as
// quoted display text (";" doubled, line breaks as blanks). Columns are field indexes in
// export order; empty means the visible fields (every field with includeHidden). Starts
// at the first row and leaves the dataset at its end; the stream stays the caller's.
// Returns the number of data rows; an error of a field or the stream goes on to the
// caller, with what was written left in the stream.
int ExportSylk(TDataSet* dataSet, TStream* stream, bool includeHidden, QList<int> columns);
