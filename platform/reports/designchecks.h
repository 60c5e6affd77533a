#pragma once

#include "platform/reports/design.h"

#include <QString>

#include <optional>

// An expression of a design that would stop its preparation: where it is (the object is -1
// for a band's group condition) and what is wrong.
struct TDesignProblem {
    int Band = -1;
    int Object = -1;
    QString Message;
};

// The first expression of the texts and group conditions that does not parse or calls a
// function that neither the built-ins nor a registered library has. Unknown names are no
// problem here: the report's handlers may answer them at preparation.
std::optional<TDesignProblem> FindDesignProblem(const TReportDesign& design);

// Whether the position of the text lies inside a "[...]" opened before it.
bool InsideBrackets(const QString& text, qsizetype position);
