/*
 * Checks which window the controls of the main window open, with what id and code, and what its
 * menus hold. KuzMainWindow registers TVentanaAnotada under the names of the real form classes, so
 * a click creates a recorder, and Abiertas hands out what was recorded and forgets it. The last
 * test does without recorders and opens the real access-data window. The registry outlives a
 * single test, which is why TearDown puts the former classes back.
 */
#include "einvoice/unitformdatosacceso.h"
#include "einvoice/unitformprincipalkuz.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TScreen.h"
#include "tests/einvoice/windowfixture.h"

namespace {

// A window that only records how it was opened.
class TVentanaAnotada : public TVexFormBase {
    Q_OBJECT

public:
    using TVexFormBase::TVexFormBase;
};

// One opened window: the class name asked for and the id and code it received. The defaulted
// equality lets whole lists be compared in one check.
struct Apertura {
    QString clase;
    int id = 0;
    QString codigo;
    bool operator==(const Apertura&) const = default;
};

// gtest finds this operator because it lies in the namespace of Apertura; without it a failed
// comparison would print only raw bytes.
std::ostream& operator<<(std::ostream& os, const Apertura& a) {
    return os << a.clase.toStdString() << "/" << a.id << "/" << a.codigo.toStdString();
}

// The class names that get a recorder. A window whose class is not listed here would open for real
// and be absent from Abiertas.
const QStringList kClases{
    "TFormOpciones", "TFormDatosAcceso", "TFormDatosEmisor", "TFormNumDian",     "TFormCabLinDet",
    "TFormKuz",      "TFormResultado",   "TFormDicInterno",  "TFormConsultaSQL", "TFormDesigner"};

// The main window over the company module, every window it may open replaced by a recorder
// while the test runs (the registrations are given back at the end).
class KuzMainWindow : public KuzWindowTest {
protected:
    void SetUp() override {
        KuzWindowTest::SetUp();
        for (const QString& clase : kClases) {
            // FindFormClass throws for a name that is not registered. Such a name has no former
            // class to keep, so the loop simply goes on to its recorder.
            try {
                guardadas_ << FindFormClass(clase);
            } catch (const EClassNotFound&) {
            }
            // The clase property keeps the name that was asked for, since the meta-object would
            // say TVentanaAnotada for all of them. The lambda holds this, so the registration may
            // only be used while the fixture lives.
            RegisterFormClass(TFormClass{clase, [this, clase](QWidget* owner) -> TForm* {
                                             auto* form = CreateForm<TVentanaAnotada>(owner);
                                             form->setProperty("clase", clase);
                                             ventanas_ << form;
                                             return form;
                                         }});
        }
        // The modules are assigned between construction and FinishFormCreation, so whatever that
        // last step runs already finds them set.
        ventana_ = new TFormPrincipalKuz(nullptr);
        ventana_->DMPrincipal = principal_;
        ventana_->DataModule = Modulo();
        FinishFormCreation(ventana_);
    }
    void TearDown() override {
        for (const TFormClass& clase : guardadas_)
            RegisterFormClass(clase);
        KuzWindowTest::TearDown();
    }
    // What the windows opened since the last call were opened with.
    QList<Apertura> Abiertas() {
        QList<Apertura> abiertas;
        // The list holds plain pointers, so the recorders must still be alive when they are read.
        // Clearing it forgets the windows but neither closes nor deletes them.
        for (TVentanaAnotada* form : ventanas_)
            abiertas << Apertura{form->property("clase").toString(), form->Id(), form->Code()};
        ventanas_.clear();
        return abiertas;
    }

