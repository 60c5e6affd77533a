#include "base/trace.h"
#include "controls/vexdbcheckbox.h"
#include "controls/vexdbedit.h"
#include "controls/vexdbedit/vexlabel.h"
#include "data/vexdb.h"
#include "data/vexibdataset.h"
#include "einvoice/unitformdatosacceso.h"
#include "einvoice/unitformdatosemisor.h"
#include "einvoice/unitformnumdian.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPageControl.h"
#include "tests/einvoice/windowfixture.h"
#include "tests/support/shell/testmodules.h"

#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

class KuzSmallWindows : public KuzWindowTest {
protected:
    // The windows that lay out their own header pages, each opened anew.
    std::vector<std::function<TFormCabLinDet*()>> VentanasConPaginas() {
        return {[this] { return Abrir<TFormDatosAcceso>(); },
                [this] { return Abrir<TFormDatosEmisor>(); },
                [this] { return Abrir<TFormNumDian>(); }};
    }
};

TEST_F(KuzSmallWindows, TheNumberingWindowConfirmsAndUnconfirmsTheRange) {
    auto* form = Abrir<TFormNumDian>();
    ASSERT_EQ(form->Cab->FieldByName("NRO_APROB_DIAN")->AsString(), "18760000001");
    // The page shows the range's columns, not the trigger flags.
    QStringList shown;
    for (auto* edit : form->TSCabGeneral->findChildren<TVexDBEdit*>())
        shown << edit->DataField();
    EXPECT_TRUE(shown.contains("CLAVE_TECNICA"));
    EXPECT_FALSE(shown.contains("TRG_OFF"));

    const QString estado = QStringLiteral(
        "select CONFIRMADO from KUZ_NUMERACION_DIAN where NRO_APROB_DIAN = '18760000001'");
    for (const auto& [pregunta, despues] :
         {std::pair{QString::fromUtf8("¿Desconfirmar la numeración DIAN?"), QStringLiteral("N")},
          std::pair{QString::fromUtf8("¿Confirmar la numeración DIAN?"), QStringLiteral("S")}}) {
        QString asked;
        const ModalWatch watch = Answer(true, asked);
        form->Confirmar1->Click();
        EXPECT_EQ(asked, pregunta);
        EXPECT_EQ(form->Cab->FieldByName("CONFIRMADO")->AsString(), despues);
        form->IBT->CommitRetaining();
        EXPECT_EQ(db_.Scalar(estado), despues);
    }
    // No leaves the range as it is.
    QString asked;
    const ModalWatch watch = Answer(false, asked);
    form->Confirmar1->Click();
    EXPECT_EQ(form->Cab->FieldByName("CONFIRMADO")->AsString(), "S");
}

TEST_F(KuzSmallWindows, TheIssuerWindowKeepsExactlyOneRow) {
    db_.Isql(QStringLiteral("DELETE FROM KUZ_DATOS_EMISOR;\nCOMMIT;"));
    const QString filas = QStringLiteral("select count(*) from KUZ_DATOS_EMISOR");
    for (int vez = 0; vez < 2; ++vez) {
        auto* form = Abrir<TFormDatosEmisor>();
        EXPECT_EQ(form->Cab->RecordCount(), 1);
        // The key is the dictionary's default, held before the insert and after it.
        EXPECT_EQ(form->Cab->FieldByName("CODIGO")->AsString(), "EMISOR");
        form->Cab->Edit();
        form->Cab->FieldByName("RAZON_SOCIAL")->SetAsString(QStringLiteral("Emisor nuevo"));
        form->Cab->Post();
        form->IBT->Commit();
        delete form;
        EXPECT_EQ(db_.Scalar(filas), "1");
    }
    EXPECT_EQ(db_.Scalar(QStringLiteral("select RAZON_SOCIAL from KUZ_DATOS_EMISOR")),
              "Emisor nuevo");
}

TEST_F(KuzSmallWindows, TheIssuerWindowShowsTheSoftwareOnItsOwnPage) {
    auto* form = Abrir<TFormDatosEmisor>();
    auto campos = [](QWidget* page) {
        QStringList shown;
        for (auto* edit : page->findChildren<TVexDBEdit*>())
            shown << edit->DataField();
        return shown;
    };
    EXPECT_EQ(form->TSCabSoftware->Caption(), "Software");
    EXPECT_EQ(campos(form->TSCabSoftware),
              QStringList({"FAB_SOFT_IDENT", "FAB_SOFT_RAZON_SOCIAL", "NOMBRE_SOFTWARE"}));
    const QStringList general = campos(form->TSCabGeneral);
    EXPECT_EQ(general.first(), "CODIGO");
    EXPECT_EQ(general.last(), "CORREO_E_PRUEBAS");
    EXPECT_FALSE(general.contains("NOMBRE_SOFTWARE"));
}

