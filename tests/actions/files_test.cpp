/*
 * Checks the actions that move data between controls and files: memo text, blob bytes and the
 * spreadsheet export with its result dialog. The system file and folder choosers are replaced by
 * Elecciones and Carpetas, which answer a fixed path, record the request and put the former
 * procedures back when destroyed. The export tests direct the configured export folder to a
 * temporary directory, run the action and then look for the result dialog among the visible
 * windows. The dialog tests build that dialog directly, with a file written beforehand, and call
 * its button handlers.
 */
#include "tests/actions/fixture.h"

#include "base/exception.h"
#include "controls/vexbuttons/TVexBitBtn.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBSQLMonitor.h"
#include "platform/forms/choosers.h"
#include "shell/unitdlgexportresultado.h"
#include "shell/unitdlgmsg.h"
#include "shell/vexoption.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The bytes the FOTO column is expected to export.
const QByteArray kPng = QByteArray::fromHex(
    "89504E470D0A1A0A0000000D4948445200000001000000010802000000907753DE0000000C49444154789C63F8"
    "CFC0000003010100C9FE92EF0000000049454E44AE426082");

// A file that cannot be opened reads as empty, so comparing with non-empty bytes also proves that
// the file exists.
QByteArray Leer(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed assertion returns from this helper only; the calling test goes on. The file is flushed
// and closed when f goes out of scope.
void Escribir(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The open and save choices answer the file given and remember what they were asked.
class Elecciones {
public:
    // One answer serves both choosers. It captures this, so the object must stay where it was
    // built for as long as the procedures are installed. The setters hand back the previous
    // procedures, which the destructor needs.
    explicit Elecciones(const QString& fichero) {
        const auto answer = [this, fichero](QWidget*, const TFileChoice& choice) {
            pedido = choice;
            return fichero;
        };
        open_ = SetChooseOpenFileProc(answer);
        save_ = SetChooseSaveFileProc(answer);
    }
    ~Elecciones() {
        SetChooseOpenFileProc(open_);
        SetChooseSaveFileProc(save_);
    }
    // The latest request only; each choice overwrites the one before.
    TFileChoice pedido;

private:
    TChooseFileProc open_, save_;
};

// Stands in for the folder chooser during its own lifetime, answering one folder. Its callback
// also captures this, so it must not be copied or moved.
class Carpetas {
public:
    explicit Carpetas(const QString& carpeta) {
        previa_ = SetChooseFolderProc([this, carpeta](QWidget*, const QString&, const QString& f) {
            desde = f;
            return carpeta;
        });
    }
    ~Carpetas() { SetChooseFolderProc(previa_); }
    // The folder the chooser was asked to start from.
    QString desde;

private:
    TChooseFolderProc previa_;
};

} // namespace

TEST_F(ActionsTest, AMemoRoundTripsItsTextThroughAFile) {
    QTemporaryDir dir;
    const QString fichero = dir.filePath(QStringLiteral("nota.txt"));
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    Enfocar(k->Memo);
    {
        // Confined to this block so that the real choosers are back before the loop installs its
        // own answers.
        Elecciones elecciones(fichero);
        EXPECT_TRUE(Ejecutar(QStringLiteral("Guardar")));
        EXPECT_EQ(elecciones.pedido.DefaultExt, QStringLiteral(".txt"));
        EXPECT_EQ(elecciones.pedido.Filter,
                  QStringLiteral("Ficheros de texto|*.txt;*.log;*.dat|Todos los ficheros|*.*"));
    }
    EXPECT_EQ(Leer(fichero), QByteArray("Nota uno"));
    struct Case {
        const char* Name;
        QByteArray Bytes;
        QString Texto;
    };
    // The byte E9 with nothing after it is not valid UTF-8, so the second file has to be read as
    // windows-1252 to give "café". The first holds characters of two and three bytes and would
    // come out garbled that way.
    const Case cases[] = {
        {"UTF-8", QStringLiteral("Ñandú 5 €").toUtf8(), QStringLiteral("Ñandú 5 €")},
        {"windows-1252", QByteArray("caf\xe9"), QStringLiteral("café")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Escribir(fichero, c.Bytes);
        Elecciones elecciones(fichero);
        Enfocar(k->Memo);
        EXPECT_TRUE(Ejecutar(QStringLiteral("Abrir")));
        // Loading a file posts the change by itself.
        EXPECT_EQ(k->Registro->State(), dsBrowse);
        EXPECT_EQ(k->Registro->FieldByName("NOTAS")->AsString(), c.Texto);
    }
}

// A blob column: a picture proposes its kind and is saved byte for byte; other bytes
// propose text with every filter; a file read back lands unchanged.
TEST_F(ActionsTest, BlobFieldsGoToFilesByteForByte) {
    QTemporaryDir dir;
    struct Case {
        const char* Campo;
        const char* Ext;
        const char* Filtro;
        QByteArray Bytes;
    };
    const Case cases[] = {
        {"FOTO", ".png", "Imágenes PNG (*.png)|*.png", kPng},
        {"DATOS", ".txt",
         "Ficheros gráficos|*.bmp;*.jpg;*.emf|Ficheros de texto|*.txt;*.log;*.dat|Todos los "
         "ficheros|*.*",
         QByteArray("texto de prueba \xe9")},
    };
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Campo);
        // The chosen name ends in .dat, unlike either proposed extension, and the file must appear
        // under exactly that name.
        const QString fichero = dir.filePath(QString::fromLatin1(c.Campo) + QStringLiteral(".dat"));
        Enfocar(k->Grid, QString::fromLatin1(c.Campo));
        Elecciones elecciones(fichero);
        EXPECT_TRUE(Ejecutar(QStringLiteral("Exportar")));
        EXPECT_EQ(elecciones.pedido.DefaultExt, QString::fromLatin1(c.Ext));
        EXPECT_EQ(elecciones.pedido.Filter, QString::fromUtf8(c.Filtro));
        EXPECT_EQ(Leer(fichero), c.Bytes);
        // The file is read back into another row, so finding the bytes there shows that the import
        // wrote them.
        ASSERT_TRUE(k->Registro->Locate(QStringLiteral("ID"), 2));
        Enfocar(k->Grid, QString::fromLatin1(c.Campo));
        EXPECT_TRUE(Ejecutar(QStringLiteral("Importar")));
        // Importing proposes .bmp for both columns, whatever kind of data was exported.
        EXPECT_EQ(elecciones.pedido.DefaultExt, QStringLiteral(".bmp"));
        EXPECT_EQ(k->Registro->FieldByName(c.Campo)->AsBytes(), c.Bytes);
        // Returns to the row whose bytes the next case expects to export.
        k->Registro->First();
    }
}