    TFormPrincipalKuz* ventana_ = nullptr;
    QList<TFormClass> guardadas_;
    QList<TVentanaAnotada*> ventanas_;
};

// The code that opens TFormCabLinDet as a grid over one table: TIPO_IVA gives
// NOMBRE_TABLA=TIPO_IVA;TIPO_FORM=REJILLA.
QString Rejilla(const QString& tabla) {
    return "NOMBRE_TABLA=" + tabla + ";TIPO_FORM=REJILLA";
}

TEST_F(KuzMainWindow, EachItemAndItsControlsOpenTheirWindowAndAnswerFalse) {
    // The windows with a class of their own expect an empty code. The table items share
    // TFormCabLinDet, so only the table named in the code tells them apart.
    const struct {
        const char* item;
        Apertura abre;
    } casos[] = {
        {"Opciones", {"TFormOpciones", 0, ""}},
        {"Datosdeacceso", {"TFormDatosAcceso", 0, ""}},
        {"Datosemisor", {"TFormDatosEmisor", 0, ""}},
        {"Numeracionesdian", {"TFormNumDian", 0, ""}},
        {"Motivosdeabono", {"TFormCabLinDet", 0, Rejilla("MOTIVO_ABONO_FRA_VTA")}},
        {"Formasdepago", {"TFormCabLinDet", 0, Rejilla("FORMA_PAGO")}},
        {"Tiposdeiva", {"TFormCabLinDet", 0, Rejilla("TIPO_IVA")}},
        {"Ivadeterceros", {"TFormCabLinDet", 0, Rejilla("IVA_TERCERO")}},
        {"Tiposderetencionvexor", {"TFormCabLinDet", 0, Rejilla("TIPO_RETENCION")}},
        {"Tiposdeidentificacion", {"TFormCabLinDet", 0, Rejilla("TIPO_IDENT")}},
        {"Poblaciones", {"TFormCabLinDet", 0, Rejilla("POBLACION")}},
        {"Mediosdepago", {"TFormCabLinDet", 0, Rejilla("KUZ_MEDIO_PAGO")}},
        {"Tiposdeoperacion", {"TFormCabLinDet", 0, Rejilla("KUZ_TIPO_OP")}},
        {"Subtiposdeoperacion", {"TFormCabLinDet", 0, Rejilla("KUZ_SUBTIPO_OP")}},
        {"Tiposrespfiscal", {"TFormCabLinDet", 0, Rejilla("KUZ_TIPO_RESP_FISCAL")}},
        {"Tiposdetributo", {"TFormCabLinDet", 0, Rejilla("KUZ_TIPO_TRIBUTO")}},
        {"Tiposderetencion", {"TFormCabLinDet", 0, Rejilla("KUZ_TIPO_RETENCION")}},
        {"Documentos", {"TFormKuz", 0, ""}},
        {"Resultados", {"TFormResultado", 0, ""}},
    };
    for (const auto& caso : casos) {
        const QString nombre = QLatin1String(caso.item);
        auto* item = ventana_->findChild<TMenuItem*>(nombre);
        ASSERT_NE(item, nullptr) << caso.item;
        EXPECT_TRUE(item->Enabled()) << caso.item;
        item->Click();
        EXPECT_EQ(Abiertas(), QList<Apertura>{caso.abre}) << caso.item;
        // A button, a pop-up item or a label of the item's name (any case) acts as the item.
        for (const char* prefijo : {"BTN", "pm", "Lbl"}) {
            // A bare QObject with a name is enough, because AbrirDesdeMenu goes by the object
            // name: BTNOpciones, pmOpciones and LblOpciones all lead to Opciones.
            QObject control;
            control.setObjectName(QLatin1String(prefijo) + nombre);
            // The answer is false although a window was opened, so only the record tells whether
            // one was.
            EXPECT_FALSE(ventana_->AbrirDesdeMenu(&control));
            EXPECT_EQ(Abiertas(), QList<Apertura>{caso.abre}) << caso.item << prefijo;
        }
    }
    QObject otro;
    // A known prefix before an unknown name gives the same false, but records nothing.
    otro.setObjectName("BTNNada");
    EXPECT_FALSE(ventana_->AbrirDesdeMenu(&otro));
    EXPECT_TRUE(Abiertas().isEmpty());
}

TEST_F(KuzMainWindow, TheMenusHoldTheItemsWithTheirCaptions) {
    auto captions = [](TMenuItem* menu) {
        QStringList texts;
        for (TMenuItem* item : menu->ItemList())
            texts << item->Caption();
        return texts;
    };
    const QStringList configuracion = captions(ventana_->Configuracion);
    // The dashed headings are items like the others, so they count among the 18 compared. "Tipos
    // de retención" occurs twice, once under each heading, which makes the position part of the
    // check.
    const QStringList esperado{"Datos de acceso",       "Datos de emisor",
                               "Numeraciones DIAN",     "----- Vexor -----",
                               "Motivos de abono",      "Formas de pago",
                               "Tipos de IVA",          "IVA de terceros",
                               "Tipos de retención",    "Tipos de identificación",
                               "Poblaciones",           "----- KUZ -----",
                               "Medios de pago",        "Tipos de operación",
                               "Subtipos de operación", "Tipos resp. fiscal",
                               "Tipos de tributo",      "Tipos de retención"};
    // The database may add its own items after them.
    EXPECT_EQ(configuracion.mid(0, esperado.size()), esperado);
    EXPECT_EQ(captions(ventana_->Formularios).mid(0, 2), QStringList({"Documentos", "Resultados"}));
    EXPECT_FALSE(ventana_->ConfiguracionN1->Enabled());
    EXPECT_FALSE(ventana_->ConfiguracionN2->Enabled());
    // The click is sent from code to a disabled item, and even so no window may open.
    ventana_->ConfiguracionN1->Click();
    EXPECT_TRUE(Abiertas().isEmpty());
}

// The framework's tool windows are not part of this program: their items open nothing and
// stay hidden, and Herramientas with them, even for SYSDBA.
TEST_F(KuzMainWindow, TheToolItemsOpenNothingAndAreHiddenForSysdba) {
    // The window is shown first, so that the checks see the menu as it stands after showing.
    ASSERT_TRUE(ShowActive(ventana_));
    for (TMenuItem* item :
         {ventana_->Diccionario, ventana_->Consultas, ventana_->Disenadorformularios}) {
        EXPECT_FALSE(item->Visible());
        // Passes the hidden item in directly, without a click, and must still open nothing.
        EXPECT_FALSE(ventana_->AbrirDesdeMenu(item));
    }
    EXPECT_TRUE(Abiertas().isEmpty());
    EXPECT_FALSE(ventana_->Herramientas->Visible());
    // An item of its own keeps it for SYSDBA.
    auto* propio = new TMenuItem(ventana_);
    propio->setObjectName("Propio");
    ventana_->Herramientas->Add(propio);
    // Hiding and showing the window makes it settle the visibility of Herramientas again, now with
    // the added item.
    ventana_->hide();
    ASSERT_TRUE(ShowActive(ventana_));
    EXPECT_TRUE(ventana_->Herramientas->Visible());
}

TEST_F(KuzMainWindow, TheSampleAnswerCheckShowsAndStoresNothing) {
    const QString exchanges = QStringLiteral("select count(*) from KUZ_RESULTADO_ENVIO");
    // Rows and forms are counted before the click and compared afterwards, so the check does not
    // depend on how many there were.
    const QString antes = db_.Scalar(exchanges);
    const int ventanas = Screen()->FormCount();
    EXPECT_TRUE(ventana_->Prueba->Visible());
    ventana_->Prueba->Click();
    EXPECT_EQ(Screen()->FormCount(), ventanas);
    EXPECT_EQ(db_.Scalar(exchanges), antes);
}

TEST_F(KuzMainWindow, ACardOfTheExchangesOrOfTheAccessDataOpensTheirWindow) {
    // The id 7 and the pair ID===7 must reach the results window unchanged.
    EXPECT_FALSE(
        ventana_->AbrirFormularioTabla(nullptr, "KUZ_RESULTADO_ENVIO", {}, {}, 7, "ID===7"));
    EXPECT_EQ(Abiertas(), QList<Apertura>{Apertura({"TFormResultado", 7, "ID===7"})});
    // None of these three names, the first in lower case, creates a recorder. The access-data
    // table in upper case is tried with its real window in the next test.
    for (const char* tabla : {"kuz_datos_acceso", "KUZ_FACTURA_CAB", ""}) {
        EXPECT_FALSE(ventana_->AbrirFormularioTabla(nullptr, tabla, {}, {}, 0, "CODIGO===DEMO"));
        EXPECT_TRUE(Abiertas().isEmpty()) << tabla;
    }
}

// The real access-data window applies the card's pair as an exact match.
TEST_F(KuzWindowTest, TheAccessDataCardShowsOnlyItsRow) {
    // The second row makes the filter visible: with DEMO alone, a card that filtered nothing would
    // pass too. DEMO2 also starts with DEMO, so a prefix match would find two rows and only an
    // exact one finds a single row.
    db_.Isql(QStringLiteral("INSERT INTO KUZ_DATOS_ACCESO (CODIGO) VALUES ('DEMO2');\nCOMMIT;"));
    auto* ventana = new TFormPrincipalKuz(nullptr);
    ventana->DMPrincipal = principal_;
    ventana->DataModule = Modulo();
    FinishFormCreation(ventana);
    EXPECT_FALSE(ventana->AbrirFormularioTabla(nullptr, "KUZ_DATOS_ACCESO", {}, {}, 3,
                                               ParCodigo("CODIGO", "DEMO")));
    TFormDatosAcceso* abierta = nullptr;
    // AbrirFormularioTabla returns only false, so the opened window has to be looked up among the
    // forms of the screen.
    for (TForm* form : Screen()->Forms())
        if (auto* acceso = qobject_cast<TFormDatosAcceso*>(form))
            abierta = acceso;
    ASSERT_NE(abierta, nullptr);
    EXPECT_EQ(abierta->Id(), 3);
    // Going to the last row first makes the count cover the whole set, even if rows are fetched
    // only as the cursor moves.
    abierta->Cab->Last();
    EXPECT_EQ(abierta->Cab->RecordCount(), 1);
    EXPECT_EQ(abierta->Cab->FieldByName("CODIGO")->AsString(), "DEMO");
}

} // namespace

#include "mainwindow_test.moc"
