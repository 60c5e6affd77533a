/*
 * Brings the program up to date from the database and restarts it from the start folder, the
 * user's configuration folder. Run rules out the cases where no check applies, compares versions,
 * writes the new program with the listed files, makes sure the start folder has a program and
 * starts it. name_ and current_ tell whether the running program has been moved aside, which the
 * steps after a failed write depend on. Such a failure is reported and the restart still follows,
 * unless MostrarError raises.
 */
#include "shell/unitinitappbase/selfupdate.h"

#include "base/asciicase.h"
#include "base/exception.h"
#include "base/format.h"
#include "base/trace.h"
#include "base/vexutils/execprogram.h"
#include "base/vexutilsbase/files.h"
#include "base/vexutilsbase/texthelpers.h"
#include "data/vexdbutils/connection.h"
#include "data/vexdbutils/programupdate.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TParams.h"
#include "shell/unitinitappbase/initappbase.h"
#include "shell/vexoption/appoptions.h"
#include "shell/vexoption/optiontrace.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A row counts when it depends on no version or when the version it names exists in
// Z_CONTROL_VERSION; otherwise the left join leaves b.NOMBRE null. The name is compared in upper
// case, so the parameter must be too.
const QString kProgramRow = QStringLiteral(
    "select a.EJEC_NOMBRE, a.EJEC_VERSION from EJECUTABLES a left join Z_CONTROL_VERSION b on "
    "a.DEPENDE_DE_VERSION = b.NOMBRE where upper(a.EJEC_NOMBRE) = :ejecNombre and "
    "((a.DEPENDE_DE_VERSION is null) or (b.NOMBRE is not null)) ");
constexpr qint64 kCopyBlock = 1 << 16;

void TraceAt(TTraceLevel level, const QString& text) {
    if (TraceEnabled(level))
        Trace(level, text);
}