// The check box writes S and N; what the window saves is what the company module reads, and
// neither the password nor the keys reach the trace on the way.
TEST_F(KuzSmallWindows, TheAccessDataWindowSavesWhatTheModuleReads) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("trace.log"));
    ConfigureTrace(tlAll, log, QStringLiteral(".old%"), 0, false, false);
    auto* form = Abrir<TFormDatosAcceso>();
    EXPECT_EQ(form->TSCabConexion->Caption(), QString::fromUtf8("Conexión datos técnicos"));
    ASSERT_EQ(form->Cab->FieldByName("CODIGO")->AsString(), "DEMO");
    ASSERT_TRUE(ShowActive(form));
    form->PCCab->SetActivePage(form->TSCabGeneral);
    EXPECT_TRUE(form->DBCBEsPrueba->isChecked());
    const QString esPrueba =
        QStringLiteral("select ES_PRUEBA from KUZ_DATOS_ACCESO where CODIGO = 'DEMO'");
    for (const char* esperado : {"N", "S"}) {
        QTest::mouseClick(form->DBCBEsPrueba, Qt::LeftButton, {},
                          QPoint(8, form->DBCBEsPrueba->height() / 2));
        if (form->Cab->State() != dsBrowse)
            form->Cab->Post();
        form->IBT->CommitRetaining();
        EXPECT_EQ(db_.Scalar(esPrueba), esperado);
    }
    form->Cab->Edit();
    form->Cab->FieldByName("CTO_CLAVE")->SetAsString(QStringLiteral("otra-clave"));
    form->Cab->FieldByName("EMISION_CLAVE_PRINCIPAL")->SetAsString(QStringLiteral("otra-emision"));
    form->Cab->FieldByName("URL_BASE")->SetAsString(QStringLiteral("http://127.0.0.1:1/"));
    form->Cab->Post();
    // SYSDBA sees the password fields in clear.
    EXPECT_EQ(form->Cab->FieldByName("CTO_CLAVE")->DisplayText(), "otra-clave");
    form->IBT->Commit();
    Modulo()->LeerDatosAcceso();
    EXPECT_EQ(Modulo()->CtoClave, "otra-clave");
    EXPECT_EQ(Modulo()->EmisionClavePrincipal, "otra-emision");
    EXPECT_EQ(Modulo()->UrlBase, "http://127.0.0.1:1");
    EXPECT_TRUE(Modulo()->EsPrueba);
    ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
    QFile trace(log);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QByteArray text = trace.readAll();
    EXPECT_FALSE(text.isEmpty());
    for (const char* secreto : {"demo-clave", "otra-clave", "otra-emision"})
        EXPECT_FALSE(text.contains(secreto)) << secreto;
}

TEST_F(KuzSmallWindows, ANewAccessRowKeepsWhatWasTypedIntoIt) {
    auto* form = Abrir<TFormDatosAcceso>();
    form->Cab->Insert();
    form->Cab->FieldByName("CODIGO")->SetAsString(QStringLiteral("NUEVO"));
    form->Cab->FieldByName("CTO_USUARIO")->SetAsString(QStringLiteral("usuario nuevo"));
    form->Cab->FieldByName("ES_PRUEBA")->SetAsString(QStringLiteral("N"));
    form->Cab->Post();
    form->IBT->Commit();
    EXPECT_EQ(db_.Scalar(QStringLiteral(
                  "select CTO_USUARIO || ES_PRUEBA from KUZ_DATOS_ACCESO where CODIGO = 'NUEVO'")),
              "usuario nuevoN");
}

// A user other than SYSDBA: the password and the four keys show as "*", whatever the
// dictionary says; the other columns in clear.
TEST_F(KuzSmallWindows, ThePasswordAndTheKeysAreMaskedForOtherUsers) {
    db_.Isql(QStringLiteral(
        "SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE T VARCHAR(63); BEGIN\n"
        "  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 INTO "
        ":T\n"
        "  DO EXECUTE STATEMENT 'GRANT ALL ON \"' || T || '\" TO PUBLIC';\n"
        "  FOR SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES INTO :T\n"
        "  DO EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE \"' || T || '\" TO PUBLIC';\nEND^\n"
        "SET TERM ; ^\nCOMMIT;"));
    auto otro = std::make_unique<TDM>();
    otro->IBDBProd->SetDatabaseName(db_.Path());
    otro->IBDBProd->Params()->AddStrings(
        {QStringLiteral("user_name=OPERADOR"), QStringLiteral("lc_ctype=WIN1252")});
    otro->IBDBProd->Open();
    ModuleVexDB vexDB(*otro);
    auto* form = new TFormDatosAcceso(nullptr);
    form->DataModule = otro.get();
    form->DMPrincipal = principal_;
    FinishFormCreation(form);
    ASSERT_EQ(form->Cab->FieldByName("CODIGO")->AsString(), "DEMO");
    for (const char* campo : {"CTO_CLAVE", "EMISION_CLAVE_PRINCIPAL"}) {
        const QString texto = form->Cab->FieldByName(QLatin1String(campo))->DisplayText();
        EXPECT_FALSE(texto.isEmpty()) << campo;
        EXPECT_EQ(texto, QString(texto.size(), u'*')) << campo;
    }
    EXPECT_EQ(form->Cab->FieldByName("CTO_USUARIO")->DisplayText(), "demo");
    delete form;
}

