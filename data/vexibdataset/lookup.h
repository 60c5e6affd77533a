#pragma once

#include <QString>

// The texts of the look-up preparation (GetOjearDataSet of the field classes), as plain
// functions.

// A component name for a look-up table: the table name with every "$" made "_".
QString OjearComponentName(const QString& table);

// The statement that lists the options of a look-up query's OPCIONES_F6 column, one row
// each, through the database procedure that splits the text at ";"; the text goes in as a
// quoted literal.
QString OjearOptionsSelect(const QString& options);
