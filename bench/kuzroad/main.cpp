// The road of a document through the documents window: 100 invoices of the ERP imported
// (Calcular), and each confirmed, sent to the provider's stand-in in this process and asked
// for its acceptance once, through the window's items with their message boxes answered and
// the results windows they open closed, against the same procedures, statements and HTTP calls
// made directly. The window reads its list again after every operation, as it is to do: the
// direct road runs the list's statement too, after the import and after each confirmation,
// send and ask, reading its rows up to the document, as the window puts its cursor back on it.
// What a user must see the direct road shows bare: the list in a plain table view, each
// question in a plain box answered at once, each exchange in a plain window of the results
// window's make, shown and closed.
// Rounds interleaved after a warm-up, each on a fresh batch of invoices, timed in
// processor time (the stand-in's threads included) on a database without forced writes, so the
// figure is the code's and not the disk's or the machine's load. Aim: within 2x.

#include "base/streams.h"
#include "base/variants.h"
#include "base/vexinet.h"
#include "bench/common/headless.h"
#include "bench/common/rounds.h"
#include "data/vexdb.h"
#include "data/vexdbutils/administration.h"
#include "data/vexdbutils/proccalls.h"
#include "data/vexibdataset.h"
#include "einvoice/kuzexchange/kuzexchange.h"
#include "einvoice/registereinvoiceforms.h"
#include "einvoice/unitdmkuz.h"
#include "einvoice/unitformkuz.h"
#include "einvoice/unitformresultado.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQL.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TMenus.h"
#include "shell/unitvexformbase.h"
#include "tests/einvoice/workstation/kuzstartup.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/widgets/widgettest.h"
#include "tools/fakeprovider/fakeprovider.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QFormLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <stdexcept>

namespace {

constexpr int kDocuments = 100;
const int kRounds = bench::Rounds(6);

// kDocuments copies of the demo's first invoice, with its lines, numbered PREFIX1, PREFIX2...
const char kBatch[] = R"(EXECUTE BLOCK (PREFIX VARCHAR(10) = :PREFIX, N INTEGER = :N) AS
DECLARE I INTEGER = 1;
DECLARE NRO VARCHAR(20);
BEGIN
    WHILE (I <= N) DO BEGIN
        NRO = PREFIX || I;
        INSERT INTO CAB_FACTURA_VENTA (NRO_FACTURA, TIPO_DOC, FECHA, VENCIMIENTO, HORA,
            COD_FORMA_PAGO, COD_DIVISA, CL_CODIGO, CL_TIPO_PERSONA, CL_TIPO_IDENT, CL_IDENT,
            CL_IDENT_DIG_VERIF, CL_RAZON_SOCIAL, CL_DIRECCION, CL_COD_POBLACION, CL_TELEFONO,
            CL_CORREO_E)
            SELECT :NRO, TIPO_DOC, FECHA, VENCIMIENTO, HORA, COD_FORMA_PAGO, COD_DIVISA,
                CL_CODIGO, CL_TIPO_PERSONA, CL_TIPO_IDENT, CL_IDENT, CL_IDENT_DIG_VERIF,
                CL_RAZON_SOCIAL, CL_DIRECCION, CL_COD_POBLACION, CL_TELEFONO, CL_CORREO_E
            FROM CAB_FACTURA_VENTA WHERE NRO_FACTURA = 'FV1001';
        INSERT INTO LIN_FACTURA_VENTA (NRO_FACTURA, NRO_LINEA, COD_PRODUCTO, DESCRIPCION,
            CANTIDAD, PRECIO, COD_TIPO_IVA)
            SELECT :NRO, NRO_LINEA, COD_PRODUCTO, DESCRIPCION, CANTIDAD, PRECIO, COD_TIPO_IVA
            FROM LIN_FACTURA_VENTA WHERE NRO_FACTURA = 'FV1001';
        I = I + 1;
    END
END)";