// Every page the window lays out itself shows all its fields once the window is shown: the
// header grows for the page that needs most room, whichever page is shown first, as far as
// the screen's width allows (the issuer's page is wider than the test screen; its frame is
// not known before it shows).
TEST_F(KuzSmallWindows, EveryHeaderPageShowsAllItsFields) {
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    for (const auto& abrir : VentanasConPaginas()) {
        TFormCabLinDet* form = abrir();
        SCOPED_TRACE(form->objectName().toStdString());
        ASSERT_TRUE(ShowActive(form));
        EXPECT_LE(form->width(), screen);
        const bool room = form->width() < screen;
        for (int i = 0; i < form->PCCab->PageCount(); ++i) {
            TTabSheet* page = form->PCCab->Pages(i);
            form->PCCab->SetActivePage(page);
            QCoreApplication::processEvents();
            for (auto* edit : page->findChildren<TVexDBEdit*>()) {
                const QRect shown = QRect(edit->mapTo(form, QPoint(0, 0)), edit->size());
                EXPECT_TRUE(form->rect().contains(shown) || !room)
                    << edit->DataField().toStdString();
                EXPECT_TRUE(page->rect().contains(edit->geometry()) || !room)
                    << edit->DataField().toStdString();
            }
        }
        delete form;
    }
}

// A window reopens with the size it was closed with: the fields of its header widened it
// again at every opening.
TEST_F(KuzSmallWindows, AWindowWithHeaderFieldsReopensWithTheSizeItWasClosedWith) {
    auto ventanas = VentanasConPaginas();
    // Commands shown as a record's fields: the catalogue's, and one over a wide table.
    for (const char* code : {"ID_COMANDO=6", "ID_COMANDO=6;NOMBRE_TABLA=KUZ_DATOS_EMISOR"})
        ventanas.push_back(
            [this, code] { return Abrir<TFormCabLinDet>(QString::fromLatin1(code)); });
    for (const auto& abrir : ventanas) {
        QList<QSize> sizes;
        QString name;
        for (int vez = 0; vez < 3; ++vez) {
            TFormCabLinDet* form = abrir();
            name = form->objectName();
            ASSERT_TRUE(ShowActive(form));
            sizes << form->size();
            form->Close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        SCOPED_TRACE(name.toStdString());
        for (const QSize& size : sizes) {
            EXPECT_EQ(size.width(), sizes.first().width());
            EXPECT_EQ(size.height(), sizes.first().height());
        }
    }
}

// The e-invoicing tables are described in the dictionary: the windows caption their fields
// in Spanish, not with the column names, and the access data's long texts get wide edits.
TEST_F(KuzSmallWindows, FieldsAreLabelledAndTheAccessKeysAreWide) {
    for (const auto& abrir : VentanasConPaginas()) {
        TFormCabLinDet* form = abrir();
        SCOPED_TRACE(form->objectName().toStdString());
        QMap<QString, QString> labels;
        for (auto* label : form->findChildren<TVexLabel*>())
            if (auto* edit = qobject_cast<TVexDBEdit*>(label->VexDBEdit()))
                labels[edit->DataField()] = label->Caption();
        ASSERT_FALSE(labels.isEmpty());
        for (auto it = labels.begin(); it != labels.end(); ++it)
            EXPECT_NE(it.value(), it.key());
        delete form;
    }
    auto* acceso = Abrir<TFormDatosAcceso>();
    EXPECT_TRUE(acceso->Caption().contains(QStringLiteral("Datos de acceso - DEMO")))
        << acceso->Caption().toStdString();
    for (auto* edit : acceso->findChildren<TVexDBEdit*>()) {
        if (edit->DataField().endsWith(QStringLiteral("_PRINCIPAL")) ||
            edit->DataField().endsWith(QStringLiteral("_SECUNDARIA")) ||
            edit->DataField() == QStringLiteral("URL_BASE")) {
            EXPECT_GE(edit->width(), 250) << edit->DataField().toStdString();
        }
    }
    delete acceso;
}

// The issuer's names, address and e-mail addresses are long: their edits are wide too.
TEST_F(KuzSmallWindows, TheIssuersLongTextsGetWideEdits) {
    QStringList wide{QStringLiteral("RAZON_SOCIAL"),     QStringLiteral("NOMBRE_REGISTRADO"),
                     QStringLiteral("DIRECCION"),        QStringLiteral("CORREO_E"),
                     QStringLiteral("CORREO_E_PRUEBAS"), QStringLiteral("FAB_SOFT_RAZON_SOCIAL"),
                     QStringLiteral("NOMBRE_SOFTWARE")};
    auto* emisor = Abrir<TFormDatosEmisor>();
    QStringList seen;
    for (auto* edit : emisor->findChildren<TVexDBEdit*>())
        if (wide.contains(edit->DataField())) {
            seen << edit->DataField();
            EXPECT_GE(edit->width(), 250) << edit->DataField().toStdString();
        }
    seen.sort();
    wide.sort();
    EXPECT_EQ(seen, wide);
    delete emisor;
}

} // namespace
