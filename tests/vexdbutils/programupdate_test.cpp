/*
 * Checks UpdateProgramFile, which brings a program file in a local folder into line with the copy
 * published in the table EJECUTABLES, or with the copy in a source folder if the table is not
 * there or the caller asks for the folder only. Version markers are compared if there are any, and
 * otherwise file dates with some tolerance. A typical test publishes a row, writes a local file,
 * calls Update and then compares the content, date, permissions and folder listing. Dates are
 * treated throughout as wall-clock values without a time zone.
 */
#include "data/vexdbutils/programupdate.h"

#include "base/datetime.h"
#include "base/vexutilsbase/compression.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TParams.h"
#include "tests/base/utils_support.h"
#include "tests/support/errors.h"
#include "tests/vexdbutils/dbutilstest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// A program file's content carrying the version marker, or plain bytes without one.
QByteArray Program(const QByteArray& version, const QByteArray& body = "body") {
    // The literal is split after \x7f because the E of ELF is itself a hex digit and would be read
    // as part of the escape. The zero byte ends the version text and is added separately, since a
    // zero inside a literal would cut it short.
    return "\x7f"
           "ELF...VEXVERSION:" +
           version + QByteArray(1, '\0') + body;
}

const QDateTime kPublished(QDate(2026, 3, 5), QTime(9, 41, 7), Qt::UTC); // naive wall-clock

// Keeps the clock reading and changes only the zone: 09:41:07 UTC becomes 09:41:07 local time. A
// real conversion would shift the hour on machines outside UTC.
QDateTime Local(const QDateTime& naive) {
    return QDateTime(naive.date(), naive.time(), Qt::LocalTime);
}

class ProgramUpdate : public DbUtilsTest {
protected:
    // The scripts are a parameter so that a derived fixture can run the same steps on another
    // schema.
    explicit ProgramUpdate(const QStringList& scripts = {QStringLiteral("framework.sql")})
        : DbUtilsTest(scripts), db(NewDatabase()) {
        db->Open();
        QDir(dir.path()).mkdir("local");
        QDir(dir.path()).mkdir("source");
        local = dir.filePath("local");
        source = dir.filePath("source");
    }

    // A row of EJECUTABLES; the content stored as a zlib stream (qCompress without its
    // 4-byte length).
    void Publish(const QString& name, const QByteArray& content, const QDateTime& date,
                 const QString& version = {}, const QString& dependsOn = {},
                 const QByteArray* rawBlob = nullptr) {
        // Starts and commits the default transaction itself, so it must be inactive on entry and
        // is inactive again when Update receives it.
        db->DefaultTransaction()->StartTransaction();
        TIBQuery q;
        q.SetDatabase(db.get());
        q.SetTransaction(db->DefaultTransaction());
        q.SQL()->SetText("insert into EJECUTABLES (EJEC_NOMBRE, EJEC_FECHA, EJEC_VERSION, "
                         "EJEC_BINARY, DEPENDE_DE) values (:N, :F, :V, :B, :D)");
        q.ParamByName("N")->SetAsString(name);
        q.ParamByName("F")->SetAsDateTime(DateTimeFromQDateTime(date));
        q.ParamByName("V")->SetAsString(version);
        // A raw blob is stored exactly as given, which lets a test publish a stream that cannot be
        // decompressed.
        q.ParamByName("B")->SetAsBlob(rawBlob ? *rawBlob : qCompress(content, 9).mid(4));
        // A program that depends on nothing gets a null here, not an empty string.
        if (dependsOn.isEmpty())
            q.ParamByName("D")->Clear();
        else
            q.ParamByName("D")->SetAsString(dependsOn);
        q.ExecSQL();
        db->DefaultTransaction()->Commit();
    }

    static void WriteFile(const QString& path, const QByteArray& content,
                          const QDateTime& naiveDate = kPublished) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.flush(); // a later write would move the date again
        // Sets the date that the comparison by date will read, so the default makes a file exactly
        // as old as the usual published row.
        file.setFileTime(Local(naiveDate), QFileDevice::FileModificationTime);
    }

    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        // The marker text keeps a file that cannot be opened distinct from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // By default the table is consulted and dependants are updated too; each flag turns one of
    // these off.
    int Update(const QString& name, bool folderOnly = false, bool withoutDependants = false) {
        return UpdateProgramFile(name, source, local, db->DefaultTransaction(), folderOnly,
                                 withoutDependants);
    }

    QString L(const QString& name) const { return local + "/" + name; }

    std::unique_ptr<TIBDatabase> db;
    QTemporaryDir dir;
    QString local;
    QString source;
};

TEST_F(ProgramUpdate, VersionsAreComparedForEqualityOnly) {
    Publish("PROG", Program("1.2.0.4", "published"), kPublished, "1.2.0.4");
    WriteFile(L("PROG"), Program("1.2.0.5", "newer local"));
    EXPECT_EQ(Update("PROG"), 0);
    EXPECT_EQ(ReadFile(L("PROG")), Program("1.2.0.4", "published"));

    WriteFile(L("PROG"), Program("1.2.0.4", "same version"));
    Update("PROG");
    EXPECT_EQ(ReadFile(L("PROG")), Program("1.2.0.4", "same version"));
}