TEST_F(ActionsTest, ImportIntoAPlainEditIsNotSupported) {
    auto* w = Abrir();
    Enfocar(w->C->PlainEdit);
    EXPECT_THROW(Ejecutar(QStringLiteral("Importar")), Exception);
}

class ExportTest : public ActionsTest {
protected:
    // The base has to run first, because the options reached through startUp are changed right
    // after it.
    void SetUp() override {
        ActionsTest::SetUp();
        startUp.App()->PrgOpt()->Carpeta->SetExport(dir.path());
    }
    QString Fichero() const { return dir.filePath(QStringLiteral("ACC_REGISTRO.slk")); }
    // The export's result dialog on screen, or null.
    static TDlgExportResultado* Resultado() {
        // Visibility is tested as well as type, since a closed form can remain among the top-level
        // widgets until it is deleted.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TDlgExportResultado*>(top); d && d->isVisible())
                return d;
        return nullptr;
    }
    // Deleted with its contents when the fixture is destroyed, so exported files need no cleaning
    // up.
    QTemporaryDir dir;
};

TEST_F(ExportTest, TheSpreadsheetExportWritesTheFileAndReports) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    // Starts away from the first row so that the check after the export can show that the cursor
    // was put back.
    ASSERT_TRUE(k->Registro->Locate(QStringLiteral("ID"), 3));
    Enfocar(k->Grid, QStringLiteral("NOMBRE"));
    EXPECT_TRUE(Ejecutar(QStringLiteral("DBExportarExcel")));
    EXPECT_EQ(Leer(Fichero()),
              Leer(QStringLiteral(VEX_SOURCE_DIR "/tests/actions/golden/registro.slk")));
    EXPECT_EQ(k->Registro->FieldByName("ID")->AsInteger(), 3);
    // The dialog outlives the action: Ejecutar has already returned, and the window stays disabled
    // until the dialog is closed.
    TDlgExportResultado* d = Resultado();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Fichero, Fichero());
    EXPECT_EQ(d->LblMsg->text(), QStringLiteral("7 registros exportados al fichero ") + Fichero());
    EXPECT_FALSE(w->isEnabled());
    QTest::mouseClick(d->BtnAceptar, Qt::LeftButton);
    // Deferred deletions wait for an event loop, which the test does not run here, so they are
    // delivered by hand before the window is checked again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w->isEnabled());
}

