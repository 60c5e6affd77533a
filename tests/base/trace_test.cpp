/*
 * Checks the trace writer by what it leaves on disk: a case sets a level and a file name, traces
 * lines and compares the file's bytes. The fixture puts a settable time in place of the clock, so
 * stamps are known to the millisecond and a new day is one assignment. Configuring alone creates
 * no file. The first line that passes the level decides whether an existing file is continued or
 * moved aside, so old files must be prepared before that line. Clock and trace configuration
 * outlive a test, so the fixture resets both. Rotation and level names are also called directly.
 */
#include "base/trace.h"

#include "base/clock.h"
#include "tests/support/redirect.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <latch>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Expected once, at the top of a newly started file. Cases that append to a file without starting
// it compare without it.
const QByteArray header = "New trace file opened, codepage: 65001\r\n";

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike here.
// The new-day case uses this to expect no .old0; where the difference matters, QFile::exists is
// asked as well.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT_TRUE leaves only this helper: the test is marked as failed, but its remaining
// lines still run. ASSERT macros also need the void return type.
void WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// setFileTime needs an open file. ReadWrite without Truncate keeps the content, so writing first
// and dating afterwards is the order to use.
void SetModified(const QString& path, const QDateTime& time) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Local wall-clock time in the clock's convention.
QDateTime At(QDate date, QTime time) {
    // The UTC label keeps the digits as given. No daylight saving shift can move them, so stamps
    // and day changes come out the same in whatever time zone the test runs.
    return QDateTime(date, time, Qt::UTC);
}

// Gives each test its own folder, a clock that stands still until the test moves it, and the file
// name X.log that most expectations build on.
class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The lambda reads the member at each call, so assigning now takes effect from the next
        // traced line without setting the clock again.
        SetClock([this] { return now; });
    }
    void TearDown() override {
        // With tlNone no level passes, so nothing more is written into the folder, which is
        // removed when the fixture is destroyed.
        ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
        // The installed lambda holds this fixture's address. It has to be replaced before the
        // fixture goes, or a later trace would read a destroyed object.
        SetClock({});
    }

    QString Path(const QString& name) const { return dir.filePath(name); }
    QString Log() const { return Path(QStringLiteral("X.log")); }
    // With the defaults an existing X.log is moved to the first free name from X.log.old0 to
    // X.log.old9. Calling it again also makes the next line a first line once more, with the
    // decision to continue or rotate.
    void Configure(TTraceLevel level, int count = 10, bool useFileAge = false,
                   bool threadIdPrefix = false) {
        ConfigureTrace(level, Log(), QStringLiteral(".old%"), count, useFileAge, threadIdPrefix);
    }
    // Uses the time at the moment of the call. An expectation for an earlier line must therefore
    // be built before now is moved.
    QByteArray Stamp() const {
        return now.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz")).toLatin1();
    }

    // Month, day, hour, second and milliseconds all need leading zeros, so a stamp without padding
    // would show: the expected text is 2026/03/05 09:41:07.015.
    QDateTime now = At(QDate(2026, 3, 5), QTime(9, 41, 7, 15));
    QTemporaryDir dir;
};

TEST_F(TraceTest, NewFileHoldsTheHeaderAndTheExactLine) {
    Configure(tlAll);
    EXPECT_TRUE(Trace(tlTrace, QString::fromUtf8("Conexi\xC3\xB3n abierta")));
    EXPECT_EQ(ReadFile(Log()), header + "2026/03/05 09:41:07.015 (trace  , 65001): Conexi\xC3\xB3"
                                        "n abierta\r\n");
}

// Text given as bytes goes into the file unchanged, and the line names its code page in five
// digits, so 850 is shown as 00850. One file can thus hold lines in different encodings.
TEST_F(TraceTest, MessageBytesKeepTheirOwnCodePage) {
    struct Case {
        QByteArray bytes;
        quint16 codePage;
        QByteArray tail;
    };
    const Case cases[] = {
        {"\xE1\xF1o", 1252, "01252): \xE1\xF1o"}, // not converted to the file's UTF-8
        {"x", 850, "00850): x"},
        {"", 1252, "65001): "}, // an empty text reports the default code page
        {"y", 0, "65001): y"},  // CP_ACP is the default code page
    };
    Configure(tlAll);
    for (const Case& c : cases)
        Trace(tlInfo, c.bytes, c.codePage);
    // Without a code page argument the bytes count as the default one, 65001.
    Trace(tlInfo, "literal");

    // The clock does not move in this test, so the same stamp fits each line although it is
    // computed after tracing.
    QByteArray expected = header;
    for (const Case& c : cases)
        expected += Stamp() + " (info   , " + c.tail + "\r\n";
    expected += Stamp() + " (info   , 65001): literal\r\n";
    EXPECT_EQ(ReadFile(Log()), expected);
}