TEST_F(ProgramUpdate, ByDateMoreThanTenSecondsApartInEitherDirection) {
    Publish("PROG", "published", kPublished);
    // Neither side has a version, so the dates decide. A difference of 8 seconds is tolerated and
    // one of 11 is not, whether the local file is older or newer. The file is rewritten in each
    // round, because the previous one may have replaced it.
    struct {
        int offset;
        bool replaced;
    } cases[] = {{8, false}, {-8, false}, {11, true}, {-11, true}};
    for (const auto& c : cases) {
        WriteFile(L("PROG"), "local", kPublished.addSecs(c.offset));
        Update("PROG");
        EXPECT_EQ(ReadFile(L("PROG")), c.replaced ? "published" : "local") << c.offset;
    }
}

TEST_F(ProgramUpdate, AMissingFileIsWrittenWithThePublishedDateAndMode) {
    const QByteArray big = QByteArray(100000, 'x') + Program("2.0.0.1");
    Publish("PROG", big, kPublished, "2.0.0.1");
    // The row PROG is found despite the different case, and the new file takes the caller's
    // spelling.
    Update("Prog");
    EXPECT_EQ(ReadFile(L("Prog")), big); // under the name as given
    const QFileInfo written(L("Prog"));
    EXPECT_EQ(written.lastModified(), Local(kPublished));
    // Qt keeps one hex digit for each class of user, so 0x7055 is rwxr-xr-x. The mask leaves out
    // the second digit, which describes the current user and not the file's mode.
    EXPECT_EQ(written.permissions() & 0x7077, QFile::Permissions(0x7055)); // 0755
    // Hidden files are listed as well, so that a temporary file left behind would make this fail.
    EXPECT_EQ(QDir(local).entryList(QDir::Files | QDir::Hidden), QStringList{"Prog"});
}

TEST_F(ProgramUpdate, TheFileIsFoundWhateverTheCaseOfItsName) {
    Publish("PROG.BIN", Program("1.0.0.2", "published"), kPublished, "1.0.0.2");
    WriteFile(L("Prog.bin"), Program("1.0.0.1"));
    // Differs from the 0755 of a newly written file, so the check below shows that replacing the
    // content keeps the existing mode, 0600.
    QFile::setPermissions(L("Prog.bin"), QFile::ReadOwner | QFile::WriteOwner);
    Update("PROG.BIN");
    EXPECT_EQ(ReadFile(L("Prog.bin")), Program("1.0.0.2", "published"));
    EXPECT_EQ(QDir(local).entryList(QDir::Files | QDir::Hidden), QStringList{"Prog.bin"});
    EXPECT_EQ(QFileInfo(L("Prog.bin")).permissions() & 0x7077, QFile::Permissions(0x6000));
    Update("prog.bin"); // now equal: nothing written, no second file
    EXPECT_EQ(QDir(local).entryList(QDir::Files | QDir::Hidden), QStringList{"Prog.bin"});
}