// The demo database without forced writes, the stand-in behind its access row, the start-up
// and the company module logged in.
struct World {
    TestDatabase database{{QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
                           QStringLiteral("demo.sql")}};
    FakeProvider provider;
    std::unique_ptr<KuzStartUp> startUp;
    TDMPrincipalKuz* principal = nullptr;
    TDMKuz* dm = nullptr;
    int batches = 0;

    World() {
        provider.Start();
        database.Isql(QStringLiteral("update KUZ_DATOS_ACCESO set URL_BASE = '%1/' where "
                                     "CODIGO = 'DEMO';\ncommit;")
                          .arg(provider.BaseUrl()));
        StartDatabase(database.Path(), QStringLiteral("SYSDBA"), QStringLiteral("masterkey"),
                      false);
        startUp = KuzStartUp::Crear();
        principal = startUp->CrearPrincipal(database.Path(), QStringLiteral("DEMO"));
        dm = qobject_cast<TDMKuz*>(principal->ListaDM->Objects(0));
        if (!dm)
            throw std::runtime_error("no company module");
        dm->LeerORefrescarToken(QString(), false);
        // The demo's own invoices go first, so that each import takes one batch.
        ExecuteProcedure(dm->IBTrProdRW, QStringLiteral("KUZ_ACT_DOCUMENTOS"),
                         QVariantList{Null(), Null(), QStringLiteral("S")}, true);
    }
    ~World() { Liberar(principal); }

    // The next batch of invoices in the ERP; its prefix.
    QString NewBatch() {
        const QString prefix = QStringLiteral("R%1-").arg(++batches);
        TVexQuery* query = dm->VexDB->DefaultRWQuery();
        query->SQL()->SetText(QString::fromLatin1(kBatch));
        query->ParamByName(QStringLiteral("PREFIX"))->SetAsString(prefix);
        query->ParamByName(QStringLiteral("N"))->SetAsInteger(kDocuments);
        query->ExecSQL();
        dm->VexDB->RWTransaction()->Commit();
        return prefix;
    }
    // The documents of the batch that did not reach the first acceptance stage.
    int Unfinished(const QString& prefix) {
        TVexQuery* query = dm->VexDB->DefaultROQuery();
        query->SQL()->SetText(
            QStringLiteral("select count(*) from CAB_FACTURA_VENTA V where V.NRO_FACTURA "
                           "starting with :PREFIX and not exists (select 1 from KUZ_FACTURA_CAB "
                           "C where C.NRO_FACTURA_VEXOR = V.NRO_FACTURA and C.ESTADO = "
                           "'RECONOCIDO' and C.ENVIADO = 'S')"));
        query->ParamByName(QStringLiteral("PREFIX"))->SetAsString(prefix);
        query->Open();
        const int count = query->Fields()[0]->AsInteger();
        query->Close();
        return count;
    }
    // The imported documents of the batch, in the ERP's order.
    QStringList Documents(const QString& prefix) {
        QStringList documents;
        TVexQuery* query = dm->VexDB->DefaultROQuery();
        query->SQL()->SetText(
            QStringLiteral("select NRO_DOC from KUZ_FACTURA_CAB where NRO_FACTURA_VEXOR "
                           "starting with :PREFIX order by NRO_DOC"));
        query->ParamByName(QStringLiteral("PREFIX"))->SetAsString(prefix);
        for (query->Open(); !query->Eof(); query->Next())
            documents << query->Fields()[0]->AsString();
        query->Close();
        return documents;
    }
};

// Clicks the item; each modal window it shows is accepted at once.
void Click(TMenuItem* item) {
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            if (auto* accept = modal->findChild<QAbstractButton*>(QStringLiteral("BtnAceptar")))
                accept->click();
    });
    answer.start(0);
    item->trigger();
}

// The results window the operation opened, closed.
void CloseResults() {
    delete ShownWindow<TFormResultado>();
}

// The road through the documents window, kept open as a user keeps it.
void ThroughTheWindow(World& world, TFormKuz* form, const QString& prefix) {
    Click(form->Calcular1);
    for (const QString& nroDoc : world.Documents(prefix)) {
        if (!form->Cab->Locate(QStringLiteral("NRO_DOC"), nroDoc, {}))
            throw std::runtime_error("a document is not in the list");
        Click(form->Confirmar1);
        Click(form->Enviar1);
        CloseResults();
        Click(form->Consultaraceptacion);
        CloseResults();
    }
}

