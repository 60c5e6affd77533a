// The documents and results windows over the bare statements they run. 10 000 documents of 10
// lines: opening the documents window and moving through 200 documents, its lines and detail
// levels reopened at each move, against the same nine statements opened and reopened in a
// plain loop. 20 000 exchange rows of 8 KB: the results window opened on one document as the
// documents window opens it, shown on the page of the answer's text, moving through its rows
// (its error rows reopened, the text shown), against the same two statements in a plain loop
// that shows the text in a bare text view. Rounds interleaved after a warm-up (processor
// time); aim: within 3x for both.

#include "bench/common/headless.h"
#include "bench/common/rounds.h"
#include "data/vexdbutils/dsutils.h"
#include "data/vexibdataset.h"
#include "einvoice/unitdmkuz.h"
#include "einvoice/unitformkuz.h"
#include "einvoice/unitformresultado.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBSQLDA.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TPageControl.h"
#include "shell/unitformprincipal.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/testmodules.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int kRounds = bench::Rounds(5);
const int kDocuments = bench::Quick() ? 2000 : 10000;
const int kExchanges = bench::Quick() ? 4000 : 20000;
constexpr int kMoves = 200;
constexpr int kOwnExchanges = 200; // of the document the results window shows

// Documents 1..n of 10 lines each, every line with one tax row; exchanges of 8 KB spread over
// the documents, kOwnExchanges of them for document 7, each with one error row. Each exchange
// has texts of its own, in lines, as real ones do: texts that were all alike let the memos
// skip showing them at every move. Loaded in parts, each within the time a script may take.
// Documents %1..%2.
const char kDocumentsData[] = R"(
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE D INTEGER = %1;
DECLARE L INTEGER;
BEGIN
    WHILE (D <= %2) DO BEGIN
        INSERT INTO KUZ_FACTURA_CAB (NRO_DOC, ES_PRUEBA, SIMULACION, NRO_FACTURA_VEXOR,
            NRO_DOC_DIAN, FECHA, CL_RAZON_SOCIAL, IMPORTE_GENERAL)
            VALUES (:D, 'S', 1, 'FV' || :D, 'SETP' || :D, CURRENT_DATE, 'Cliente ' || :D, 100);
        L = 1;
        WHILE (L <= 10) DO BEGIN
            INSERT INTO KUZ_FACTURA_LIN (NRO_DOC, NRO_LINEA, COD_PRODUCTO, DESCRIPCION, CANTIDAD,
                PRECIO, SUBTOTAL) VALUES (:D, :L, 'P' || :L, 'Artículo ' || :L, 1, 10, 10);
            INSERT INTO KUZ_FACTURA_LIN_IMP_RE (NRO_DOC, NRO_LINEA_LIN, NRO_LINEA, ES_IMPUESTO,
                TIPO_IMPUESTO, BASE, PORC, IMPORTE) VALUES (:D, :L, 1, 'S', '01', 10, 19, 1.9);
            L = L + 1;
        END
        D = D + 1;
    END
END^
SET TERM ; ^
COMMIT;
)";

// Exchanges %2..%3.
const char kExchangesData[] = R"(
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = %2;
DECLARE B BLOB SUB_TYPE TEXT;
DECLARE T BLOB SUB_TYPE TEXT;
BEGIN
    B = RPAD('', 8150, 'Datos enviados al proveedor.' || ASCII_CHAR(13) || ASCII_CHAR(10));
    WHILE (I <= %3) DO BEGIN
        T = 'Envío ' || :I || ASCII_CHAR(13) || ASCII_CHAR(10) || B;
        INSERT INTO KUZ_RESULTADO_ENVIO (ID, NRO_DOC, DATOS_ENVIADOS, DATOS_RECIBIDOS, RES_HTTP,
            RES_OK) VALUES (:I, IIF(:I <= %4, '7', MOD(:I, %1) + 1), :T, :T, 200, 'N');
        INSERT INTO KUZ_RESULTADO_ERRORES (ID_RESULTADO, NRO_LINEA, NUMERO, DESCRIPCION)
            VALUES (:I, 1, 99, 'Error de prueba');
        I = I + 1;
    END
END^
SET TERM ; ^
COMMIT;
)";