QString Flag(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

[[noreturn]] void RaiseFileError(const QString& path, const QString& reason) {
    throw EInOutError(path + QStringLiteral(": ") + reason);
}

[[noreturn]] void RaiseSystemError(const QString& path) {
    RaiseFileError(path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Copies a file through a temporary name in the target's folder, renamed over the target
// only when complete. The copy takes the source's mode and, with keepTime, its
// modification time; otherwise it has the time of the copy.
void CopyFileWhole(const QString& source, const QString& target, bool keepTime) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        RaiseFileError(source, in.errorString());
    struct stat sourceStat {};
    if (::fstat(in.handle(), &sourceStat) != 0)
        RaiseSystemError(source);
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        RaiseFileError(target, out.errorString());
    QByteArray block(kCopyBlock, '\0');
    // read gives 0 at the end and -1 on error. A file of 150000 bytes goes in blocks of 65536,
    // 65536 and 18928. Raising inside the loop leaves the target as it was, because QSaveFile
    // drops its temporary file without a commit.
    for (qint64 got; (got = in.read(block.data(), block.size())) != 0;) {
        if (got < 0)
            RaiseFileError(source, in.errorString());
        if (out.write(block.constData(), got) != got)
            RaiseFileError(target, out.errorString());
    }
    if (!out.commit())
        RaiseFileError(target, out.errorString());
    const QByteArray name = QFile::encodeName(target);
    // The mask keeps the permission bits and drops the file type: 0100755 gives 0755. Restart
    // relies on this, as it refuses a program without execute permission.
    if (::chmod(name.constData(), sourceStat.st_mode & 07777) != 0)
        RaiseSystemError(target);
    // utimensat expects the access time first, then the modification time. They are set after the
    // commit, since writing would change them again.
    const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    if (keepTime && ::utimensat(AT_FDCWD, name.constData(), times, 0) != 0)
        RaiseSystemError(target);
}

// Whether the source was modified in a later second than the target.
bool IsNewer(const QFileInfo& source, const QFileInfo& target) {
    return source.lastModified().toSecsSinceEpoch() > target.lastModified().toSecsSinceEpoch();
}

// One run of the check: the start folder S receives the published program and the files
// to copy, and the program is started from there.
class ProgramSelfUpdate {
public:
    explicit ProgramSelfUpdate(TInitAppBase& app)
        : app_(app), startFolder_(app.CarpetaConfigUsr()), name_(app.NombrePrograma()),
          current_(name_) {}

    bool Run() {
        TraceAt(tlTrace, QStringLiteral("Actualizar programa..."));
        if (MustSkip())
            return false;
        if (!CheckDatabase()) {
            TraceAt(tlTrace,
                    QStringLiteral("Actualizar: No tenemos que hacer nada, seguimos funcionando."));
            return false;
        }
        // A newer version leads here even when nothing was written, either because the start
        // folder was already current or because the write failed.
        EnsureProgramInStartFolder();
        Restart();
        return true;
    }

private:
    bool MustSkip() const {
        // The check runs only from the installation folder and not while developing. An instance
        // started by an update skips it too; otherwise a copy that could not be replaced could
        // keep restarting itself.
        const bool developing = app_.PrgOpt()->Debug->Desarrollando;
        const bool restarted = app_.LlamadoPorActualizacion();
        if (!developing && !restarted && app_.CarpetaInstal() == app_.CarpetaPrograma())
            return false;
        TraceAt(tlTrace,
                QStringLiteral("...salir, porque estamos desarrollando (") + Flag(developing) +
                    QStringLiteral("), hemos sido llamado por nosotros mismos (") +
                    Flag(restarted) + QStringLiteral("), nuestra carpeta (") +
                    app_.CarpetaPrograma() + QStringLiteral(") es distinta a la de instalación (") +
                    app_.CarpetaInstal() + QLatin1Char(')'));
        return true;
    }

    // Steps on the update connection; true when the database holds a newer program. The
    // scope frees the connection on every path (an idle or failed transaction rolls back).
    bool CheckDatabase() {
        const TVexAppOptBaseDeDatos& bd = *app_.PrgOpt()->BaseDeDatos;
        DBComponentsScope db;
        CreateDBComponents(bd.Conexion, bd.Usuario, bd.Grupo, bd.Contrasena, db.Database,
                           db.Transaction, db.Query, true, false, false);
        const QString published = PublishedVersion(*db.Query);
        const bool newer =
            IsNumericVersion(published) && CompareVersions(app_.AppVersion(), published) == -1;
        if (newer) {
            TraceAt(tlTrace,
                    QStringLiteral("La versión en la base de datos es más nueva que la mía."));
            if (MustWrite(published))
                WriteTrapped(db.Transaction);
        }
        // PublishedVersion leaves the query open, so it is closed before the commit. The result
        // says whether a newer version exists, not whether it was written.
        db.Query->Close();
        db.Transaction->Commit();
        return newer;
    }

    // The version of the program's row that counts; empty without one.
    QString PublishedVersion(TIBQuery& query) const {
        query.SQL()->SetText(kProgramRow);
        query.ParamByName(QStringLiteral("ejecNombre"))->SetAsString(UpperCaseAscii(name_));
        query.Open();
        return query.Eof() ? QString()
                           : query.FieldByName(QStringLiteral("EJEC_VERSION"))->AsString();
    }

    bool MustWrite(const QString& published) const {
        // A program running from the start folder is already known to be old, and without a copy
        // there is nothing to compare. Otherwise the copy decides: with 1.3 there and 1.3
        // published nothing is written, even if 1.2 is running.
        const QString copy = startFolder_ + name_;
        if (app_.CarpetaPrograma() == startFolder_ || !QFileInfo::exists(copy))
            return true;
        if (CompareVersions(GetFileVers(copy), published) == -1) {
            TraceAt(tlTrace, QStringLiteral("La versión en la base de datos es más nueva que la "
                                            "de la carpeta de arranque (") +
                                 startFolder_ + QStringLiteral(")."));
            return true;
        }
        TraceAt(tlTrace, QStringLiteral("El ejecutable de la carpeta de arranque (") +
                             startFolder_ + QStringLiteral(") es actual."));
        return false;
    }

    // A failure while writing is reported and the run goes on; the hook may raise it.
    void WriteTrapped(TIBTransaction* transaction) {
        try {
            Write(transaction);
        } catch (const std::exception& e) {
            // Restored before the error is shown, because MostrarError may raise and skip what
            // follows.
            RestoreProgram();
            const QString text =
                QStringLiteral("Error al actualizar el ejecutable: ") + MessageOf(e);
            TraceAt(tlError, text);
            app_.MostrarError(text);
        }
    }

    void Write(TIBTransaction* transaction) {
        // In its own folder the running program must give up its name first; elsewhere the start
        // folder may not exist yet. The listed files come last, so an error in them finds the new
        // program already in place.
        if (app_.CarpetaPrograma() == startFolder_)
            MoveProgramAside();
        else
            ForceFolders(startFolder_);
        UpdateProgramFile(name_, QString(), startFolder_, transaction, false, true);
        CopyListedFiles();
    }

    void MoveProgramAside() {
        const QString old = OldProgramName(name_);
        // exists follows links and is false for a broken one, hence isSymLink. The old file has to
        // go, since QFile::rename does not overwrite.
        const QFileInfo oldFile(startFolder_ + old);
        if ((oldFile.exists() || oldFile.isSymLink()) && !QFile::remove(oldFile.filePath()))
            throw Exception(QStringLiteral("No se puede borrar el programa ") + startFolder_ + old);
        if (!QFile::rename(startFolder_ + name_, oldFile.filePath()))
            throw Exception(QStringLiteral("No se puede renombrar el programa ") + startFolder_ +
                            name_ + QLatin1Char('.'));
        current_ = old;
    }

    // After a failed write the program moved aside takes its name back, unless the new one
    // was already written: the folder must never be left without a program.
    void RestoreProgram() {
        if (current_ == name_ || QFileInfo::exists(startFolder_ + name_)) {
            current_ = name_;
            return;
        }
        // If this rename fails too, current_ keeps the old name, so EnsureProgramInStartFolder can
        // still copy the program from it.
        if (QFile::rename(startFolder_ + current_, startFolder_ + name_))
            current_ = name_;
    }

    void CopyListedFiles() {
        // A copy of the option, because GetTokenS takes each name off the text it is given.
        QString list = app_.PrgOpt()->Instalacion->FicherosCopiar;
        QString name;
        while (GetTokenS(list, name, QStringLiteral(";"), QLatin1Char('"')))
            CopyListedFile(name);
    }

    void CopyListedFile(const QString& name) {
        if (!IsNameInsideFolder(name)) {
            TraceAt(tlWarning, QStringLiteral("Fichero a copiar ") + DoubleQuoted(name) +
                                   QStringLiteral(" no admitido: el nombre debe ser relativo a "
                                                  "la carpeta de instalación y sin \"..\"."));
            return;
        }
        const QFileInfo source(app_.CarpetaInstal() + name);
        const QFileInfo target(startFolder_ + name);
        // A missing source is passed over silently, and so is a target of the same second or
        // later, so files unchanged since the last copy are not written again.
        if (!source.isFile() || (target.exists() && !IsNewer(source, target)))
            return;
        ForceFolders(target.path());
        if (target.exists())
            TraceAt(tlWarning, QStringLiteral("El fichero ") + name +
                                   QStringLiteral(" ya existe en el destino. Se borra antes de "
                                                  "copiarlo."));
        // Without the source's time the copy is dated now, so the source counts as newer only once
        // it is modified again.
        CopyFileWhole(source.filePath(), target.filePath(), false);
        TraceAt(tlInfo, QStringLiteral("Fichero copiado: ") + source.filePath() +
                            QStringLiteral("->") + target.filePath());
    }

    // With nothing written, the start folder gets a copy of the running program.
    void EnsureProgramInStartFolder() const {
        // Needed after a failed write. current_ may be the name the program was moved to, while
        // the copy gets name_.
        const QString target = startFolder_ + name_;
        if (QFileInfo::exists(target))
            return;
        const QString source = app_.CarpetaPrograma() + current_;
        try {
            CopyFileWhole(source, target, true);
        } catch (const std::exception&) {
            throw Exception(QStringLiteral("No se puede copiar el programa ") + source +
                            QStringLiteral(" a ") + target + QLatin1Char('.'));
        }
    }

    // Only "-x", the options file and "-d" go to the new instance: never a credential.
    void Restart() const {
        const QString program = startFolder_ + name_;
        // arguments is what the new instance receives; text only repeats it for the trace, so both
        // must change together.
        QVariantList arguments{QStringLiteral("-x"), app_.IniFileName()};
        QString text = QStringLiteral(" -x \"") + app_.IniFileName() + QLatin1Char('"');
        if (app_.NivelTraceInicial() != tlNone) {
            arguments << QStringLiteral("-d");
            text += QStringLiteral(" -d");
        }
        TraceAt(tlTrace, QStringLiteral("Arrancando: ") + program + text);
        // A file that is not executable would be handed to the desktop's opener.
        const QFileInfo info(program);
        if (!info.isFile() || !info.isExecutable() ||
            !ExecProgram(program, startFolder_, arguments, false, false))
            throw Exception(QStringLiteral("Error al arrancar la aplicación actualizada."));
    }

    TInitAppBase& app_;
    QString startFolder_; // S
    QString name_;        // the program's file name
    // Initialised from name_, so it must stay declared after it.
    QString current_;     // the running program's file name in its folder
};

} // namespace

QString OldProgramName(const QString& fileName) {
    // Only the last dot counts, so "a.b.exe" gives "a.b.old.exe". A dot in first place does not
    // start an extension: ".prog" gives ".prog.old".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return fileName + QStringLiteral(".old");
    return fileName.left(dot) + QStringLiteral(".old") + fileName.mid(dot);
}

bool IsNumericVersion(const QString& version) {
    int part = 0;
    // An empty version still yields one empty part, so it is tested like the others instead of
    // passing.
    for (const QString& text : version.split(QLatin1Char('.')))
        if (!TryStrToInt(text, &part))
            return false;
    return true;
}

bool IsNameInsideFolder(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    // Whole parts are compared: "a/../b" is refused, while "a..b" is accepted.
    return !name.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

bool TInitAppBase::ActualizarPrograma(bool /*Flag*/) {
    return ProgramSelfUpdate(*this).Run();
}