// Counting from tlIgnore to tlNone relies on consecutive values starting at 0, as the level also
// indexes the names. The line for a level is at level + 1 because the header takes index 0.
TEST_F(TraceTest, LineShowsThePaddedEnglishLevelName) {
    Configure(tlIgnore);
    for (int level = tlIgnore; level <= tlNone; ++level)
        Trace(TTraceLevel(level), QStringLiteral("m"));
    const QList<QByteArray> lines = ReadFile(Log()).split('\n');
    const char* names[] = {"ignore ", "all    ", "trace  ", "info   ",
                           "warning", "error  ", "none   "};
    ASSERT_EQ(lines.size(), 9); // header, seven lines, the empty rest
    // The stamp has 23 characters and a space follows, so the bracket is at offset 24. Eight
    // characters cover it and the name padded to seven.
    for (int level = tlIgnore; level <= tlNone; ++level)
        EXPECT_EQ(lines[level + 1].mid(24, 8), "(" + QByteArray(names[level])) << level;
}

// A line passes when its level is at or above the threshold: tlError lets tlNone through but stops
// tlWarning. The exception is the threshold tlNone, which stops even a tlNone line. Trace reports
// the same answer as TraceEnabled.
TEST_F(TraceTest, ThresholdDecidesWhichLinesAreWritten) {
    struct Case {
        TTraceLevel threshold;
        TTraceLevel level;
        bool written;
    };
    const Case cases[] = {
        {tlTrace, tlAll, false},    {tlTrace, tlTrace, true}, {tlTrace, tlError, true},
        {tlIgnore, tlIgnore, true}, {tlAll, tlIgnore, false}, {tlNone, tlError, false},
        {tlNone, tlNone, false},    {tlError, tlNone, true},  {tlError, tlWarning, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        // A separate name for each case keeps the existence check from finding a file left by an
        // earlier one. As i is raised here, the number in a failure message counts the cases from
        // one.
        const QString file = Path(QStringLiteral("t%1.log").arg(i++));
        ConfigureTrace(c.threshold, file, QStringLiteral(".old%"), 10, false, false);
        EXPECT_EQ(TraceEnabled(c.level), c.written) << i;
        EXPECT_EQ(Trace(c.level, QStringLiteral("m")), c.written) << i;
        // A line below the threshold does not even start the file.
        EXPECT_EQ(QFile::exists(file), c.written) << i;
    }
}

// The prefix stands before the stamp and is padded with zeros: thread id 4660 would give
// 0000000000001234 and a space.
TEST_F(TraceTest, ThreadPrefixIsTheKernelThreadIdIn16HexDigits) {
    Configure(tlAll, 10, false, true);
    pid_t workerId = 0;
    Trace(tlInfo, QStringLiteral("main"));
    std::thread worker([&] {
        workerId = ::gettid();
        Trace(tlInfo, QStringLiteral("worker"));
    });
    // The join makes workerId readable here and fixes the order of the two lines in the file.
    worker.join();

    const auto prefix = [](pid_t id) {
        return QByteArray::number(qulonglong(id), 16).toUpper().rightJustified(16, '0') + ' ';
    };
    EXPECT_EQ(ReadFile(Log()), header + prefix(::gettid()) + Stamp() +
                                   " (info   , 65001): main\r\n" + prefix(workerId) + Stamp() +
                                   " (info   , 65001): worker\r\n");
}

// The move happens at the first traced line. As .old0 is taken, the previous content goes to
// .old1, and the older copy keeps its place and content.
TEST_F(TraceTest, FirstLineMovesAnExistingFileAsideAndStartsANewOne) {
    WriteFile(Log(), "yesterday\r\n");
    WriteFile(Log() + ".old0", "older\r\n");
    Configure(tlAll);
    Trace(tlError, QStringLiteral("m"));
    EXPECT_EQ(ReadFile(Log() + ".old0"), "older\r\n");
    EXPECT_EQ(ReadFile(Log() + ".old1"), "yesterday\r\n");
    EXPECT_EQ(ReadFile(Log()), header + Stamp() + " (error  , 65001): m\r\n");
}

// With useFileAge on, the first line compares the day of the file's last change with the clock's
// day. On the same day it appends without a new header; otherwise it rotates as usual.
TEST_F(TraceTest, UseFileAgeContinuesTodaysFileOnly) {
    struct Case {
        int daysAgo;
        bool continued;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        // Removes the folder itself and creates it again, so a .old0 from the previous round
        // cannot affect this one.
        QDir(Path(QString())).removeRecursively();
        QDir().mkpath(Path(QString()));
        WriteFile(Log(), "before\r\n");
        // File times are real points in time, so this one is built in local time, unlike now with
        // its UTC label. Zero days ago gives 2026-03-05 00:00:01, one day ago 2026-03-04 00:00:01.
        SetModified(Log(), QDateTime(now.date().addDays(-c.daysAgo), QTime(0, 0, 1)));
        Configure(tlAll, 10, true);
        Trace(tlInfo, QStringLiteral("m"));

        const QByteArray line = Stamp() + " (info   , 65001): m\r\n";
        if (c.continued) {
            EXPECT_EQ(ReadFile(Log()), "before\r\n" + line);
            EXPECT_FALSE(QFile::exists(Log() + ".old0"));
        } else {
            EXPECT_EQ(ReadFile(Log()), header + line);
            EXPECT_EQ(ReadFile(Log() + ".old0"), "before\r\n");
        }
    }
}

// The first configuration creates the file and the second must not rotate it, although its next
// line is again a first line. The header therefore appears once, with both lines below it.
TEST_F(TraceTest, ReconfiguringWithUseFileAgeContinuesTodaysFile) {
    now = At(QDate(2026, 3, 5), QTime(12, 0));
    Configure(tlAll, 10, false);
    Trace(tlInfo, QStringLiteral("one"));
    // The file's age comes from the file system: date it on the clock's day.
    QFile file(Log());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(11, 0)),
                                 QFileDevice::FileModificationTime));
    file.close();
    Configure(tlAll, 10, true);
    Trace(tlInfo, QStringLiteral("two"));
    EXPECT_EQ(ReadFile(Log()), header + Stamp() + " (info   , 65001): one\r\n" + Stamp() +
                                   " (info   , 65001): two\r\n");
    EXPECT_FALSE(QFile::exists(Log() + ".old0"));
}

