/*
 * Brings a local program file in line with its published copy, which is either compressed content
 * in the table EJECUTABLES or a file in a source folder. The local file's version decides when it
 * has one, otherwise the dates do. New content is written to a temporary neighbour, renamed over
 * the target and given the published date, which the next comparison by date relies on. The table
 * opened for the lookup stays open, because the content, the date and later the names of the
 * dependent files are read from it. Dependants follow one level deep, after the first run has
 * ended.
 */
#include "data/vexdbutils/programupdate.h"

#include "base/asciicase.h"
#include "base/datetime.h"
#include "base/exception.h"
#include "base/trace.h"
#include "base/vexutilsbase/compression.h"
#include "base/vexutilsbase/files.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBTable.h"
#include "platform/dataset/TFields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>
#include <memory>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Block size for inflating; the folder copy reads 16 of these at a time, 65536 bytes.
constexpr qint64 kBlockSize = 4096;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kDateTolerance = 10.0; // seconds
const QString kDateFormat = QStringLiteral("dd/mm/yyyy hh:nn:ss");
constexpr QFile::Permissions kProgramMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::ExeOther; // 0755
// The mode's bits only: the "user" bits say what the running user may do, and root may.
constexpr QFile::Permissions kWriteBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;

QString WithSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// A lone "/" is kept, since chopping it would leave an empty path.
QString WithoutSeparator(const QString& folder) {
    return folder.size() > 1 && folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
}