// The same action that saves a blob column to a file writes the whole dataset as a spreadsheet
// when the focus is in a data edit.
TEST_F(ExportTest, ExportFromADataEditExportsTheDataset) {
    auto* w = Abrir();
    Enfocar(w->C->Edit);
    EXPECT_TRUE(Ejecutar(QStringLiteral("Exportar")));
    EXPECT_NE(Resultado(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(Fichero()));
}

// An export that fails half way leaves the file it would have replaced.
TEST_F(ExportTest, AFailingExportKeepsThePreviousFile) {
    auto* w = Abrir();
    TVexMemoryTable tabla;
    tabla.FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 20);
    tabla.Open();
    tabla.AppendRecord({QStringLiteral("uno")});
    tabla.AppendRecord({QStringLiteral("dos")});
    // The first row converts and the second throws, so the failure comes after the export has
    // already read a row.
    tabla.FieldByName("NOMBRE")->OnGetText = [](TField* f, QString& text, bool) {
        if (f->AsString() == QStringLiteral("dos"))
            throw Exception(QStringLiteral("ilegible"));
        text = f->AsString();
    };
    TVexDataSource fuente;
    fuente.SetDataSet(&tabla);
    // Appending left the cursor on the unreadable row.
    tabla.First();
    // An edit, which shows only the readable first row.
    w->C->Edit->SetDataSource(&fuente);
    w->C->Edit->SetDataField(QStringLiteral("NOMBRE"));
    // The caption matches the base name of the file that must survive.
    w->SetCaption(QStringLiteral("Tabla"));
    const QString fichero = dir.filePath(QStringLiteral("Tabla.slk"));
    Escribir(fichero, "anterior");
    Enfocar(w->C->Edit);
    EXPECT_THROW(Ejecutar(QStringLiteral("DBExportarExcel")), Exception);
    EXPECT_EQ(Leer(fichero), QByteArray("anterior"));
    EXPECT_EQ(Resultado(), nullptr);
    // The cursor is back on the first row even though the walk was cut short by the exception.
    EXPECT_EQ(tabla.FieldByName("NOMBRE")->AsString(), QStringLiteral("uno"));
    // Puts the edit back on the window's own source before the local source and table are
    // destroyed.
    w->C->Edit->SetDataSource(w->C->Fuente);
}

// Walking a framework dataset commits once, not after every row.
TEST_F(ExportTest, WalkingAThousandRowsCommitsOnce) {
    // SET TERM changes the script's terminator, because the block contains semicolons of its own.
    testDb->Isql(QStringLiteral(
        "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1000) DO BEGIN "
        "INSERT INTO ACC_LINEA VALUES (2, :I, 'x'); I = I + 1; END END^\nSET TERM ; ^\n"
        "COMMIT;\n"));
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    int commits = 0;
    // The writer keeps a reference to the local counter, so it has to be removed before the test
    // returns.
    GetMonitorHook()->SetWriter([&commits](TTraceFlag, const QString& text) {
        // Adds one for each trace text that mentions the commit, as the bool converts to 0 or 1.
        commits += text.contains(QStringLiteral("Commit retaining"));
    });
    GetMonitorHook()->SetEnabled(true);
    TIBDatabase* db = w->IBT->DefaultDatabase();
    const int flags = db->TraceFlags();
    db->SetTraceFlags(TraceFlagBit(tfTransact));
    Enfocar(k->GridLineas, QStringLiteral("TEXTO"));
    for (const char* accion : {"DBTotales", "DBExportarExcel"}) {
        SCOPED_TRACE(accion);
        // Reset after the grid was focused, so that only commits made by the action count.
        commits = 0;
        const ModalWatch watch = Responder(true);
        EXPECT_TRUE(Ejecutar(QString::fromLatin1(accion)));
        EXPECT_EQ(commits, 1);
        EXPECT_FALSE(k->Lineas->DelayCommit());
        // Removes the export's result dialog, which would otherwise still be open in front of the
        // window.
        FreeFormsBut(w);
        Enfocar(k->GridLineas, QStringLiteral("TEXTO"));
    }
    // Flags, monitor and writer are shared beyond this test and are put back by hand.
    db->SetTraceFlags(flags);
    GetMonitorHook()->SetEnabled(false);
    GetMonitorHook()->SetWriter({});
    // The rows were committed by a separate script, so they have to be deleted explicitly.
    testDb->Isql(QStringLiteral("DELETE FROM ACC_LINEA WHERE ID = 2;\nCOMMIT;\n"));
}

class ExportDialogTest : public ExportTest {
protected:
    // Builds the dialog without running an export. The message ends in the file's path, which the
    // folder test expects to follow the file. The caller takes care of the dialog's lifetime.
    TDlgExportResultado* Dialogo(const QString& fichero) {
        auto* d = CreateForm<TDlgExportResultado>(nullptr);
        d->DataModule = modulo.get();
        d->Fichero = fichero;
        d->LblMsg->setText(QStringLiteral("7 registros exportados al fichero ") + fichero);
        return d;
    }
};

