// The catalogue registration of a window with 300 menu items on three levels and 50
// buttons. The first registration (a window code not registered yet in every round) runs
// against the same statements run bare: the selects and update-or-inserts through two
// statements prepared once, in a loop, then the removals of stale rows (one delete per parent,
// each prepared anew as its list of codes differs), the catalogue's own procedure and the
// registry entry, in one transaction. The removals are part of every registration (a renamed
// component leaves a stale row behind), so the aim is held against that whole path; the loop
// without them is printed beside it, to show what they cost. The second registration
// (version held) runs against a bare read of the registry entry. Rounds are interleaved after
// a warm-up and timed in processor time; the medians and the median of the per-round ratios
// are printed with their spread.

#include "bench/common/headless.h"
#include "bench/common/rounds.h"
#include "data/vexdb.h"
#include "data/vexdbutils/proccalls.h"
#include "data/vexdbutils/registry.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TParams.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TMenus.h"
#include "shell/unitdm.h"
#include "shell/unitprotocolizar.h"
#include "tests/support/firebird_fixture.h"

#include <QMap>
#include <QPushButton>

#include <cstdio>

namespace {

const int kRounds = bench::Rounds(15);
constexpr int kTop = 12;
constexpr int kMiddle = 4;
constexpr int kLeaves = 5;
constexpr int kButtons = 50;

class TVentanaBench : public TForm {
    Q_OBJECT

public:
    TVentanaBench() {
        auto* bar = new TMainMenu(this);
        bar->setObjectName(QStringLiteral("MainMenu"));
        for (int t = 0; t < kTop; ++t) {
            TMenuItem* top = AddItem(bar, QStringLiteral("Mnu%1").arg(t));
            for (int m = 0; m < kMiddle; ++m) {
                TMenuItem* middle = AddItem(top, QStringLiteral("Mnu%1_%2").arg(t).arg(m));
                for (int l = 0; l < kLeaves; ++l)
                    AddItem(middle, QStringLiteral("Mnu%1_%2_%3").arg(t).arg(m).arg(l));
            }
        }
        for (int b = 0; b < kButtons; ++b) {
            auto* button = new QPushButton(QStringLiteral("Botón %1").arg(b), this);
            button->setObjectName(QStringLiteral("Btn%1").arg(b));
        }
    }

private:
    TMenuItem* AddItem(TMenuItemList* parent, const QString& name) {
        auto* item = new TMenuItem(this);
        item->setObjectName(name);
        item->SetCaption(QStringLiteral("&") + name);
        parent->Add(item);
        return item;
    }
};

// One catalogue row the bare path writes: code, parent, type, label.
struct Row {
    QString code;
    QString parent;
    QString type;
    QString label;
};

QList<Row> RowsOf(const QString& parent, TMenuItemList* list) {
    QList<Row> rows;
    for (TMenuItem* item : list->ItemList()) {
        const QString code = item->objectName().toUpper();
        rows << Row{code, parent, QStringLiteral("MENU_ITEM"), item->Caption()};
        rows << RowsOf(code, item);
    }
    return rows;
}

QList<Row> RowsOf(TVentanaBench& window) {
    QList<Row> rows{{QStringLiteral("SYS_FORMABRIR"), {}, {}, {}}};
    auto* bar = window.findChild<TMainMenu*>();
    rows << Row{QStringLiteral("MAINMENU"), {}, QStringLiteral("MAIN_MENU"), {}};
    rows << RowsOf(QStringLiteral("MAINMENU"), bar);
    for (QPushButton* button : window.findChildren<QPushButton*>())
        rows << Row{button->objectName().toUpper(), {}, QStringLiteral("BOTON"), button->text()};
    return rows;
}

void SetText(TIBQuery* query, const char* name, const QString& value) {
    TParam* param = query->ParamByName(QLatin1String(name));
    if (value.isEmpty())
        param->Clear();
    else
        param->SetAsString(value);
}

// The bare path of a first registration: the window row, then per component a select by
// code and an update-or-insert, on two statements prepared once; one commit.
class BarePath {
public:
    explicit BarePath(TVexDB& vex) : vex_(vex) {
        select_ = vex.GetROQuery(1);
        select_->SQL()->SetText(
            QStringLiteral("select * from Z_FORM_COMPONENT where COD_APLICACION = "
                           ":COD_APLICACION and COD_FORM = :COD_FORM and CODIGO = :CODIGO "));
        write_ = vex.GetRWQuery(1);
        write_->SQL()->SetText(QStringLiteral(
            "update or insert into Z_FORM_COMPONENT (COD_APLICACION, COD_FORM, CODIGO, NOMBRE, "
            "PERTENECE_A, COD_FORM_COMP_TIPO, ES_FIJO, ETIQUETA ) values ( :COD_APLICACION, "
            ":COD_FORM, :CODIGO, :NOMBRE, :PERTENECE_A, :COD_FORM_COD_TIPO, 'S', :ETIQUETA) "));
        select_->Prepare();
        write_->Prepare();
    }