// The day is checked while tracing goes on, not only at the first line. A positive count moves
// yesterday's file to .old0, 0 restarts the file without a numbered copy, and -1 lets both days
// share one file and one header.
TEST_F(TraceTest, FirstLineOfANewDayRestartsTheFileByCount) {
    struct Case {
        int count;
        bool kept; // yesterday's file as .old0
        bool restarted;
    };
    const Case cases[] = {{10, true, true}, {0, false, true}, {-1, false, false}};
    for (const Case& c : cases) {
        QDir(Path(QString())).removeRecursively();
        QDir().mkpath(Path(QString()));
        now = At(QDate(2026, 3, 5), QTime(23, 59, 59, 999));
        Configure(tlAll, c.count);
        Trace(tlInfo, QStringLiteral("day1"));
        // Built before the clock moves, because Stamp would otherwise give day1 the time of the
        // next day.
        const QByteArray day1 = header + Stamp() + " (info   , 65001): day1\r\n";
        // Only two milliseconds after the previous line, so it is the change of date that restarts
        // the file and not the time passed.
        now = At(QDate(2026, 3, 6), QTime(0, 0, 0, 1));
        Trace(tlInfo, QStringLiteral("day2"));
        // A second line on the new day must be appended. If it restarted the file again, the
        // content would differ and .old1 would appear.
        Trace(tlInfo, QStringLiteral("again"));
        const QByteArray day2 =
            Stamp() + " (info   , 65001): day2\r\n" + Stamp() + " (info   , 65001): again\r\n";

        EXPECT_EQ(ReadFile(Log()), c.restarted ? header + day2 : day1 + day2) << c.count;
        EXPECT_EQ(ReadFile(Log() + ".old0"), c.kept ? day1 : QByteArray()) << c.count;
        EXPECT_FALSE(QFile::exists(Log() + ".old1")) << c.count;
    }
}