TEST_F(ExportDialogTest, ChangingTheFolderMovesTheFile) {
    struct Case {
        const char* Name;
        bool Otra;    // another folder, else the file's own
        bool Ocupada; // a file of that name is there already
    };
    const Case cases[] = {
        {"another folder", true, false},
        {"onto an existing file", true, true},
        {"the same folder", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir otra;
        const QString fichero = dir.filePath(QStringLiteral("datos export.slk"));
        Escribir(fichero, "exportado");
        const QString carpeta = c.Otra ? otra.path() : dir.path();
        const QString nuevo = carpeta + QStringLiteral("/datos export.slk");
        if (c.Ocupada)
            Escribir(nuevo, "viejo");
        const TDialogGuard<TDlgExportResultado> d(Dialogo(fichero));
        Carpetas carpetas(carpeta);
        // The handler is called directly and is finished on return, so the file can be checked at
        // once.
        d->BtnCambiarClick(nullptr);
        // The starting folder comes from the file, not from the option: by the second case the
        // option already names the first case's target, yet dir is still expected here.
        EXPECT_EQ(carpetas.desde, dir.path());
        EXPECT_EQ(Leer(nuevo), QByteArray("exportado"));
        // The source disappears only when the folder really changes; choosing its own folder must
        // not delete it.
        EXPECT_EQ(QFileInfo::exists(fichero), !c.Otra);
        EXPECT_EQ(d->Fichero, c.Otra ? nuevo : fichero);
        EXPECT_EQ(d->LblMsg->text(),
                  QStringLiteral("7 registros exportados al fichero ") + d->Fichero);
        // The chosen folder becomes the export folder for later exports.
        EXPECT_EQ(startUp.App()->PrgOpt()->Carpeta->Export(), carpeta);
        // One file in all: a previous file of that name was replaced, and no temporary or backup
        // copy stays behind.
        EXPECT_EQ(QDir(carpeta).entryList(QDir::Files).size(), 1);
        // Matters for the same-folder case, where the file is still there; after a move it simply
        // returns false.
        QFile::remove(fichero);
    }
}

TEST_F(ExportDialogTest, AFailedMoveRaisesAndKeepsTheFile) {
    const QString fichero = dir.filePath(QStringLiteral("datos.slk"));
    Escribir(fichero, "exportado");
    const TDialogGuard<TDlgExportResultado> d(Dialogo(fichero));
    // This folder is never created, which makes the move fail.
    const QString carpeta = dir.filePath(QStringLiteral("no existe"));
    Carpetas carpetas(carpeta);
    try {
        d->BtnCambiarClick(nullptr);
        // FAIL returns from the test and throws nothing by default, so it does not end up in the
        // handler below.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(MessageOf(e), QStringLiteral("No se puede mover el fichero ") + fichero +
                                    QStringLiteral(" a la carpeta ") + carpeta);
    }
    EXPECT_EQ(Leer(fichero), QByteArray("exportado"));
    EXPECT_EQ(d->Fichero, fichero);
}

TEST_F(ExportDialogTest, OpeningNeedsTheSpreadsheetProgramAndPassesTheBarePath) {
    const QString fichero = dir.filePath(QStringLiteral("con blancos.slk"));
    Escribir(fichero, "exportado");
    // A guarded pointer, because the dialog may be deleted once it has opened the file; the
    // pointer then turns null.
    QPointer<TDlgExportResultado> d = Dialogo(fichero);
    modulo->ExcelPath.clear();
    try {
        d->BtnAbrirClick(nullptr);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(MessageOf(e),
                  QStringLiteral("No se puede averiguar el acceso al programa de hoja de cálculo"));
    }
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("hoja de calculo")));
    const QString programa = dir.filePath(QStringLiteral("hoja de calculo/hoja.sh"));
    const QString salida = dir.filePath(QStringLiteral("argumento.txt"));
    // The script writes its first argument to a file. If the path were split at the blank only the
    // part up to "con" would arrive, and added quotes would show up in the text. The folder of the
    // program has blanks too.
    Escribir(programa,
             QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(salida).toUtf8());
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    modulo->ExcelPath = programa;
    ASSERT_TRUE(ShowActive(d));
    d->BtnAbrirClick(nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(salida); }, 5000));
    // The shell creates the output file before printf fills it, so waiting for it to exist is not
    // enough.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Leer(salida).isEmpty(); }, 2000));
    EXPECT_EQ(QString::fromUtf8(Leer(salida)), fichero);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!d || !d->isVisible());
}
