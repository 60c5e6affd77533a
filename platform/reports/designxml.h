#pragma once

#include "platform/reports/design.h"
#include "platform/reports/reportxml.h"

#include <QString>

// A design text refused by the reader; the message names what was found.
class EReportDesignError : public EReportFileError {
public:
    using EReportFileError::EReportFileError;
};

// The version this program writes and the latest it reads.
constexpr int kDesignVersion = 1;
// Longest design text read, in characters.
constexpr qsizetype kMaxDesignSize = 16777216;
// Most copies a band may ask for.
constexpr int kMaxRecordCount = 1000000;

// The design as XML text; an unchanged design always gives the same text, and reading it
// gives the design back equal. A design holding a character XML cannot carry raises naming
// where it is (the designer refuses such texts as they are entered, with CheckXmlText).
QString WriteDesign(const TReportDesign& design);
// A new design from the text, or EReportDesignError. The text is untrusted: a DOCTYPE,
// unresolved entities, unknown elements or attributes and values out of range are refused.
TReportDesign ReadDesign(const QString& text);