TEST_F(ProgramUpdate, AReadOnlyFileRaisesAndStaysAsItWas) {
    Publish("PROG", Program("1.0.0.2"), kPublished, "1.0.0.2");
    WriteFile(L("prog"), Program("1.0.0.1"));
    // No write permission for anyone. The update must raise an error and leave the old content,
    // and the message gives the name in upper case.
    QFile::setPermissions(L("prog"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_EQ(ErrorOf([&] { Update("prog"); }),
              "NO SE PUEDE ACTUALIZAR EL FICHERO PROG PORQUE ALGUIEN LO ESTÀ USANDO.");
    EXPECT_EQ(ReadFile(L("prog")), Program("1.0.0.1"));
}

TEST_F(ProgramUpdate, AMissingLocalFolderCannotBeWritten) {
    Publish("PROG", "published", kPublished);
    // The folder is never created, and the update raises an error naming it instead of creating
    // it.
    const QString missing = dir.filePath("nada");
    EXPECT_EQ(ErrorOf([&] {
                  UpdateProgramFile("PROG", source, missing, db->DefaultTransaction(), false,
                                    false);
              }),
              "NO SE PUEDE ACTUALIZAR EL EJECUTABLE EN LA CARPETA " + missing + ".");
}

TEST_F(ProgramUpdate, ADamagedStreamRaisesAndLeavesTheOldFile) {
    QByteArray damaged = qCompress(QByteArray(50000, 'z'), 9).mid(4);
    // One byte in the middle is altered and the last ten are cut off, so the stream is both
    // corrupt and incomplete.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
    damaged.chop(10);
    Publish("PROG", {}, kPublished, "", "", &damaged);
    // A day older than the published row, so the date calls for an update and the stream does get
    // read.
    WriteFile(L("PROG"), "old", kPublished.addDays(-1));
    EXPECT_EQ(ErrorOf([&] { Update("PROG"); }), QString::fromUtf8(kDecompressError));
    EXPECT_EQ(ReadFile(L("PROG")), "old");
    // The failed attempt must leave neither a partial file nor a temporary one beside the old
    // file.
    EXPECT_EQ(QDir(local).entryList(QDir::Files | QDir::Hidden), QStringList{"PROG"});
}

TEST_F(ProgramUpdate, DependantsOneLevelDeep) {
    Publish("PROG", "main", kPublished);
    Publish("LIBUNO.SO", "uno", kPublished, "", "PROG");
    // Depends on LIBUNO.SO and not on PROG. Updating PROG fetches its direct dependant LIBUNO.SO,
    // but not the dependants of that one.
    Publish("LIBDOS.SO", "dos", kPublished, "", "LIBUNO.SO");
    Publish("O'NEIL", "quote", kPublished, "", "PROG'X");
    Update("PROG");
    EXPECT_EQ(ReadFile(L("PROG")), "main");
    EXPECT_EQ(ReadFile(L("LIBUNO.SO")), "uno"); // the name as stored
    EXPECT_FALSE(QFileInfo::exists(L("LIBDOS.SO")));
    // Nothing is published under PROG'X itself, yet its dependants are still looked up, unless the
    // last flag is true as here.
    Update("PROG'X", false, true);
    EXPECT_FALSE(QFileInfo::exists(L("O'NEIL")));
    Update("PROG'X"); // the quote in the filter is doubled
    EXPECT_EQ(ReadFile(L("O'NEIL")), "quote");
}

TEST_F(ProgramUpdate, FolderOnlyUsesTheSourceFolder) {
    Publish("PROG", "from table", kPublished);
    // Has the same date as the table's row, so only the content tells which copy was used.
    WriteFile(source + "/prog", "from folder", kPublished);
    QFile::setPermissions(source + "/prog", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Update("prog", true);
    EXPECT_EQ(ReadFile(L("prog")), "from folder");
    EXPECT_EQ(QFileInfo(L("prog")).lastModified(), Local(kPublished));
    // A file copied from the folder takes the mode of its source, here 0700, and not the 0755
    // given to files from the table.
    EXPECT_TRUE(QFileInfo(L("prog")).permissions().testFlag(QFile::ExeOwner));
    EXPECT_FALSE(QFileInfo(L("prog")).permissions().testFlag(QFile::ReadOther));
}

TEST_F(ProgramUpdate, NothingPublishedLeavesTheFileAlone) {
    WriteFile(L("PROG"), "local");
    // The result is 0 here as well, so it does not tell whether a file was written.
    EXPECT_EQ(Update("PROG"), 0);
    EXPECT_EQ(ReadFile(L("PROG")), "local");
}

TEST_F(ProgramUpdate, TracesItsStepsInOrder) {
    // Sixty seconds apart, more than the tolerance, so the trace must include the copying steps;
    // the expected dates show 09:41:07 against 09:42:07.
    Publish("PROG", "published", kPublished.addSecs(60));
    WriteFile(L("PROG"), "local", kPublished);
    TraceCapture trace;
    Update("PROG", false, true);
    const QStringList expected{
        "Versión de " + local + "/PROG: ",
        "El fichero actual no existe o no lleva información de versión.",
        "Fecha del fichero local (01/01/1900=no existe): 05/03/2026 09:41:07",
        "Abrir la tabla EJECUTABLES...",
        "...tabla EJECUTABLES abierto",
        "Fecha fichero local: 05/03/2026 09:41:07 / Fecha fichero servidor: 05/03/2026 09:42:07",
        "Copiar fichero de bd...",
        "...copiado"};
    // Keeps only the expected messages, in the order they were traced. Other messages may come
    // between them, but a missing, repeated or misplaced step makes the lists differ.
    QStringList seen;
    for (const QString& message : trace.Messages())
        if (expected.contains(message))
            seen << message;
    EXPECT_EQ(seen, expected);
}

class ProgramUpdateWithoutTable : public ProgramUpdate {
protected:
    // Builds the database without framework.sql, so that EJECUTABLES cannot be opened.
    ProgramUpdateWithoutTable() : ProgramUpdate({QStringLiteral("fbaccess_test.sql")}) {}
};

TEST_F(ProgramUpdateWithoutTable, FallsBackToTheSourceFolder) {
    // The source, the local file and the request spell the name in three different ways. Both
    // files must still be matched, and the local one keeps its own spelling.
    WriteFile(source + "/Prog", Program("3.0.0.1", "from folder"));
    WriteFile(L("prog"), Program("3.0.0.0"));
    TraceCapture trace;
    EXPECT_EQ(Update("PROG"), 0);
    EXPECT_EQ(ReadFile(L("prog")), Program("3.0.0.1", "from folder"));
    EXPECT_TRUE(trace.Messages().contains(
        "...tabla EJECUTABLES *NO* abierto (o no existe el ejecutable PROG"));
    EXPECT_TRUE(trace.Messages().contains("Copiar fichero de carpeta..."));
}

} // namespace