// The call through the HTTP client, nothing traced, masked or recorded by us; the answer.
QString Call(const ProviderRequest& request) {
    TVexInetParams params;
    params.URL = request.Url;
    params.Method = request.Method;
    params.RequestHeaders().AddStrings(request.Headers);
    TMemoryStream body(request.Body.value_or(QByteArray()));
    TMemoryStream answer;
    if (request.Body)
        params.RequestBody = &body;
    params.ResponseBody = &answer;
    if (!GetInetResource(params))
        throw std::runtime_error("a call to the provider failed");
    return QString::fromUtf8(answer.Bytes());
}

// The documents list's statement as the window runs it: the documents not yet asked about.
const char kList[] = R"(select * from KUZ_FACTURA_CAB A where A.ES_PRUEBA = :ES_PRUEBA and
A.SIMULACION = :SIMULACION and A.ESTADO is null order by LPAD(A.NRO_DOC, 10, '0') desc)";

// Rows read from the list's statement, shown as they are; reset at each read, as the window's
// grid is at each reopen.
class ListRows : public QAbstractTableModel {
public:
    static constexpr int kColumnsInView = 12;

    void Reset(std::vector<QStringList> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : kColumnsInView;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(rows_[size_t(index.row())][index.column()])
                                       : QVariant();
    }

private:
    std::vector<QStringList> rows_;
};

// The question the user answers, in a bare box accepted at once.
void Ask(const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmar"), question,
                    QMessageBox::Ok | QMessageBox::Cancel);
    QTimer::singleShot(0, &box, [&box] { box.button(QMessageBox::Ok)->click(); });
    if (box.exec() != QMessageBox::Ok)
        throw std::runtime_error("a question was not answered");
}

// The statements and calls of the road written out, with a bare box for each question and a
// bare window for each exchange.
struct Direct {
    TDMKuz* dm;
    TIBTransaction* tr;
    std::unique_ptr<TIBTransaction> reading = nullptr;
    std::unique_ptr<TIBSQL> list = nullptr;
    Direct(TDMKuz* module, TIBTransaction* transaction, QSize windowSize)
        : dm(module), tr(transaction) {
        listView.resize(windowSize);
    }

    // The list as the user sees it behind the questions, bare: the rows read, in the columns
    // the window's first view shows.
    ListRows listRows;
    QTableView listView;

    // The list read again, as the window is to do after every operation: its statement,
    // prepared once in a transaction of the window's kind, and its rows up to the document
    // the window puts its cursor back on.
    void ReadList(const QString& nroDoc) {
        if (!list) {
            listView.setModel(&listRows);
            listView.show();
            reading = std::make_unique<TIBTransaction>();
            reading->SetDefaultDatabase(tr->DefaultDatabase());
            reading->Params()->AddStrings(
                QStringList{QStringLiteral("write"), QStringLiteral("read_committed"),
                            QStringLiteral("rec_version"), QStringLiteral("nowait")});
            list = std::make_unique<TIBSQL>();
            list->SetTransaction(reading.get());
            list->SQL()->SetText(QString::fromLatin1(kList));
        }
        if (!reading->InTransaction())
            reading->StartTransaction();
        list->ParamByName(QStringLiteral("ES_PRUEBA"))
            ->SetAsString(dm->EsPrueba ? QStringLiteral("S") : QStringLiteral("N"));
        list->ParamByName(QStringLiteral("SIMULACION"))->SetAsInt64(dm->Simulacion);
        list->ExecQuery();
        std::vector<QStringList> rows;
        while (!list->GetEOF()) {
            QStringList& row = rows.emplace_back();
            for (int i = 0; i < ListRows::kColumnsInView; ++i)
                row << list->Fields(i)->GetAsString();
            if (list->FieldByName(QStringLiteral("NRO_DOC"))->GetAsString() == nroDoc)
                break;
            list->Next();
        }
        list->Close();
        listRows.Reset(std::move(rows));
    }