    // Whole: also what a registration runs after the rows (the deletes of stale rows, one
    // per parent; the catalogue's procedure; the registry entry).
    void Register(const QString& form, const QList<Row>& rows, bool whole) {
        TVexQuery* header = vex_.GetRWQuery(2);
        header->SQL()->SetText(QStringLiteral(
            "update or insert into Z_FORM (COD_APLICACION, CODIGO, NOMBRE, COD_FORM_TIPO, "
            "ES_FIJO, NOMBRE_CLASE ) values ( 'KUZ', :CODIGO, :CODIGO, 'FORMULARIO', 'S', "
            "'TVentanaBench') "));
        SetText(header, "CODIGO", form);
        header->ExecSQL();
        for (const Row& row : rows) {
            SetText(select_, "COD_APLICACION", QStringLiteral("KUZ"));
            SetText(select_, "COD_FORM", form);
            SetText(select_, "CODIGO", row.code);
            select_->Open();
            const QString name = select_->Eof()
                                     ? QString()
                                     : select_->FieldByName(QStringLiteral("NOMBRE"))->AsString();
            select_->Close();
            if (!name.isEmpty())
                continue;
            SetText(write_, "COD_APLICACION", QStringLiteral("KUZ"));
            SetText(write_, "COD_FORM", form);
            SetText(write_, "CODIGO", row.code);
            SetText(write_, "NOMBRE", row.code);
            SetText(write_, "PERTENECE_A", row.parent);
            SetText(write_, "COD_FORM_COD_TIPO", row.type);
            SetText(write_, "ETIQUETA", row.label);
            write_->ExecSQL();
        }
        if (whole) {
            Remove(form, rows);
            ExecuteProcedure(vex_.RWTransaction(), QStringLiteral("Z_FORM_COMP_ARREGLAR"),
                             QVariantList{QStringLiteral("KUZ"), form}, false);
            SetDBRegistryValue(0, QStringLiteral("KUZ\\Formularios\\") + form,
                               QStringLiteral("VersionComponentes"), QString(),
                               vex_.RWTransaction());
        }
        vex_.RWTransaction()->Commit();
    }

private:
    void Remove(const QString& form, const QList<Row>& rows) {
        QMap<QString, QStringList> groups;
        for (const Row& row : rows)
            groups[row.parent] << row.code;
        TIBSQL remove;
        remove.SetDatabase(vex_.Connection());
        remove.SetTransaction(vex_.RWTransaction());
        for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
            const bool root = group.key().isEmpty();
            remove.SQL()->SetText(
                QStringLiteral("delete from Z_FORM_COMPONENT where COD_APLICACION = 'KUZ' and "
                               "COD_FORM = :COD_FORM and ") +
                (root ? QStringLiteral("PERTENECE_A is null")
                      : QStringLiteral("PERTENECE_A = :P")) +
                QStringLiteral(" and ES_FIJO = 'S' and ") + CondicionCodigosFuera(group.value()) +
                QLatin1Char(' '));
            remove.ParamByName(QStringLiteral("COD_FORM"))->SetAsString(form);
            if (!root)
                remove.ParamByName(QStringLiteral("P"))->SetAsString(group.key());
            remove.ExecQuery();
        }
    }

    TVexDB& vex_;
    TVexQuery* select_;
    TVexQuery* write_;
};

void PrintMedian(const char* what, const std::vector<double>& times) {
    std::printf("%-44s %9.2f ms\n", what, bench::SpreadOf(times).median);
}

} // namespace

int main(int argc, char** argv) {
    bench::HeadlessEmbedded();
    bench::KeepFreedMemory();
    GuardedApplication app(argc, argv);
    EmbeddedFirebird::Instance();
    TestDatabase testDb({QStringLiteral("framework.sql")});
    TDM module;
    module.CodAplicacion = QStringLiteral("KUZ");
    module.IBDBProd->SetDatabaseName(testDb.Path());
    module.IBDBProd->Params()->AddStrings(TestDatabase::ConnectParams());
    module.IBDBProd->Open();
    module.VexDB = new TVexDB(module.IBDBProd, module.IBTrProdRO, module.IBTrProdRW, QString());
    TVexDB& vex = *module.VexDB;

    TVentanaBench window;
    const QList<Row> rows = RowsOf(window);
    BarePath bare(vex);
    int number = 0;
    const auto first = bench::RunRounds(
        {{"ProtocolizarFormulario",
          [&] {
              window.setObjectName(QStringLiteral("Primera%1").arg(++number));
              ProtocolizarFormulario(&module, &window);
          }},
         {"bare", [&] { bare.Register(QStringLiteral("BARE%1").arg(++number), rows, true); }},
         {"bare rows only",
          [&] { bare.Register(QStringLiteral("BARE%1").arg(++number), rows, false); }}},
        kRounds, 1, bench::CpuMs);
    std::printf("First registration of a window of %lld components (%s rows stored)\n",
                static_cast<long long>(rows.size()),
                qPrintable(testDb.Scalar(QStringLiteral(
                    "select count(*) from Z_FORM_COMPONENT where COD_FORM = 'PRIMERA1'"))));
    PrintMedian("  ProtocolizarFormulario", first[0]);
    PrintMedian("  the same statements bare", first[1]);
    PrintMedian("  of those, the rows' selects and writes", first[2]);
    bench::Report("  ratio registration / bare", bench::RatioOf(first[0], first[1]),
                  bench::AtMost(1.5));
    bench::Report("  ratio registration / the rows alone", bench::RatioOf(first[0], first[2]));

    window.setObjectName(QStringLiteral("Primera1"));
    const QString key = QStringLiteral("KUZ\\Formularios\\Primera1");
    const auto second = bench::RunRounds(
        {{"ProtocolizarFormulario", [&] { ProtocolizarFormulario(&module, &window); }},
         {"registry read",
          [&] {
              QVariant value;
              GetDBRegistryValue(0, key, QStringLiteral("VersionComponentes"), value,
                                 vex.ROTransaction());
          }}},
        kRounds * 50, 5, bench::CpuMs);
    std::printf("Second registration (version held)\n");
    PrintMedian("  ProtocolizarFormulario", second[0]);
    PrintMedian("  the registry read", second[1]);
    bench::Report("  ratio registration / read", bench::RatioOf(second[0], second[1]),
                  bench::AtMost(1.2));
    return 0;
}

#include "main.moc"