// The target is the file name, or its part before the extension when replaceExt is set, plus the
// pattern. With a positive count the first % becomes the lowest free number, and a pattern without
// % gets one at its end. With 0 or -1 no number is used and an existing target is replaced. For
// example, with .old0, .old1 and .old3 present, the file becomes .old2.
TEST_F(TraceTest, RotationChoosesTheTargetName) {
    struct Case {
        const char* what;
        QStringList existing;
        const char* pattern;
        int count;
        bool replaceExt;
        const char* target;
    };
    const Case cases[] = {
        {"first free number",
         {"X.log.old0", "X.log.old1", "X.log.old3"},
         ".old%",
         10,
         false,
         "X.log.old2"},
        {"pattern without %", {}, ".bak", 10, false, "X.log.bak0"},
        {"pattern without %, 0 taken", {"X.log.bak0"}, ".bak", 10, false, "X.log.bak1"},
        {"only the first % is the number", {}, ".o%%", 10, false, "X.log.o0%"},
        {"count 0 replaces the name without %", {"X.log.old"}, ".old%", 0, false, "X.log.old"},
        {"count -1", {}, ".old%", -1, false, "X.log.old"},
        {"extension replaced", {}, ".old%", 10, true, "X.old0"},
        {"empty pattern numbers the name", {}, "", 10, false, "X.log0"},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const auto in = [&](const QString& name) { return folder.filePath(name); };
        // Each file contains its own name, so one that was overwritten or renamed by mistake is
        // noticed below.
        for (const QString& name : c.existing)
            WriteFile(in(name), "existing " + name.toLatin1());
        WriteFile(in("X.log"), "current");

        RotateTraceFile(in("X.log"), QLatin1String(c.pattern), c.count, c.replaceExt);

        EXPECT_FALSE(QFile::exists(in("X.log"))) << c.what;
        EXPECT_EQ(ReadFile(in(c.target)), "current") << c.what;
        for (const QString& name : c.existing) {
            // A target that already existed has been replaced by the current file, which was
            // checked above.
            if (name == QLatin1String(c.target))
                continue;
            EXPECT_EQ(ReadFile(in(name)), "existing " + name.toLatin1()) << c.what;
        }
    }
}

// In these cases the computed target is X.log itself: an empty suffix adds nothing, .log replaces
// .log, and % vanishes when the count is 0. Removing the target to make room would destroy the
// only copy.
TEST_F(TraceTest, RotationIntoTheFileItselfLeavesItAlone) {
    struct Case {
        const char* pattern;
        int count;
        bool replaceExt;
    };
    const Case cases[] = {{"", 0, false}, {"", -1, false}, {".log", 0, true}, {"%", 0, false}};
    for (const Case& c : cases) {
        WriteFile(Log(), "current");
        RotateTraceFile(Log(), QLatin1String(c.pattern), c.count, c.replaceExt);
        EXPECT_EQ(ReadFile(Log()), "current") << c.pattern << " " << c.count;
    }
}

// With all ten numbers in use, the file changed longest ago gives up its name. The others keep
// both name and content; nothing is shifted along.
TEST_F(TraceTest, RotationReplacesTheOldestWhenAllNamesExist) {
    const QDateTime base(QDate(2026, 3, 1), QTime(12, 0));
    for (int i = 0; i < 10; ++i) {
        const QString name = Log() + ".old" + QString::number(i);
        WriteFile(name, QByteArray::number(i));
        // 3 and 6 are equally old: the lower number goes.
        SetModified(name, i == 3 || i == 6 ? base.addDays(-1) : base.addSecs(i * 60));
    }
    WriteFile(Log(), "current");

    RotateTraceFile(Log(), QStringLiteral(".old%"), 10, false);

    EXPECT_FALSE(QFile::exists(Log()));
    EXPECT_EQ(ReadFile(Log() + ".old3"), "current");
    for (int i : {0, 1, 2, 4, 5, 6, 7, 8, 9})
        EXPECT_EQ(ReadFile(Log() + ".old" + QString::number(i)), QByteArray::number(i)) << i;
    // A count of 10 allows the numbers 0 to 9, so a full set must not grow by one.
    EXPECT_FALSE(QFile::exists(Log() + ".old10"));
}