    // The statement with its named parameters; a select's first value.
    QVariant Run(const QString& sql,
                 std::initializer_list<std::pair<const char*, QVariant>> values) {
        TVexQuery* query = dm->VexDB->DefaultRWQuery();
        query->SQL()->SetText(sql);
        for (const auto& [name, value] : values)
            query->ParamByName(QLatin1String(name))->SetValue(value);
        QVariant first;
        if (sql.startsWith(QLatin1String("select"))) {
            query->Open();
            first = query->Eof() ? QVariant() : query->Fields()[0]->AsVariant();
            query->Close();
        } else {
            query->ExecSQL();
        }
        return first;
    }
    // A row of the exchange as the results window shows it, in a bare window of the same
    // make: menu, tool bar and status line, the list of exchanges, the row's fields on two
    // pages and its three texts on three more, the error rows and the error's description;
    // shown and closed.
    void Show(const QVariant& id) {
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("Registro"))->addAction(QStringLiteral("Guardar"));
        QToolBar* tools = window.addToolBar(QStringLiteral("Herramientas"));
        for (int i = 0; i < 12; ++i)
            tools->addAction(QString::number(i));
        window.statusBar()->showMessage(QStringLiteral("Resultados"));
        auto* split = new QSplitter(Qt::Vertical);
        auto* pages = new QTabWidget;
        auto* general = new QFormLayout(new QWidget);
        auto* result = new QFormLayout(new QWidget);
        pages->addTab(general->parentWidget(), QStringLiteral("General"));
        pages->addTab(result->parentWidget(), QStringLiteral("Resultado"));
        QStandardItemModel list(0, 0);
        QStandardItemModel errors(0, 0);
        TVexQuery* query = dm->VexDB->DefaultRWQuery();
        query->SQL()->SetText(QStringLiteral("select * from KUZ_RESULTADO_ENVIO where ID = :ID"));
        query->ParamByName(QStringLiteral("ID"))->SetValue(id);
        query->Open();
        QList<QStandardItem*> row;
        for (int i = 0; i < query->FieldCount(); ++i) {
            TField* field = query->Fields()[i];
            row << new QStandardItem(field->DisplayText());
            if (field->DataType() == ftMemo || field->DataType() == ftWideMemo) {
                auto* text = new QPlainTextEdit(field->AsString());
                text->setReadOnly(true);
                pages->addTab(text, field->FieldName());
            } else {
                (i % 2 ? result : general)
                    ->addRow(field->FieldName(), new QLineEdit(field->DisplayText()));
            }
        }
        list.appendRow(row);
        query->Close();
        query->SQL()->SetText(
            QStringLiteral("select * from KUZ_RESULTADO_ERRORES where ID_RESULTADO = :ID"));
        query->ParamByName(QStringLiteral("ID"))->SetValue(id);
        for (query->Open(); !query->Eof(); query->Next()) {
            QList<QStandardItem*> error;
            for (int i = 0; i < query->FieldCount(); ++i)
                error << new QStandardItem(query->Fields()[i]->DisplayText());
            errors.appendRow(error);
        }
        query->Close();
        for (QStandardItemModel* model : {&list, &errors}) {
            auto* grid = new QTableView;
            grid->setModel(model);
            split->addWidget(grid);
        }
        split->insertWidget(1, pages);
        split->addWidget(new QPlainTextEdit);
        window.setCentralWidget(split);
        window.show();
    }
    QVariant Record(const QString& nroDoc, const ProviderRequest& request, const QString& answer,
                    const QString& ok, const QVariant& ldf) {
        const QVariant id =
            Run(QStringLiteral("select gen_id(GEN_KUZ_RESULTADO_ENVIO, 1) from RDB$DATABASE"), {});
        Run(QStringLiteral("insert into KUZ_RESULTADO_ENVIO (ID, NRO_DOC, DATOS_ENVIADOS, "
                           "DATOS_RECIBIDOS, RES_HTTP, RES_OK, LDF) values (:ID, :NRO_DOC, "
                           ":ENVIADOS, :RECIBIDOS, 200, :OK, :LDF)"),
            {{"ID", id},
             {"NRO_DOC", nroDoc},
             {"ENVIADOS", QString::fromUtf8(request.Body.value_or(QByteArray()))},
             {"RECIBIDOS", answer},
             {"OK", ok},
             {"LDF", ldf}});
        return id;
    }

    void Road(const QString& prefix, World& world) {
        ExecuteProcedure(tr, QStringLiteral("KUZ_ACT_DOCUMENTOS"),
                         QVariantList{Null(), Null(), QStringLiteral("S")}, true);
        const ProviderAccess access = dm->Acceso();
        const QStringList documents = world.Documents(prefix);
        ReadList(documents.value(0));
        for (const QString& nroDoc : documents) {
            Ask(QStringLiteral("¿Confirmar factura ") + nroDoc + u'?');
            ExecuteProcedure(tr, QStringLiteral("KUZ_FACTURA_CONF"), nroDoc, true);
            ReadList(nroDoc);
            const QVariant key =
                Run(QStringLiteral("select NUM_CLAVE_TECNICA from KUZ_FACTURA_CAB where "
                                   "NRO_DOC = :NRO_DOC"),
                    {{"NRO_DOC", nroDoc}});
            Ask(QStringLiteral("¿Enviar datos al servidor de pruebas?"));
            TMemoryStream xml;
            dm->GenerarXML(tr, nroDoc, &xml);
            const ProviderRequest issue =
                BuildIssueRequest(access, QStringLiteral("FA"), key.toString(), xml.Bytes());
            const QString issued = Call(issue);
            const QVariant ldf = ReadIssueAnswer(issued).Texts.value_or(IssueTexts()).Ldf;
            const QVariant sent = Record(nroDoc, issue, issued, QStringLiteral("S"), ldf);
            dm->VexDB->RWTransaction()->Commit();
            ReadList(nroDoc);
            Show(sent);

            const ProviderRequest status = BuildStatusRequest(access, ldf.toString());
            const QString stages = Call(status);
            const QVariant asked = Record(nroDoc, status, stages, QStringLiteral("N"), QVariant());
            for (const StageChange& change : ReadStatusAnswer(stages))
                Run(QStringLiteral("update KUZ_FACTURA_CAB set ESTADO = :ESTADO, ACEPTADO = "
                                   ":ACEPTADO where NRO_DOC = :NRO_DOC"),
                    {{"ESTADO", change.Estado},
                     {"ACEPTADO", change.Aceptado},
                     {"NRO_DOC", nroDoc}});
            dm->VexDB->RWTransaction()->Commit();
            ReadList(nroDoc);
            Show(asked);
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    bench::HeadlessEmbedded();
    TVexApplication app(argc, argv);
    bench::KeepFreedMemory();
    EmbeddedFirebird::Instance();
    RegisterShellForms();
    RegisterEinvoiceForms();
    World world;
    auto* form = new TFormKuz(nullptr);
    form->DataModule = world.dm;
    form->DMPrincipal = world.principal;
    form->ListaAlAbrir = false;
    FinishFormCreation(form);
    form->show();
    Direct direct(world.dm, world.dm->IBTrProdRW, form->size());

    int failed = 0;
    QString batch = world.NewBatch();
    const auto next = [&] {
        failed += world.Unfinished(batch);
        batch = world.NewBatch();
    };
    const auto times =
        bench::RunRounds({{"window", [&] { ThroughTheWindow(world, form, batch); }, next},
                          {"direct", [&] { direct.Road(batch, world); }, next}},
                         kRounds, 1, bench::CpuMs);
    delete form;

    std::printf("kuzroad: %d documents imported, confirmed, sent and asked for in each run "
                "(%d did not get there)\n",
                kDocuments, failed);
    std::printf("  window median %.0f ms, direct median %.0f ms\n",
                bench::SpreadOf(times[0]).median, bench::SpreadOf(times[1]).median);
    bench::Report("kuzroad window / direct", bench::RatioOf(times[0], times[1]), bench::AtMost(2));
    return failed == 0 ? 0 : 1;
}
