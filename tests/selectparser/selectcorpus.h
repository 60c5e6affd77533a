/*
 * Reads a text file of SELECT statements and expected results into a list of cases. Load starts a
 * case at each "== " line and gives the lines below it to ReadLine, which files them by prefix or
 * adds them to the statement. Nothing is thrown: an unreadable file or a misplaced line is
 * recorded in the fault of a case.
 */
#pragma once

#include <QFile>
#include <QString>
#include <QTextStream>

#include <ostream>
#include <vector>

// The SELECT corpus (select_corpus.txt, format at its top).
namespace selectcorpus {

struct Case {
    int line = 0;
    QString title;
    QString statement;
    bool server = false; // valid Firebird: also prepared on the server
    QString tree;
    QString fields, tables, params; // null when not given
    QString error;                  // the expected message, when not empty
    QString fault;                  // a malformed case
};

// GoogleTest finds this overload by its name and uses it to print a case in failure messages.
inline void PrintTo(const Case& c, std::ostream* os) {
    *os << "line " << c.line << ": " << c.title.toStdString();
}

inline bool Take(const QString& line, const char* prefix, QString* target) {
    const QString head = QLatin1String(prefix);
    if (!line.startsWith(head))
        return false;
    *target = line.mid(head.size()).trimmed();
    return true;
}

inline void ReadLine(Case& c, const QString& line) {
    if (line == QLatin1String("@ server")) {
        c.server = true;
        return;
    }
    if (Take(line, "=> ", &c.tree) || Take(line, "fields:", &c.fields) ||
        Take(line, "tables:", &c.tables) || Take(line, "params:", &c.params) ||
        Take(line, "!! ", &c.error))
        return;
    // A tree or an error closes the statement, so plain text after it is a fault. Before that,
    // lines are joined with a newline between them.
    if (!c.tree.isNull() || !c.error.isNull())
        c.fault = "unexpected line: " + line;
    else
        c.statement += (c.statement.isNull() ? QString() : QStringLiteral("\n")) + line;
}

inline std::vector<Case> Load() {
    const QString path = QStringLiteral(VEX_SOURCE_DIR "/tests/selectparser/select_corpus.txt");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {Case{
            0, QStringLiteral("corpus"), {}, false, {}, {}, {}, {}, {}, "cannot read " + path}};
    QTextStream in(&file);
    std::vector<Case> cases;
    for (int number = 1; !in.atEnd(); ++number) {
        // Empty lines and lines starting with # are dropped even inside a statement, as is
        // anything before the first title.
        const QString line = in.readLine();
        if (line.startsWith(QLatin1String("== ")))
            cases.push_back(Case{number, line.mid(3), {}, false, {}, {}, {}, {}, {}, {}});
        else if (!cases.empty() && !line.startsWith(u'#') && !line.isEmpty())
            ReadLine(cases.back(), line);
    }
    return cases;
}

} // namespace selectcorpus
