#pragma once

#include "platform/reports/preparedpages.h"
#include "platform/reports/reportxml.h"

#include <QString>

#include <vector>

// A prepared-report file refused by the reader; the message names what was found.
class EPreparedReportError : public EReportFileError {
public:
    using EReportFileError::EReportFileError;
};

// The version this program writes and the latest it reads.
constexpr int kPreparedReportVersion = 1;
// Largest file read, in bytes.
constexpr qsizetype kMaxPreparedReportSize = 268435456;

// What a prepared-report file holds.
struct TPreparedReport {
    QString Title;
    std::vector<TPreparedPage> Pages;
};

// Writes the file whole: a failed save leaves the old one.
void WritePreparedReport(const TPreparedReport& report, const QString& fileName);
// The file's report, or EPreparedReportError (an unreadable file too). The file is untrusted:
// a DOCTYPE, unknown elements or attributes and values out of range are refused.
TPreparedReport ReadPreparedReport(const QString& fileName);
