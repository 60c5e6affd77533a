/*
 * Prepares the database and the helpers that the report tests share. SetUp writes the connection's
 * row, builds the command catalogue from it and opens a second attachment, through which Stored,
 * Plantilla and Records see only committed data. The design helpers work on the window itself:
 * they load a text into its report and pass it through the modal designer, clicking the buttons
 * from a watch installed beforehand.
 */
#include "tests/formconsulta/informefixture.h"

#include "base/variants.h"
#include "controls/vexbuttons/TVexBitBtn.h"
#include "data/vexdb.h"
#include "fbaccess/IBDatabase.h"
#include "platform/reports/designer.h"
#include "platform/reports/report.h"
#include "shell/unitdlgmsg.h"
#include "shell/vexappmenus/catalogue.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

void InformeTest::SetUp() {
    ConsultaTest::SetUp();
    // The report commands of the catalogue (the module deletes it), which reads the commands
    // through the connection's row.
    TVexQuery* query = modulo->VexDB->DefaultRWQuery();
    query->SQL()->SetText(
        QStringLiteral("update or insert into Z_CONEXION (ID_CONEXION, COD_APLICACION) values "
                       "(CURRENT_CONNECTION, 'KUZ') matching (ID_CONEXION)"));
    query->ExecSQL();
    // Written and committed before the catalogue is constructed, because the catalogue needs the
    // row to know which application's commands to load.
    query->Transaction()->Commit();
    modulo->Menus = new TVexAppMenus(modulo->VexDB, modulo->CodAplicacion);
    second = std::make_unique<DbSession>(*testDb);
}

void InformeTest::TearDown() {
    // The attachment was opened on testDb, which belongs to the base fixture, so it closes before
    // the base tears down.
    second.reset();
    ConsultaTest::TearDown();
}

TFormConsulta* InformeTest::Ventas(const QString& pairs) {
    return Abrir(QStringLiteral("NOMBRE_TABLA=CO_VENTAS;P_DESDE=01/01/2024;P_HASTA=31/12/2024;") +
                 pairs);
}

TFormConsulta* InformeTest::Copias(const QString& pairs) {
    return Abrir(QStringLiteral("ID_COMANDO=59;P_DESDE=01/01/2024;P_HASTA=31/12/2024") +
                 (pairs.isEmpty() ? QString() : u';' + pairs));
}

QVariant InformeTest::Stored(const QString& select) {
    return second->ScalarElsewhere(select);
}

QString InformeTest::Plantilla(const QString& codInforme) {
    // The cast returns the design as an ordinary string, which limits what can be read here to
    // 32000 characters.
    const QVariant text = Stored(
        QStringLiteral(
            "select cast(PLANTILLA as varchar(32000)) from TPV_INFORME_FR where CODIGO = '%1'")
            .arg(codInforme));
    // A marker keeps a null column apart from a design stored as empty text.
    return VarIsNull(text) ? QStringLiteral("<null>") : text.toString();
}

int InformeTest::Records(const QString& where) {
    return Stored(QStringLiteral("select count(*) from TPV_INFORME_FR where ") + where).toInt();
}

void InformeTest::Design(TFormConsulta* form) {
    bool ran = false;
    // The click has to be arranged first, since Diseo1Click does not return until the designer
    // closes.
    const ModalWatch watch = WhenModal<TReportDesigner>([&](TReportDesigner* designer) {
        ran = true;
        QTest::mouseClick(designer->findChild<QPushButton*>(QStringLiteral("Aceptar")),
                          Qt::LeftButton);
    });
    form->Diseo1Click(form);
    EXPECT_TRUE(ran);
}

void InformeTest::DesignAs(TFormConsulta* form, const QString& design) {
    // The stored design is loaded first and the given one last, so the given one is what the
    // designer opens and accepts.
    form->CargarDiseno();
    form->frReport41->LoadFromXMLStream(design);
    Design(form);
}

ModalWatch InformeTest::Answer(bool yes) {
    // The caller must hold the returned watch while the box can appear. The text is copied before
    // the click, which closes the box.
    return WhenModal<TDlgMsg>([this, yes](TDlgMsg* box) {
        asked = box->LblMsg->text();
        QTest::mouseClick(yes ? box->BtnAceptar : box->BtnCancelar, Qt::LeftButton);
    });
}

QString SampleDesign() {
    QFile file(QStringLiteral(VEX_SOURCE_DIR "/tests/formconsulta/designs/muestra.xml"));
    // An unreadable file gives an empty design, not an error.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString RowsDesign(const QString& text, bool picture) {
    TfrReport report;
    TReportBand* band = report.Page().AddBand(TBandKind::MasterData, "Filas", 3000);
    band->DataSet = QStringLiteral("frDSLinDatos");
    // The cast gives both branches one pointer type. A picture object receives the text in its
    // lines just as a text object does.
    TReportObject* object = picture ? static_cast<TReportObject*>(band->Add<TfrPictureView>())
                                    : band->Add<TReportText>();
    object->Width = 2500;
    object->Height = 2500;
    object->Lines() << text;
    return report.SaveToXMLStream();
}