// The number belongs to the pattern, not to the whole path. Replacing the first % of the joined
// name would turn the folder 50% into 500 and leave the one after .old as it is.
TEST_F(TraceTest, APercentInTheFolderIsNotTheNumber) {
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("50%"))));
    const QString file = Path(QStringLiteral("50%/X.log"));
    WriteFile(file, "yesterday\r\n");
    ConfigureTrace(tlAll, file, QStringLiteral(".old%"), 10, false, false);
    Trace(tlInfo, QStringLiteral("m"));
    EXPECT_EQ(ReadFile(file + ".old0"), "yesterday\r\n");
    EXPECT_EQ(ReadFile(file), header + Stamp() + " (info   , 65001): m\r\n");

    WriteFile(file, "current");
    RotateTraceFile(file, QStringLiteral(".bak"), 10, false); // the "%" is appended
    EXPECT_EQ(ReadFile(file + ".bak0"), "current");
}

// The folder must stay empty: no target may be created when there is nothing to move.
TEST_F(TraceTest, RotationOfAMissingFileDoesNothing) {
    RotateTraceFile(Log(), QStringLiteral(".old%"), 10, false);
    EXPECT_TRUE(QDir(Path(QString())).isEmpty());
}

TEST_F(TraceTest, DotFileNameWritesNothing) {
    const QString previous = QDir::currentPath();
    // A relative name would be resolved against the current folder, so the test moves into its own
    // empty one, where a stray file would be seen.
    ASSERT_TRUE(QDir::setCurrent(Path(QString())));
    ConfigureTrace(tlAll, QStringLiteral("."), QStringLiteral(".old%"), 10, false, false);
    // The result tells that the level passed, not that something was written.
    EXPECT_TRUE(Trace(tlError, QStringLiteral("m")));
    EXPECT_TRUE(QDir(Path(QString())).isEmpty());
    // Goes back before the fixture removes the folder, so the process is not left in a deleted
    // one.
    QDir::setCurrent(previous);
}

// Standard output gets the bare line, without the header that a new file would start with.
TEST_F(TraceTest, EmptyFileNameWritesToStandardOutput) {
    {
        // The redirection lives only in this block, so the file is read after the object is gone.
        RedirectedFd out(STDOUT_FILENO, Path(QStringLiteral("stdout")));
        ConfigureTrace(tlAll, QString(), QStringLiteral(".old%"), 10, false, false);
        Trace(tlWarning, QStringLiteral("m"));
    }
    EXPECT_EQ(ReadFile(Path(QStringLiteral("stdout"))), Stamp() + " (warning, 65001): m\r\n");
}

TEST_F(TraceTest, UnwritableFileLosesLinesButNeverStopsTheCaller) {
    // A regular file in the place of the folder makes opening fail for every user, root included,
    // which missing write permission would not.
    const QString blocker = Path(QStringLiteral("blocker"));
    const QString file = blocker + QStringLiteral("/X.log");
    WriteFile(blocker, "a regular file, not a folder");
    {
        RedirectedFd err(STDERR_FILENO, Path(QStringLiteral("stderr")));
        ConfigureTrace(tlAll, file, QStringLiteral(".old%"), 10, false, false);
        EXPECT_TRUE(Trace(tlInfo, QStringLiteral("lost at creation")));
        EXPECT_TRUE(Trace(tlInfo, QStringLiteral("lost at append")));
    }
    const QByteArray reported = ReadFile(Path(QStringLiteral("stderr")));
    // Two lines were lost but one message is expected: the failure is reported once, not again for
    // each line.
    EXPECT_EQ(reported.count('\n'), 1) << reported.constData();
    EXPECT_TRUE(reported.contains(QFile::encodeName(file))) << reported.constData();

    // Once the folder is there, the same configuration goes on writing.
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(QDir().mkdir(blocker));
    Trace(tlInfo, QStringLiteral("written"));
    // No header here: the start of the file was already attempted with the first lost line, so
    // this one is a plain append that creates the file.
    EXPECT_EQ(ReadFile(file), Stamp() + " (info   , 65001): written\r\n");

    // A new configuration starts the file properly.
    ConfigureTrace(tlAll, file, QStringLiteral(".old%"), 10, false, false);
    Trace(tlInfo, QStringLiteral("again"));
    EXPECT_EQ(ReadFile(file), header + Stamp() + " (info   , 65001): again\r\n");
}

