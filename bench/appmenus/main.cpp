// The database menus: loading a catalogue of 5 000 commands and 20 000 menu rows over 500
// window codes against the same two statements fetched in a plain loop into strings; and
// applying a 400-item combined menu onto a new window against creating the same 400
// actions in their menus by hand. Rounds are interleaved after a warm-up; the medians and
// the median of the per-round ratios are printed with their spread.

#include "bench/common/rounds.h"
#include "data/vexdb.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TMenus.h"
#include "shell/vexappmenus.h"
#include "tests/support/firebird_fixture.h"

#include <QMenu>
#include <QMenuBar>

#include <cstdio>

namespace {

const int kRounds = bench::Rounds(5);
constexpr int kTopItems = 20;
constexpr int kChildren = 19;

// 5 000 commands; 500 windows of 40 rows: the bar, 4 fixed entries, 35 entries with
// commands below them, every fifth with a short-cut.
const char* kFill = R"(
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
DECLARE F INTEGER = 0;
DECLARE C INTEGER;
BEGIN
    WHILE (I <= 5000) DO BEGIN
        INSERT INTO Z_COMANDO (ID, COD_APLICACION, COMANDO_CRUDO, NOMBRE_TABLA, SOLO_LECTURA,
            COD_FORM_TIPO)
        VALUES (:I, IIF(MOD(:I, 2) = 0, 'KUZ', NULL), 'TIPO_FORM=REJILLA;NIVEL=' || :I,
            'TABLA_' || :I, 'N', IIF(MOD(:I, 3) = 0, 'INFORME', 'CABLINDET'));
        I = I + 1;
    END
    WHILE (F < 500) DO BEGIN
        INSERT INTO Z_FORM (COD_APLICACION, CODIGO, NOMBRE, COD_FORM_TIPO, ES_FIJO, NOMBRE_CLASE)
        VALUES ('KUZ', 'VENTANA' || :F, 'Ventana' || :F, 'FORMULARIO', 'S', 'TVentana' || :F);
        INSERT INTO Z_FORM_COMPONENT (COD_APLICACION, COD_FORM, CODIGO, PERTENECE_A, ES_FIJO,
            ORDEN, VISIBLE)
        VALUES ('KUZ', 'VENTANA' || :F, 'MAINMENU', NULL, 'S', 0, 'S');
        C = 1;
        WHILE (C < 40) DO BEGIN
            INSERT INTO Z_FORM_COMPONENT (COD_APLICACION, COD_FORM, CODIGO, PERTENECE_A,
                ES_FIJO, ETIQUETA, ORDEN, SHORTCUT, ID_COMANDO, VISIBLE)
            VALUES ('KUZ', 'VENTANA' || :F, 'ITEM' || :C,
                IIF(:C <= 4, 'MAINMENU', 'ITEM' || (MOD(:C, 4) + 1)),
                IIF(:C <= 4, 'S', 'N'), 'Entrada ' || :C, :C,
                IIF(MOD(:C, 5) = 0, 'Ctrl+F' || MOD(:C, 12), NULL),
                IIF(:C <= 4, NULL, MOD(:F * 40 + :C, 5000) + 1), 'S');
            C = C + 1;
        END
        F = F + 1;
    END
END^
SET TERM ; ^
COMMIT;
)";

const QStringList kComandoColumns = {
    "ID",  "COD_APLICACION", "COD_FORM",     "COD_FORM_COMPONENT", "COMANDO_CRUDO", "NOMBRE_TABLA",
    "SQL", "SOLO_LECTURA",   "MOSTRAR_TODO", "ES_INFORME",         "ES_CABLINDET"};
const QStringList kMenuColumns = {
    "S_COD_FORM",    "S_NOMBRE_CLASE", "S_COD_FORM_COMP", "S_COD_FORM_COMP_TIPO",
    "S_PERTENECE_A", "S_RAIZ",         "S_ORDEN",         "S_ETIQUETA",
    "S_SHORTCUT",    "S_ID_COMANDO",   "S_ES_FIJO",       "S_VISIBLE"};

// The two statements of the catalogue, every column read as text into a list.
qsizetype PlainFetch(TVexDB& vex, const QString& sql, const QStringList& columns) {
    TVexQuery* query = vex.GetFreeROQuery();
    query->SQL()->SetText(sql);
    query->Open();
    QList<TField*> fields;
    for (const QString& c : columns)
        fields << query->FieldByName(c);
    QStringList values;
    for (; !query->Eof(); query->Next())
        for (TField* f : fields)
            values << f->AsString();
    query->Close();
    vex.FreeROQuery(query);
    return values.size();
}

class TVentanaBench : public TForm {
    Q_OBJECT

public:
    TVentanaBench() {
        bar = new TMainMenu(this);
        bar->setObjectName(QStringLiteral("MainMenu"));
    }
    TMainMenu* bar;
};

