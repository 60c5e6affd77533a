/*
 * Runs the exchange results window on an imported database and checks what it shows, which edits
 * reach the table, which files its save action writes and which URLs it opens. Each test opens the
 * window with a code such as ID=2, which narrows the rows to that exchange. SetUp seeds the
 * exchanges and swaps the folder chooser for one that answers with a temporary directory, the same
 * one Read and Write use. Guardar drives the save and returns the error text; questions gather in
 * asked_ and messages in shown_.
 */
#include "controls/vexdbmemo.h"
#include "data/vexibdataset.h"
#include "data/vexibdataset/fields.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/choosers.h"
#include "tests/kuzwindows/fixture.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Three exchanges of document 1, whose DIAN number is SETP77; the second has no sent text.
class KuzResultsTest : public KuzWindowTest {
protected:
    void SetUp() override {
        KuzWindowTest::SetUp();
        Importar();
        // Exchange 1 is complete, 2 leaves DATOS_ENVIADOS null and has an error line, and 3
        // belongs to document 2, which is given no DIAN number here. The import must come first,
        // since the update needs the header row of document 1.
        Sql(QStringLiteral(
            "update KUZ_FACTURA_CAB set NRO_DOC_DIAN = 'SETP77' where NRO_DOC = '1';"
            "insert into KUZ_RESULTADO_ENVIO (ID, NRO_DOC, DATOS_ENVIADOS, DATOS_RECIBIDOS, "
            "RES_HTTP, RES_OK, URL) values (1, '1', 'enviado ñ', 'recibido ü', 200, 'S', "
            "'http://127.0.0.1:9/factura');"
            "insert into KUZ_RESULTADO_ENVIO (ID, NRO_DOC, DATOS_RECIBIDOS, RES_HTTP, RES_OK) "
            "values (2, '1', 'solo recibido', 500, 'N');"
            "insert into KUZ_RESULTADO_ENVIO (ID, NRO_DOC, RES_HTTP, RES_OK) values (3, '2', 200, "
            "'N');"
            "insert into KUZ_RESULTADO_ERRORES (ID_RESULTADO, NRO_LINEA, NUMERO, DESCRIPCION) "
            "values (2, 1, 7, 'Falta el NIT');"));
        SetChooseFolderProc([this](QWidget*, const QString& title, const QString&) {
            folderTitle_ = title;
            return dir_.path();
        });
    }
    void TearDown() override {
        // The chooser set in SetUp captures this fixture, so it is taken out before the fixture
        // goes.
        SetChooseFolderProc(nullptr);
        KuzWindowTest::TearDown();
    }
    QString File(const QString& name) const { return dir_.filePath(name); }
    // A failed ASSERT leaves only this helper; the calling test goes on.
    void Write(const QString& name, const QByteArray& bytes) const {
        QFile file(File(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The marker text tells an absent file from an empty one, which a bare empty array could not.
    QByteArray Read(const QString& name) const {
        QFile file(File(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Guardar datos on the exchange, the message boxes answered as told.
    QString Guardar(qint64 id, QList<bool> answers = {}) {
        // The window is opened before the watch starts, so the answers are kept for the boxes of
        // the save itself.
        TFormResultado* form = AbrirResultados(QStringLiteral("ID=") + QString::number(id));
        const ModalWatch watch = AnswerEach(std::move(answers), asked_);
        return ErrorOf([form] { form->MenuItem1Click(nullptr); });
    }

    QTemporaryDir dir_;
    QString folderTitle_;
    QStringList asked_;
};

TEST_F(KuzResultsTest, OpenedOnAnIdShowsThatRowWithItsErrors) {
    TFormResultado* form = AbrirResultados(QStringLiteral("ID=2"));
    form->Cab->Last();
    EXPECT_EQ(form->Cab->RecordCount(), 1);
    EXPECT_EQ(form->Cab->FieldByName(QStringLiteral("ID"))->AsString(), QStringLiteral("2"));
    EXPECT_EQ(form->Lin->FieldByName(QStringLiteral("DESCRIPCION"))->AsString(),
              QStringLiteral("Falta el NIT"));
    EXPECT_EQ(form->MemoDescripcion->toPlainText(), QStringLiteral("Falta el NIT"));
    EXPECT_TRUE(form->PCDet->isHidden());
}

// The window opens on every row before its code's filter applies: the title describes the
// row the filter leaves, not the first row of the table.
TEST_F(KuzResultsTest, TheTitleDescribesTheRowTheCodeShows) {
    // Exchange 1 is left out on purpose: a title wrongly taken from the first row would also end
    // in 1 there and prove nothing.
    for (const char* id : {"2", "3"}) {
        TFormResultado* form = AbrirResultados(QStringLiteral("ID=") + QLatin1String(id));
        EXPECT_TRUE(form->Caption().endsWith(QStringLiteral(" - ") + QLatin1String(id)))
            << form->Caption().toStdString();
        delete form;
    }
}

TEST_F(KuzResultsTest, OnlyTheListedColumnsAreUpdatedAndRowsAreNeitherAddedNorDeleted) {
    TFormResultado* form = AbrirResultados(QStringLiteral("ID=1"));
    form->Cab->Edit();
    form->Cab->FieldByName(QStringLiteral("COMENTARIO"))->SetAsString(QStringLiteral("Revisado"));
    // Posted together with the comment and without an error, yet the table keeps 200: the
    // dataset's update leaves this column out.
    form->Cab->FieldByName(QStringLiteral("RES_HTTP"))->SetAsInteger(999);
    form->Cab->Post();
    form->IBT->CommitRetaining();
    EXPECT_EQ(Scalar(QStringLiteral(
                  "select cast(COMENTARIO as varchar(100)) from KUZ_RESULTADO_ENVIO where ID = 1")),
              QStringLiteral("Revisado"));
    EXPECT_EQ(
        Scalar(QStringLiteral("select RES_HTTP from KUZ_RESULTADO_ENVIO where ID = 1")).trimmed(),
        QStringLiteral("200"));
    const QString rows = QStringLiteral("select count(*) from KUZ_RESULTADO_ENVIO");
    // The error text is dropped because the test does not mind whether the window refuses aloud or
    // in silence; only the stored rows count.
    ErrorOf([form] {
        form->Cab->Append();
        form->Cab->FieldByName(QStringLiteral("ID"))->SetAsInteger(50);
        form->Cab->Post();
    });
    // A refused Post can leave the new row pending. Cancelling it puts the cursor back on a real
    // row, so that Delete is tried on that one.
    if (form->Cab->State() != dsBrowse)
        form->Cab->Cancel();
    ErrorOf([form] { form->Cab->Delete(); });
    form->IBT->CommitRetaining();
    EXPECT_EQ(Scalar(rows).trimmed(), QStringLiteral("3"));
}

TEST_F(KuzResultsTest, GuardarDatosWritesTheThreeFiles) {
    EXPECT_EQ(Guardar(1), QStringLiteral("<no error>"));
    EXPECT_EQ(folderTitle_, QStringLiteral("Seleccionar carpeta"));
    EXPECT_TRUE(asked_.isEmpty());
    // The exact bytes pin the encoding: ñ must be written as the two UTF-8 bytes c3 b1, with no
    // byte order mark before the text and no line end after it.
    EXPECT_EQ(Read(QStringLiteral("SETP77_out.txt")), QByteArray("enviado \xc3\xb1"));
    EXPECT_EQ(Read(QStringLiteral("SETP77_in.txt")), QByteArray("recibido \xc3\xbc"));
    EXPECT_TRUE(Read(QStringLiteral("SETP77.xml")).contains("SETP77"));
    EXPECT_EQ(shown_->Messages(), QStringList{QStringLiteral("Ficheros guardados.")});
}

TEST_F(KuzResultsTest, ExistingFilesAreReplacedOnlyAfterTheQuestion) {
    for (const char* name : {"SETP77_out.txt", "SETP77_in.txt", "SETP77.xml"})
        Write(QString::fromLatin1(name), "viejo");
    // One No covers all three files: they keep their bytes, no error is raised and the closing
    // message is not shown.
    EXPECT_EQ(Guardar(1, {false}), QStringLiteral("<no error>"));
    EXPECT_EQ(asked_, QStringList{QStringLiteral(
                          "¿Sustituir los ficheros SETP77_out.txt,SETP77_in.txt,SETP77.xml?")});
    for (const char* name : {"SETP77_out.txt", "SETP77_in.txt", "SETP77.xml"})
        EXPECT_EQ(Read(QString::fromLatin1(name)), QByteArray("viejo")) << name;
    EXPECT_TRUE(shown_->Messages().isEmpty());
}

TEST_F(KuzResultsTest, ANullSentTextRemovesTheOldFileAndWritesNone) {
    // A file left from an earlier save would pass for the sent text of exchange 2, which has none,
    // so a Yes must remove it.
    Write(QStringLiteral("SETP77_out.txt"), "viejo");
    EXPECT_EQ(Guardar(2, {true}), QStringLiteral("<no error>"));
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("SETP77_out.txt"))));
    EXPECT_EQ(Read(QStringLiteral("SETP77_in.txt")), QByteArray("solo recibido"));
}

TEST_F(KuzResultsTest, ADocumentWithoutDianNumberSavesAndShowsNothing) {
    // Without the number there is nothing to name the files after, so the save ends quietly, with
    // neither error nor message.
    EXPECT_EQ(Guardar(3), QStringLiteral("<no error>"));
    EXPECT_TRUE(QDir(dir_.path()).isEmpty());
    EXPECT_TRUE(shown_->Messages().isEmpty());
}

// Mended: the DIAN number became a file name unchecked and could lead out of the folder.
TEST_F(KuzResultsTest, ADianNumberThatIsNoFileNameIsRefused) {
    for (const char* bad : {"../SETP77", "SE/TP", "SE\\\\TP"}) {
        Sql(QStringLiteral("update KUZ_FACTURA_CAB set NRO_DOC_DIAN = '%1' where NRO_DOC = '1';")
                .arg(QString::fromLatin1(bad)));
        // The expected message is built from the value read back, so it holds whatever the
        // database made of the backslashes.
        const QString name =
            Scalar(QStringLiteral("select NRO_DOC_DIAN from KUZ_FACTURA_CAB where NRO_DOC = '1'"))
                .trimmed();
        EXPECT_EQ(Guardar(1),
                  QStringLiteral("Número DIAN no válido como nombre de fichero: ") + name);
        // The next pass then opens a new window, which reads the number just stored.
        FreeForms();
    }
    EXPECT_TRUE(QDir(dir_.path()).isEmpty());
    // Joined to the folder, ../SETP77 plus _out.txt would land one level up, where the check on
    // the folder itself would not see it.
    QDir parent(dir_.path());
    parent.cdUp();
    EXPECT_FALSE(parent.exists(QStringLiteral("SETP77_out.txt")));
}

// Mended: the old XML was deleted before the procedure ran.
TEST_F(KuzResultsTest, AFailingXmlKeepsTheOldXmlFile) {
    XmlProcedure(QStringLiteral("IF (P_NRO_DOC <> '') THEN EXCEPTION E_KUZ 'XML roto'; SUSPEND;"));
    Write(QStringLiteral("SETP77.xml"), "viejo");
    // The user agrees to the replacement, so the old file survives because of the order of the
    // steps and not because of a No.
    const QString error = Guardar(1, {true});
    EXPECT_TRUE(error.contains(QStringLiteral("XML roto"))) << error.toStdString();
    EXPECT_EQ(Read(QStringLiteral("SETP77.xml")), QByteArray("viejo"));
    EXPECT_TRUE(shown_->Messages().isEmpty());
}

// Mended: whatever URL the provider's answer stored was opened, whatever its scheme. Only
// http and https URLs with a host open; any other text is shown in a message, not opened.
TEST_F(KuzResultsTest, UrlColumnsOpenOnlyWebAddresses) {
    // Qt hands a URL whose scheme has a handler to that object instead of the desktop. The
    // unwanted schemes are registered too, so that opening one would be recorded here and launch
    // nothing.
    UrlCatcher catcher;
    const QStringList schemes = {"http", "https", "file", "smb", "vexnada", "javascript"};
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &catcher, "Open");
    TFormResultado* form = AbrirResultados(QStringLiteral("ID=1"));
    auto* url = qobject_cast<TVexIBStringField*>(form->Cab->FieldByName(QStringLiteral("URL")));
    ASSERT_TRUE(url && url->GetOnFicha());
    url->GetOnFicha()(url); // the record card's action on the field
    EXPECT_EQ(catcher.Urls, QStringList{QStringLiteral("http://127.0.0.1:9/factura")});
    EXPECT_TRUE(shown_->Messages().isEmpty());
    const QString notOpened =
        QStringLiteral("Sólo se abren direcciones http y https; esta no se abre:\r\n");
    // Besides the foreign schemes, the list has one in capitals, an http URL without a host and a
    // plain path without a scheme.
    for (const QString& text :
         {QStringLiteral("file:///etc/passwd"), QStringLiteral("FILE:/home"),
          QStringLiteral("smb://servidor/compartido"), QStringLiteral("vexnada:factura"),
          QStringLiteral("javascript:alert(1)"), QStringLiteral("http:sin-servidor"),
          QStringLiteral("/tmp/factura.pdf")}) {
        SCOPED_TRACE(text.toStdString());
        // The text lives only in the edit buffer: Cancel drops it, so each pass starts from the
        // stored row.
        form->Cab->Edit();
        url->SetAsString(text);
        form->AbrirUrlCampo(url);
        form->Cab->Cancel();
        EXPECT_EQ(shown_->Messages().value(shown_->Messages().size() - 1), notOpened + text);
    }
    // Seven texts give seven messages, and the one URL caught is still that of the record card's
    // action above.
    EXPECT_EQ(shown_->Messages().size(), 7);
    EXPECT_EQ(catcher.Urls.size(), 1);
    form->Cab->Edit();
    url->SetAsString(QStringLiteral("HTTPS://proveedor.example/pdf?id=1"));
    form->AbrirUrlCampo(url);
    form->Cab->Cancel();
    // The scheme is matched whatever its case, and QUrl turns it into lower case, so HTTPS arrives
    // as https.
    EXPECT_EQ(catcher.Urls.value(1), QStringLiteral("https://proveedor.example/pdf?id=1"));
    // Qt keeps a bare pointer to the handler, so the schemes are released before the catcher goes
    // out of scope.
    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

} // namespace