// The file stays open between lines; what others do to it under the configured name
// still decides where the next line goes.
TEST_F(TraceTest, FileRemovedOrReplacedBetweenLinesIsWrittenUnderTheConfiguredName) {
    // On Linux an open file can be removed or renamed, and writes still go to it. Without a look
    // at the configured name, the line after the removal would vanish and the one after the rename
    // would land in moved.log. Neither case counts as a new start, so no header is expected.
    Configure(tlAll);
    Trace(tlInfo, QStringLiteral("first"));
    ASSERT_TRUE(QFile::remove(Log()));
    Trace(tlInfo, QStringLiteral("after removal"));
    EXPECT_EQ(ReadFile(Log()), Stamp() + " (info   , 65001): after removal\r\n");

    ASSERT_TRUE(QFile::rename(Log(), Path(QStringLiteral("moved.log"))));
    WriteFile(Log(), "replaced\r\n");
    Trace(tlInfo, QStringLiteral("after replacement"));
    EXPECT_EQ(ReadFile(Log()),
              "replaced\r\n" + Stamp() + " (info   , 65001): after replacement\r\n");
    EXPECT_EQ(ReadFile(Path(QStringLiteral("moved.log"))),
              Stamp() + " (info   , 65001): after removal\r\n");
}

// Four threads write 250 lines each, and the file must hold exactly 1000 whole lines under one
// header. A second header or a rotation caused by two threads both starting the file would break
// the count.
TEST_F(TraceTest, ConcurrentThreadsLoseNoLineAndNeverInterleave) {
    Configure(tlAll);
    constexpr int threads = 4;
    constexpr int linesPerThread = 250;
    // All start together, so that the first line of the configuration is contended too.
    std::latch start(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, &start] {
            start.arrive_and_wait();
            for (int i = 0; i < linesPerThread; ++i)
                Trace(tlInfo, QStringLiteral("t%1-%2").arg(t).arg(i));
        });
    for (std::thread& worker : workers)
        worker.join();

    QList<QByteArray> lines = ReadFile(Log()).split('\n');
    // Taking off the header and the empty piece after the last line break leaves only the traced
    // lines to count.
    ASSERT_EQ(lines.takeFirst() + '\n', header);
    ASSERT_EQ(lines.takeLast(), QByteArray());
    ASSERT_EQ(lines.size(), threads * linesPerThread);
    // The stamp is fixed because the clock stands still. Both anchors matter: two lines run
    // together would not match. The carriage return is still there, as the split removed only the
    // line feed.
    const QRegularExpression shape(QStringLiteral("^2026/03/05 09:41:07\\.015 \\(info   , "
                                                  "65001\\): t\\d-\\d+\\r$"));
    // The right number of lines could still hide a lost one behind a duplicate; distinct texts
    // rule that out.
    QSet<QByteArray> distinct;
    for (const QByteArray& line : lines) {
        EXPECT_TRUE(shape.match(QString::fromLatin1(line)).hasMatch()) << line.constData();
        distinct.insert(line);
    }
    EXPECT_EQ(distinct.size(), threads * linesPerThread);
}

// English and Spanish names are both accepted without naming a language. The match is exact apart
// from case, so a space before or after is enough to miss, and an unknown name gives tlNone, the
// same as the name none.
TEST(TraceLevelNames, FromNameMatchesEitherLanguageIgnoringAsciiCase) {
    const std::pair<const char*, TTraceLevel> cases[] = {
        {"WARNING", tlWarning}, {"Aviso", tlWarning}, {"todos", tlAll},   {"all", tlAll},
        {"Ignorar", tlIgnore},  {"ignore", tlIgnore}, {"trace", tlTrace}, {"ERROR", tlError},
        {"none", tlNone},       {" info", tlNone},    {"info ", tlNone},  {"", tlNone},
        {"verbose", tlNone},
    };
    for (const auto& [name, level] : cases)
        EXPECT_EQ(TraceLevelFromName(QLatin1String(name)), level) << name;
}

// Only ES, in either case, selects Spanish; an empty or other language gives English. Values
// outside the enumeration, here 7 and -1, are named none. Unlike in trace lines, the name has no
// padding.
TEST(TraceLevelNames, NameIsTrimmedInTheChosenLanguage) {
    const std::tuple<TTraceLevel, const char*, const char*> cases[] = {
        {tlWarning, "es", "aviso"},      {tlWarning, "EN", "warning"},
        {tlAll, "ES", "todos"},          {tlIgnore, "Es", "ignorar"},
        {tlIgnore, "", "ignore"},        {tlInfo, "ES", "info"},
        {tlAll, "español", "all"},       {TTraceLevel(7), "ES", "none"},
        {TTraceLevel(-1), "EN", "none"},
    };
    for (const auto& [level, language, name] : cases)
        EXPECT_EQ(TraceLevelName(level, QString::fromUtf8(language)), QLatin1String(name))
            << level << language;
}

} // namespace
