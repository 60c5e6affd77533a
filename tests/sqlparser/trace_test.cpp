/*
 * Runs one statement through parsing, analysis and modification with tracing on, and looks for the
 * expected pieces in the trace file.
 */
#include "support.h"

#include "base/trace.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Traces at level tlTrace into a file of a temporary folder while it lives.
class TraceToFile {
public:
    TraceToFile() { ConfigureTrace(tlTrace, path(), QStringLiteral(".old%"), 0, false, false); }
    // The body of a destructor runs before the members are destroyed, so tracing leaves the file
    // before dir_ removes the folder.
    ~TraceToFile() { ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false); }
    QString Text() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString path() const { return dir_.filePath(QStringLiteral("trace.log")); }
    QTemporaryDir dir_;
};

TEST(SqlParserTrace, StepsAreTracedWithTheirTexts) {
    TraceToFile trace;
    // Created after the trace, or the steps of its construction would be lost. Its tokens are
    // select, a, the comma, b, the unknown "/c", from and t, which is why FROM is found at index 5
    // below.
    TVexParsedSQL parsed(nullptr, "select a, b/c from t");
    parsed.SetPartValue(0, "USR", "a = 1", false, nullptr);
    parsed.ModSql();
    const QString text = trace.Text();
    for (const char* line :
         {"...TVexTokenTypeOps.Create:\r\nOps: ~>,~=,~<,", "\r\nOpsPattern: ",
          "Matched token type IDENT: select", "Whitespace match: 20", "Operator match: ,",
          "Add skipped string with UNKNOWN type: /c", "TVexTokenList.LevelAdjust...",
          "...TVexTokenList.LevelAdjust", "TVexParsedSQLSelect.Analyze...",
          "...TVexTokenList.FindTokens: WITH[FIRST],SELECT[FIRST]:[0],FROM[FIRST]:[5],",
          "TVexTokenSearchList(TVexTokenSearchList).Destroy", "...TVexSQLSelect.Analyze",
          "TVexParsedSQL(TVexParsedSQLBase).GetModSql...",
          "...TVexParsedSQL(TVexParsedSQLBase).GetModSql: select a, b/c from t WHERE (a = 1)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
}

} // namespace