// The file of that name in the folder: the exact name first, else one whose name differs
// only in letter case, else the name as given (a file still to be made).
QString FindInFolder(const QString& folder, const QString& name) {
    // Only regular files count, so a folder of the same name is passed over. The search without
    // case matters for names taken from the table: VISOR.DAT there finds visor.dat on disk. If
    // several entries fit, the first one listed is used.
    const QString exact = WithSeparator(folder) + name;
    if (QFileInfo(exact).isFile())
        return exact;
    const QString wanted = UpperCaseAscii(name);
    for (const QString& entry : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (UpperCaseAscii(entry) == wanted)
            return WithSeparator(folder) + entry;
    return exact;
}

// File times are local wall-clock time, as EJEC_FECHA is.
TDateTime FileDate(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return EncodeDate(1900, 1, 1);
    // The clock reading is relabelled as UTC without shifting it: a file changed at 14:30 local
    // time gives 14:30 here, whatever the time zone.
    const QDateTime local = info.lastModified();
    return DateTimeFromQDateTime(QDateTime(local.date(), local.time(), Qt::UTC));
}

void SetFileDate(const QString& path, TDateTime date) {
    const QDateTime naive = QDateTimeFromDateTime(date);
    // The reverse of FileDate: the date's clock reading is taken as local time, so a date written
    // here reads back as the same clock time.
    const QDateTime local(naive.date(), naive.time(), Qt::LocalTime);
    const qint64 ms = local.toMSecsSinceEpoch();
    timespec times[2];
    // Splits milliseconds into seconds and nanoseconds: 1500 ms becomes 1 s and 500000000 ns. Both
    // the access and the modification time are set.
    times[0].tv_sec = times[1].tv_sec = ms / 1000;
    times[0].tv_nsec = times[1].tv_nsec = (ms % 1000) * 1000000;
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        throw EInOutError(QStringLiteral("Cannot set the date of %1: %2")
                              .arg(path, QString::fromLocal8Bit(strerror(errno))));
}

// Read-only is a property of the file (no write bit), whoever runs the program.
bool IsReadOnlyFile(const QString& path) {
    // A missing file is not read-only, so a first installation passes this test.
    const QFileInfo info(path);
    return info.isFile() && (info.permissions() & kWriteBits) == 0;
}

QString DateText(TDateTime date) {
    return FormatDateTime(kDateFormat, date);
}

[[noreturn]] void RaiseWriteError(const QString& path, const QString& reason) {
    throw EInOutError(QStringLiteral("No se puede escribir el fichero %1: %2").arg(path, reason));
}

// The new content goes to a temporary file beside the target and replaces it by rename
// only when complete; the replaced file keeps its permissions, a new one gets newMode. A
// file not committed is removed with the object.
class ReplacingFile {
public:
    // The temporary file sits in the target's own folder because rename(2) cannot move a file
    // between file systems. The mode is taken here, while the old file is still in place.
    ReplacingFile(const QString& path, QFile::Permissions newMode)
        : path_(path), file_(QFileInfo(path).absolutePath() + QStringLiteral("/.vexupdate-XXXXXX")),
          mode_(QFileInfo(path).isFile() ? QFileInfo(path).permissions() : newMode) {
        if (!file_.open())
            RaiseWriteError(path_, file_.errorString());
    }
    void Write(const char* data, qint64 count) {
        // A short write, as on a full disk, counts as a failure.
        if (file_.write(data, count) != count)
            RaiseWriteError(path_, file_.errorString());
    }
    void Commit() {
        // Flushing first brings out pending write errors while the old file is still untouched.
        // Permissions are set before the rename, so the target never appears with the narrow ones
        // of a temporary file.
        if (!file_.flush() || !file_.setPermissions(mode_))
            RaiseWriteError(path_, file_.errorString());
        file_.close();
        // rename(2) replaces the target in one step, which QFile::rename would not do.
        if (::rename(QFile::encodeName(file_.fileName()).constData(),
                     QFile::encodeName(path_).constData()) != 0)
            RaiseWriteError(path_, QString::fromLocal8Bit(strerror(errno)));
        // Switched off only after the rename succeeded; until then any failure still removes the
        // temporary file.
        file_.setAutoRemove(false);
    }

private:
    QString path_;
    QTemporaryFile file_;
    QFile::Permissions mode_;
};

// What the local file is compared with.
struct PublishedCopy {
    // Stays false when neither the table nor the source folder has the file.
    bool exists = false;
    bool fromTable = false;
    // Filled only when the folder was searched.
    QString sourcePath;
    // Of date and version only the one being compared is filled.
    TDateTime date = 0;
    QString version;
};

// One run of UpdateProgramFile for one file.
class ProgramFileUpdate {
public:
    // A path in fileName is dropped: only the two folders decide where the file is looked for.
    ProgramFileUpdate(const QString& fileName, const QString& sourceFolder,
                      const QString& localFolder, TIBTransaction* transaction, bool folderOnly)
        : name_(QFileInfo(fileName).fileName()), upper_(UpperCaseAscii(name_)),
          sourceFolder_(sourceFolder), localFolder_(localFolder), folderOnly_(folderOnly) {
        // Without a transaction the table's own check raises when it opens.
        if (transaction) {
            table_.SetDatabase(transaction->DefaultDatabase());
            table_.SetTransaction(transaction);
        }
        localPath_ = FindInFolder(localFolder_, name_);
    }

    void Run() {
        const QString localVersion = GetFileVers(localPath_);
        Trace(tlTrace, QStringLiteral("Versión de ") + WithSeparator(localFolder_) + upper_ +
                           QStringLiteral(": ") + localVersion);
        // An empty version, as for a missing file, switches the whole comparison to dates.
        const bool byDate = localVersion.isEmpty();
        const TDateTime localDate = byDate ? ReadLocalDate() : 0;
        const PublishedCopy published = FindPublished(byDate);
        // Without a published copy the local file is left as it is, and no error is raised.
        if (!published.exists)
            return;
        if (byDate ? DatesDiffer(localDate, published.date)
                   : VersionsDiffer(localVersion, published.version))
            Update(published);
    }

    // The names of the files that depend on this one; none without the table.
    QStringList Dependants() {
        // Relies on Run having opened the table; before that, or when the table is missing, the
        // result is empty. The table is closed at the end, so a second call finds nothing.
        QStringList names;
        if (!table_.Active())
            return names;
        QString quoted = upper_;
        // A quote in the name is doubled so that it does not end the filter's literal: O'X becomes
        // O''X.
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        table_.SetFilterText(QStringLiteral("DEPENDE_DE = '") + quoted + QLatin1Char('\''));
        table_.SetFiltered(true);
        for (table_.First(); !table_.Eof(); table_.Next())
            names << table_.FieldByName(QStringLiteral("EJEC_NOMBRE"))->AsString();
        table_.Close();
        return names;
    }

private:
    TDateTime ReadLocalDate() const {
        Trace(tlTrace, "El fichero actual no existe o no lleva información de versión.");
        const TDateTime date = FileDate(localPath_);
        Trace(tlTrace,
              QStringLiteral("Fecha del fichero local (01/01/1900=no existe): ") + DateText(date));
        return date;
    }

    // Opens the table; a missing table (SQL code -204) counts as no row.
    bool LocateRow() {
        Trace(tlTrace, "Abrir la tabla EJECUTABLES...");
        bool found = false;
        try {
            table_.SetTableName(QStringLiteral("EJECUTABLES"));
            table_.Open();
            // Leaves the table on the file's row, from which the version, the date and the content
            // are read later.
            found = table_.Locate(QStringLiteral("EJEC_NOMBRE"), upper_);
        } catch (const EIBError& e) {
            if (e.SQLCode() != -204)
                throw;
            // Leaves the table inactive, which Dependants takes as having no dependants. Errors
            // with other codes go on to the caller.
            table_.Close();
        }
        if (found)
            Trace(tlTrace, "...tabla EJECUTABLES abierto");
        else
            Trace(tlTrace, QStringLiteral("...tabla EJECUTABLES *NO* abierto (o no existe el "
                                          "ejecutable ") +
                               upper_);
        // With folderOnly the table is still opened but its row is not used: the content then
        // comes from the folder, while the dependants can still be read.
        return found && !folderOnly_;
    }

    PublishedCopy FindPublished(bool byDate) {
        PublishedCopy copy;
        // A row in the table takes precedence, and the source folder is then not looked at.
        if (LocateRow()) {
            copy.exists = copy.fromTable = true;
            if (byDate)
                copy.date = table_.FieldByName(QStringLiteral("EJEC_FECHA"))->AsDateTime();
            else
                copy.version = table_.FieldByName(QStringLiteral("EJEC_VERSION"))->AsString();
            return copy;
        }
        copy.sourcePath = FindInFolder(sourceFolder_, name_);
        copy.exists = QFileInfo(copy.sourcePath).isFile();
        if (copy.exists) {
            if (byDate)
                copy.date = FileDate(copy.sourcePath);
            else
                copy.version = GetFileVers(copy.sourcePath);
        }
        return copy;
    }

    bool DatesDiffer(TDateTime local, TDateTime published) const {
        Trace(tlTrace, QStringLiteral("Fecha fichero local: ") + DateText(local) +
                           QStringLiteral(" / Fecha fichero servidor: ") + DateText(published));
        // Dates count in days, so the difference is turned into seconds: 0.0001 days is 8.64 s and
        // counts as equal, 0.0002 days is 17.28 s and does not. A missing local file always
        // differs, whatever the published date.
        return !QFileInfo(localPath_).isFile() ||
               std::fabs(local - published) * kSecondsPerDay > kDateTolerance;
    }

    bool VersionsDiffer(const QString& local, const QString& published) const {
        Trace(tlTrace, QStringLiteral("Versión fichero local: ") + local +
                           QStringLiteral(" / Versión fichero servidor: ") + published);
        // Any difference counts, so an older published version also replaces a newer local one.
        return local != published;
    }

    void Update(const PublishedCopy& published) {
        // The folder itself must be writable, because the temporary file is made there and then
        // renamed.
        if (!IsFolderWritable(WithoutSeparator(localFolder_)))
            throw Exception(QStringLiteral("NO SE PUEDE ACTUALIZAR EL EJECUTABLE EN LA CARPETA ") +
                            localFolder_ + QLatin1Char('.'));
        // Needs its own test, since a rename would replace the file even without write permission
        // on it.
        if (IsReadOnlyFile(localPath_))
            throw Exception(QStringLiteral("NO SE PUEDE ACTUALIZAR EL FICHERO ") + upper_ +
                            QStringLiteral(" PORQUE ALGUIEN LO ESTÀ USANDO."));
        if (published.fromTable)
            WriteFromTable();
        else
            CopyFromFolder(published.sourcePath);
        Trace(tlTrace, "...copiado");
    }

    void WriteFromTable() {
        Trace(tlTrace, "Copiar fichero de bd...");
        TField* binary = table_.FieldByName(QStringLiteral("EJEC_BINARY"));
        const std::unique_ptr<TStream> blob = table_.CreateBlobStream(binary, bmRead);
        // If inflating fails, the target is never committed and the old local file stays whole.
        // The program mode applies only when there is no local file yet.
        ReplacingFile target(localPath_, kProgramMode);
        ZlibInflate(
            *blob, [&target](const char* data, qint64 count) { target.Write(data, count); },
            kBlockSize);
        target.Commit();
        // Done after the commit, when the path names the new file. Otherwise a file without
        // version would carry the time of writing and be copied again on the next run.
        SetFileDate(localPath_, table_.FieldByName(QStringLiteral("EJEC_FECHA"))->AsDateTime());
    }

    void CopyFromFolder(const QString& sourcePath) {
        Trace(tlTrace, "Copiar fichero de carpeta...");
        QFile source(sourcePath);
        if (!source.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("No se puede leer el fichero %1: %2")
                                  .arg(sourcePath, source.errorString()));
        // A new local file takes the permissions of the source; an existing one keeps its own.
        ReplacingFile target(localPath_, source.permissions());
        QByteArray block(kBlockSize * 16, '\0');
        // Zero marks the end and a negative count an error, which throws before the commit, so a
        // partial copy never replaces the local file.
        for (qint64 got; (got = source.read(block.data(), block.size())) != 0;) {
            if (got < 0)
                throw EInOutError(QStringLiteral("No se puede leer el fichero %1: %2")
                                      .arg(sourcePath, source.errorString()));
            target.Write(block.constData(), got);
        }
        target.Commit();
        SetFileDate(localPath_, FileDate(sourcePath));
    }

    // Must stay declared before upper_, which is initialised from it.
    QString name_;  // the file name part, its case kept
    QString upper_; // the key of the table
    QString sourceFolder_;
    QString localFolder_;
    QString localPath_;
    bool folderOnly_;
    TIBTable table_;
};

} // namespace

int UpdateProgramFile(const QString& FileName, const QString& SourceFolder,
                      const QString& LocalFolder, TIBTransaction* Transaction, bool FolderOnly,
                      bool WithoutDependants) {
    QStringList dependants;
    {
        // The block destroys this run and its table before the dependants open theirs.
        ProgramFileUpdate update(FileName, SourceFolder, LocalFolder, Transaction, FolderOnly);
        update.Run();
        if (!WithoutDependants)
            dependants = update.Dependants();
    }
    // Passing true for WithoutDependants limits the recursion to one level, so two files that
    // depend on each other cannot loop. An exception for one dependant stops the rest.
    for (const QString& name : dependants)
        UpdateProgramFile(name, SourceFolder, LocalFolder, Transaction, FolderOnly, true);
    // The result is 0 on every normal return; failures leave as exceptions.
    return 0;
}
