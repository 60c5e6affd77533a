/*
 * Turns the corpus text file into a vector of cases, reading it line by line. A "== " line opens a
 * case, and the lines after it fill that case according to their first characters. Malformed input
 * is not thrown or printed: it is kept in the case's fault text, for the test that receives the
 * case to report. Whether expected and error are null tells which outcome the case asks for.
 */
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <ostream>
#include <vector>

// The rewrite corpus (rewrite_corpus.txt, format at its top): read by the rewrite tests,
// and a source of statements for the tokenizer's tests.

namespace corpus {

struct Addition {
    int part = 0; // 0 WHERE, 1 ORDER BY
    bool replace = false;
    QString name;
    QString value;
};

struct RewriteCase {
    // Counts from 1; 0 is used only when the file cannot be read.
    int line = 0;
    QString title;
    QString statement;
    std::vector<Addition> additions;
    QString expected;
    QString error; // the expected message when not empty
    QString fault; // a malformed case
};

inline void PrintTo(const RewriteCase& c, std::ostream* os) {
    *os << "line " << c.line << ": " << c.title.toStdString();
}

// "+ where NAME: value", "+ order! NAME: value"
inline bool ParseAddition(const QString& line, Addition* addition) {
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    // "+ where USR: a = 1" gives the three words "+", "where" and "USR". Only the first colon
    // divides the line, so the value may hold more of them.
    const QStringList head = line.left(colon).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (colon < 0 || head.size() != 3)
        return false;
    QString kind = head[1];
    addition->replace = kind.endsWith(QLatin1Char('!'));
    if (addition->replace)
        kind.chop(1);
    if (kind != QLatin1String("where") && kind != QLatin1String("order"))
        return false;
    addition->part = kind == QLatin1String("where") ? 0 : 1;
    addition->name = head[2];
    addition->value = line.mid(colon + 1);
    // Drops just the one space after the colon; further spaces belong to the value.
    if (addition->value.startsWith(QLatin1Char(' ')))
        addition->value.remove(0, 1);
    return true;
}

inline void AddLine(QString& text, const QString& line) {
    // Null means no line has been added yet. A text that is empty but not null already has its
    // first line, so it does get the line break.
    if (!text.isNull())
        text += QLatin1Char('\n');
    text += line;
}

inline std::vector<RewriteCase> LoadCorpus() {
    const QString path = QStringLiteral(VEX_SOURCE_DIR "/tests/sqlparser/rewrite_corpus.txt");
    QFile file(path);
    // An unreadable file becomes one case with a fault, so the test run fails instead of quietly
    // having no cases.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {RewriteCase{0, "corpus", {}, {}, {}, {}, "cannot read " + path}};
    QTextStream in(&file);
    std::vector<RewriteCase> cases;
    bool inExpected = false;
    for (int number = 1; !in.atEnd(); ++number) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1String("== "))) {
            cases.push_back({number, line.mid(3), QString(), {}, QString(), {}, {}});
            inExpected = false;
            continue;
        }
        // Text above the first heading is skipped, which also guarantees that cases.back() exists
        // below. Blank lines and lines starting with # are dropped even inside a statement.
        if (cases.empty() || line.startsWith(QLatin1Char('#')) || line.isEmpty())
            continue;
        RewriteCase& c = cases.back();
        Addition addition;
        if (line.startsWith(QLatin1String("=> "))) {
            c.expected = line.mid(3);
            inExpected = true;
        } else if (line.startsWith(QLatin1Char('|')) && inExpected) {
            AddLine(c.expected, line.mid(1));
        } else if (line.startsWith(QLatin1String("!! "))) {
            c.error = line.mid(3);
        } else if (line.startsWith(QLatin1String("+ "))) {
            if (!ParseAddition(line, &addition))
                c.fault = "bad addition: " + line;
            // Added even when parsing failed; the fault set above is what marks the case as bad.
            c.additions.push_back(addition);
        } else if (c.additions.empty() && c.expected.isNull() && c.error.isNull()) {
            // Statement lines are taken only until the first addition or result. A line starting
            // with | also lands here when no "=> " came before it.
            AddLine(c.statement, line);
        } else {
            c.fault = "unexpected line " + QString::number(number) + ": " + line;
        }
    }
    return cases;
}

} // namespace corpus