struct World {
    TestDatabase database{{QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql")}};
    std::unique_ptr<TDMKuz> modulo;
    std::unique_ptr<ModuleVexDB> vexDB;
    TestApplicationModule principal{{}};

    World() {
        constexpr int kPart = 2000;
        for (int first = 1; first <= kDocuments; first += kPart)
            database.Isql(QString::fromUtf8(kDocumentsData)
                              .arg(first)
                              .arg(std::min(first + kPart - 1, kDocuments)));
        for (int first = 1; first <= kExchanges; first += kPart)
            database.Isql(QString::fromUtf8(kExchangesData)
                              .arg(kDocuments)
                              .arg(first)
                              .arg(std::min(first + kPart - 1, kExchanges))
                              .arg(kOwnExchanges));
        modulo = std::make_unique<TDMKuz>();
        modulo->IBDBProd->SetDatabaseName(database.Path());
        modulo->IBDBProd->Params()->AddStrings(TestDatabase::ConnectParams());
        modulo->IBDBProd->Open();
        modulo->EsPrueba = true;
        vexDB = std::make_unique<ModuleVexDB>(*modulo);
    }
    // The window as a menu opens it, its levels opened at once instead of after the timers.
    template <class T> T* Open() {
        auto* window = New<T>();
        Settle(window);
        return window;
    }
    template <class T> T* New() {
        auto* window = new T(nullptr);
        window->DataModule = modulo.get();
        window->DMPrincipal = &principal;
        window->ListaAlAbrir = false;
        FinishFormCreation(window);
        return window;
    }
    // The results window as the documents window opens it (its code known before it opens),
    // shown on the page of the answer's text.
    TFormResultado* OpenResults(const QString& code) {
        const TFormClass clase{QStringLiteral("TFormResultado"),
                               [this](QWidget*) -> TForm* { return New<TFormResultado>(); }};
        auto* window = static_cast<TFormResultado*>(AbrirFormulario(nullptr, clase, 0, code));
        Settle(window);
        window->PCCab->SetActivePage(window->TSCabDatosRecibidos);
        return window;
    }
    static void Settle(TFormCabLinDet* window) {
        window->TimSincTimer(0);
        window->TimSincTimer(1);
    }
};

TIBCustomDataSet* Plain(QObject* owner, TIBTransaction* tr, const QString& sql) {
    return CrearDatasetDeSQL(owner, tr, sql, 7, QString());
}

void Reopen(TIBCustomDataSet* dataSet,
            std::initializer_list<std::pair<const char*, QVariant>> params) {
    dataSet->Close();
    for (const auto& [name, value] : params)
        dataSet->Params()->ByName(QLatin1String(name))->SetAsVariant(value);
    dataSet->Open();
}

QString Select(const char* table, const char* where) {
    return QStringLiteral("Select * From %1 A Where %2 Order By A.NRO_LINEA")
        .arg(QLatin1String(table), QLatin1String(where));
}

// The documents window's nine statements, opened and reopened by hand.
struct PlainDocuments {
    QObject owner;
    TIBCustomDataSet* cab;
    std::vector<TIBCustomDataSet*> lines;
    std::vector<TIBCustomDataSet*> details;

    explicit PlainDocuments(TIBTransaction* tr) {
        cab = Plain(&owner, tr,
                    QStringLiteral("Select * From KUZ_FACTURA_CAB A Where A.ES_PRUEBA = 'S' And "
                                   "A.SIMULACION = 1 And (A.ESTADO is null or A.ESTADO = '') "
                                   "Order By LPAD(A.NRO_DOC,10,'0') Desc"));
        for (const char* table :
             {"KUZ_FACTURA_LIN", "KUZ_FACTURA_NOTIFICACION", "KUZ_FACTURA_IMP_RE",
              "KUZ_FACTURA_DTO_CARGO", "KUZ_FACTURA_ITEMS_ADIC"})
            lines.push_back(Plain(&owner, tr, Select(table, "A.NRO_DOC = :NRO_DOC")));
        for (const char* table :
             {"KUZ_FACTURA_LIN_ITEMS_ADIC", "KUZ_FACTURA_LIN_IMP_RE", "KUZ_FACTURA_LIN_DTO_CARGO"})
            details.push_back(Plain(
                &owner, tr, Select(table, "A.NRO_DOC = :NRO_DOC And A.NRO_LINEA_LIN = :LINEA")));
        cab->Open();
        Follow();
    }
    void Follow() {
        const QVariant doc = cab->FieldByName(QStringLiteral("NRO_DOC"))->Value();
        for (TIBCustomDataSet* line : lines)
            Reopen(line, {{"NRO_DOC", doc}});
        const QVariant linea = lines[0]->FieldByName(QStringLiteral("NRO_LINEA"))->Value();
        for (TIBCustomDataSet* detail : details)
            Reopen(detail, {{"NRO_DOC", doc}, {"LINEA", linea}});
    }
};

// The results window's two statements for one document, the answer's text shown in a bare
// text view as the window's page shows it.
struct PlainResults {
    QObject owner;
    TIBCustomDataSet* cab;
    TIBCustomDataSet* errors;
    QPlainTextEdit view;

    explicit PlainResults(TIBTransaction* tr) {
        view.setLineWrapMode(QPlainTextEdit::NoWrap);
        view.setReadOnly(true);
        view.resize(600, 300);
        view.show();
        cab = Plain(&owner, tr,
                    QStringLiteral("Select * From KUZ_RESULTADO_ENVIO A Where A.NRO_DOC = '7' "
                                   "Order By A.ID Desc"));
        errors = Plain(&owner, tr,
                       QStringLiteral("Select * From KUZ_RESULTADO_ERRORES A Where "
                                      "A.ID_RESULTADO = :ID Order By A.NRO_LINEA"));
        cab->Open();
        Follow();
    }
    void Follow() {
        Reopen(errors, {{"ID", cab->FieldByName(QStringLiteral("ID"))->Value()}});
        view.setPlainText(cab->FieldByName(QStringLiteral("DATOS_RECIBIDOS"))->AsString());
    }
};

// Moves through kMoves rows of the window's header, each move reopening the next levels.
void MoveWindow(TFormCabLinDet* window) {
    for (int i = 0; i < kMoves && !window->Cab->Eof(); ++i) {
        window->Cab->Next();
        World::Settle(window);
    }
}

template <class P> void MovePlain(P& plain) {
    for (int i = 0; i < kMoves && !plain.cab->Eof(); ++i) {
        plain.cab->Next();
        plain.Follow();
    }
}

} // namespace

int main(int argc, char** argv) {
    bench::HeadlessEmbedded();
    TVexApplication app(argc, argv);
    bench::KeepFreedMemory();
    EmbeddedFirebird::Instance();
    World world;
    TIBTransaction* tr = world.modulo->IBTrProdRW;

    QPointer<TFormKuz> documentos;
    std::unique_ptr<PlainDocuments> plainDocs;
    const auto docTimes = bench::RunRounds({{"documents window",
                                             [&] {
                                                 documentos = world.Open<TFormKuz>();
                                                 MoveWindow(documentos);
                                             },
                                             [&] { delete documentos.data(); }},
                                            {"plain statements",
                                             [&] {
                                                 plainDocs = std::make_unique<PlainDocuments>(tr);
                                                 MovePlain(*plainDocs);
                                             },
                                             [&] { plainDocs.reset(); }}},
                                           kRounds, 1, bench::CpuMs);

    QPointer<TFormResultado> resultados;
    std::unique_ptr<PlainResults> plainResults;
    const QString code = ParCodigo(QStringLiteral("NRO_DOC"), QStringLiteral("7"));
    const auto resultTimes = bench::RunRounds({{"results window",
                                                [&] {
                                                    resultados = world.OpenResults(code);
                                                    MoveWindow(resultados);
                                                },
                                                [&] { delete resultados.data(); }},
                                               {"plain statements",
                                                [&] {
                                                    plainResults =
                                                        std::make_unique<PlainResults>(tr);
                                                    MovePlain(*plainResults);
                                                },
                                                [&] { plainResults.reset(); }}},
                                              kRounds, 1, bench::CpuMs);

    std::printf("%d documents of 10 lines, %d moves: window %.1f ms, plain %.1f ms\n", kDocuments,
                kMoves, bench::SpreadOf(docTimes[0]).median, bench::SpreadOf(docTimes[1]).median);
    bench::Report("documents window / plain statements", bench::RatioOf(docTimes[0], docTimes[1]),
                  bench::AtMost(3));
    std::printf("%d exchanges of 8 KB, %d of one document: window %.1f ms, plain %.1f ms\n",
                kExchanges, kOwnExchanges, bench::SpreadOf(resultTimes[0]).median,
                bench::SpreadOf(resultTimes[1]).median);
    bench::Report("results window / plain statements",
                  bench::RatioOf(resultTimes[0], resultTimes[1]), bench::AtMost(3));
    return 0;
}