// One class-level menu of 400 database entries: 20 under the bar, 19 under each.
void AddBenchMenu(TVexAppMenus& cat) {
    auto* command = new TVexComando(&cat);
    command->SetId(1);
    command->SetNombreTabla(QStringLiteral("KUZ_MEDIO_PAGO"));
    cat.AddComando(command);
    auto* menu = new TVexFormMenu(&cat);
    auto add = [&](const QString& code, const QString& parent, int orden, bool fijo) {
        TVexFormMenuItem* item = menu->Add();
        item->Codigo = code;
        item->PerteneceA = parent;
        item->Orden = qint16(orden);
        item->Etiqueta = QStringLiteral("Entrada ") + code;
        item->EsFijo = fijo;
        item->Visible = true;
        item->Comando = fijo ? nullptr : command;
        if (orden % 5 == 0 && !fijo) {
            item->ShortCut = TShortCut(scCtrl | (VK_F1 + orden % 12));
            item->AtajoPropio = false;
        }
    };
    add(QStringLiteral("MAINMENU"), QString(), 0, true);
    for (int t = 0; t < kTopItems; ++t) {
        const QString top = QStringLiteral("TOP%1").arg(t);
        add(top, QStringLiteral("MAINMENU"), t, false);
        for (int c = 0; c < kChildren; ++c)
            add(QStringLiteral("HIJO%1_%2").arg(t).arg(c), top, c, false);
    }
    cat.AddFormMenu(QStringLiteral("[TVENTANABENCH]"), menu);
}

void CreateByHand(QMenuBar* bar) {
    for (int t = 0; t < kTopItems; ++t) {
        QMenu* menu = bar->addMenu(QStringLiteral("Entrada TOP%1").arg(t));
        for (int c = 0; c < kChildren; ++c) {
            QAction* action = menu->addAction(QStringLiteral("Entrada HIJO%1_%2").arg(t).arg(c));
            if (c % 5 == 0)
                action->setShortcut(QKeySequence(
                    QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_F1 + c % 12))));
        }
    }
}

void PrintFigures(const char* a, const char* b, const std::vector<std::vector<double>>& times) {
    const bench::Spread sa = bench::SpreadOf(times[0]);
    const bench::Spread sb = bench::SpreadOf(times[1]);
    std::printf("%-44s %9.2f ms\n%-44s %9.2f ms\n", a, sa.median, b, sb.median);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VEXOR_FB_EMBEDDED", "1");
    GuardedApplication app(argc, argv);
    EmbeddedFirebird::Instance();
    TestDatabase testDb({QStringLiteral("framework.sql")});
    testDb.Isql(QString::fromUtf8(kFill));
    TVexDB vex(testDb.Path(), TestDatabase::kUser, QString(), TestDatabase::kPassword, QString(),
               true);
    TIBTransaction* tr = nullptr;
    TIBQuery* registration = vex.GetRWQueryTr(tr);
    registration->SQL()->SetText(
        QStringLiteral("execute procedure Z_SET_CONEXION 'KUZ', null, 0, 'pc', 'bench', null"));
    registration->ExecSQL();
    vex.FreeRWQueryTr(registration);

    qsizetype loaded = 0;
    const auto load = bench::RunRounds(
        {{"catalogue", [&] { loaded = TVexAppMenus(&vex, QString()).Comandos().Count(); }},
         {"plain fetch",
          [&] {
              PlainFetch(vex,
                         QStringLiteral("select a.ID, a.COD_APLICACION, a.COD_FORM, "
                                        "a.COD_FORM_COMPONENT, a.COMANDO_CRUDO, "
                                        "a.NOMBRE_TABLA, a.SQL, a.SOLO_LECTURA, "
                                        "a.MOSTRAR_TODO, b.ES_INFORME, b.ES_CABLINDET from "
                                        "Z_COMANDO a join Z_CONEXION c on "
                                        "((a.COD_APLICACION = c.COD_APLICACION) or "
                                        "(a.COD_APLICACION is null)) and c.ID_CONEXION = "
                                        "CURRENT_CONNECTION left join Z_FORM_TIPO b on "
                                        "a.COD_FORM_TIPO = b.CODIGO order by a.ID "),
                         kComandoColumns);
              PlainFetch(vex, QStringLiteral("select * from Z_GET_MENUS(null) "), kMenuColumns);
          }}},
        kRounds);
    std::printf("Loading %lld commands and 20000 menu rows over 500 window codes\n",
                static_cast<long long>(loaded));
    PrintFigures("  TVexAppMenus::Create", "  the two statements into strings", load);
    bench::Report("  ratio catalogue / plain", bench::RatioOf(load[0], load[1]),
                  bench::AtMost(1.5));

    TVexAppMenus cat;
    cat.UsarAtajos = true;
    AddBenchMenu(cat);
    int windowNumber = 0;
    const auto apply =
        bench::RunRounds({{"AplicarMenus",
                           [&] {
                               TVentanaBench window;
                               window.setObjectName(QStringLiteral("Bench%1").arg(++windowNumber));
                               AplicarMenus(&cat, &window);
                           }},
                          {"by hand",
                           [&] {
                               TForm window;
                               QMenuBar bar(&window);
                               CreateByHand(&bar);
                           }}},
                         kRounds * 20);
    std::printf("Applying a %d-item combined menu onto a new window\n",
                kTopItems * (kChildren + 1));
    PrintFigures("  AplicarMenus (combined anew each time)", "  the same actions by hand", apply);
    bench::Report("  ratio apply / by hand", bench::RatioOf(apply[0], apply[1]), bench::AtMost(2));
    return 0;
}

#include "main.moc"
