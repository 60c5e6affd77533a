/*
 * Drives the report helper through whole report runs and checks what reaches the prepared pages.
 * One group of tests puts a command in a picture's text, prepares the report, then reads the page
 * items back as decoded codes, colours or error texts. Another evaluates CHR and ORD inside a
 * printed text, and the last attaches a helper to reports that have handlers of their own and
 * follows the PAGEDOC# number. A helper has to be attached before the report is prepared, since
 * its work happens during that run.
 */
#include "shell/vexreporthelper.h"

#include "platform/reports/barcodes.h"
#include "tests/reports/reportfixture.h"
#include "tests/support/errors.h"
#include "tests/support/tracecapture.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Has to match the text ErrorOf returns when nothing is thrown, because Prepare compares against
// it to tell an exception from a plain refusal.
const QString kNoError = QStringLiteral("<no error>");

// Records the picture texts the helper leaves to the engine.
class WatchedHelper : public TVexLRHelper {
public:
    using TVexLRHelper::TVexLRHelper;
    // One entry per picture printed, in printing order. It is not cleared between runs, so a
    // second Prepare on the same report appends to it.
    QStringList LeftLines;

protected:
    // The base call comes first so that the lines are recorded after the helper has dealt with
    // them. Recording before it would capture the command itself, not what remains for the engine
    // to print.
    void HookEnterRect(QStringList& lines, TReportObject* view) override {
        TVexLRHelper::HookEnterRect(lines, view);
        if (dynamic_cast<TfrPictureView*>(view))
            LeftLines << lines.join('\n');
    }
};

// Rows of "frDSLinDatos" printed through one band, a picture (or a text) on each.
struct HelperReport : ReportFixture {
    // Without arguments the table has the single row "12345", so each object on the band is
    // printed once. The 3000 high band leaves room for the 2500 square pictures that AddPicture
    // puts on it.
    explicit HelperReport(const std::vector<QVariantList>& rows = {{"12345"}}) {
        RegisterReportHelper();
        AddTable("frDSLinDatos", {"CODIGO:s"}, rows);
        Band = Report().Page().AddBand(TBandKind::MasterData, "Filas", 3000);
        // Must be the name given to AddTable above, as it ties the band to those rows and gives
        // one print of the band per row.
        Band->DataSet = "frDSLinDatos";
        Helper = new WatchedHelper(&Owner(), &Report());
    }
    // Returns the design object so that a test can give it a stored picture or look at its text
    // after a run.
    TfrPictureView* AddPicture(const QString& text) {
        auto* picture = Band->Add<TfrPictureView>();
        picture->Width = picture->Height = 2500;
        picture->Lines() << text;
        return picture;
    }
    // Each code of every prepared page, cut from the page drawn at 150 dpi and decoded.
    QStringList Decoded() const {
        // Page measures are hundredths of a millimetre, 2540 to the inch, so multiplying by dpi /
        // 2540 gives pixels. A picture 2500 wide comes to about 147 pixels.
        constexpr int dpi = 150;
        QStringList out;
        for (const TPreparedPage& page : ReportPages()) {
            QImage image(page.Width * dpi / 2540, page.Height * dpi / 2540, QImage::Format_RGB32);
            // Qt wants dots per metre, and 150 / 0.0254 is cut to 5905. The image carries the same
            // resolution used for its size, for drawing code that asks the device.
            image.setDotsPerMeterX(int(dpi / 0.0254));
            image.setDotsPerMeterY(int(dpi / 0.0254));
            image.fill(Qt::white);
            QPainter painter(&image);
            DrawPage(page, painter);
            // Painting has to end before the image is cut up and read below.
            painter.end();
            // Each code is cut out with 10 extra pixels on every side, so its edges are not lost
            // to rounding. A code that cannot be decoded adds an empty string instead of being
            // skipped, so the list keeps one entry per symbol and a comparison shows which one
            // failed.
            for (const TPreparedItem& item : page.Items)
                if (item.Kind == TItemKind::BarCode)
                    out << DecodeAll(image.copy(QRectF(item.Rect.topLeft() * dpi / 2540.0,
                                                       item.Rect.size() * dpi / 2540.0)
                                                    .toAlignedRect()
                                                    .adjusted(-10, -10, 10, 10)))
                               .value(0);
        }
        return out;
    }
    // Adds the comparison result as 0 or 1 for each item, over all the prepared pages.
    int ItemsOf(TItemKind kind) const {
        int count = 0;
        for (const TPreparedPage& page : ReportPages())
            for (const TPreparedItem& item : page.Items)
                count += item.Kind == kind;
        return count;
    }
    // The corner pixel is enough to tell the pictures apart, because each test picture is a single
    // colour.
    QList<QColor> PictureColours() const {
        QList<QColor> out;
        for (const TPreparedPage& page : ReportPages())
            for (const TPreparedItem& item : page.Items)
                if (item.Kind == TItemKind::Picture)
                    out << item.Image.pixelColor(0, 0);
        return out;
    }
    // Lets the const readers above use the fixture's Report(), which cannot be called on a const
    // object. The pages are handed back as const, so nothing is changed through the cast.
    const std::vector<TPreparedPage>& ReportPages() const {
        return const_cast<HelperReport*>(this)->Report().PreparedPages();
    }
    // The error the preparation raised, or the engine's own reason.
    QString Prepare() {
        // Starts as false because an exception leaves the assignment undone. There are three
        // outcomes: success returns kNoError, an exception returns its message, and a false result
        // without an exception returns the engine's LastError.
        bool prepared = false;
        const QString error = ErrorOf([&] { prepared = Report().PrepareReport(); });
        return prepared || error != kNoError ? error : Report().LastError();
    }

    // Both pointers are set in the constructor and never deleted here; the helper is created with
    // Owner() as its owner.
    TReportBand* Band;
    WatchedHelper* Helper;
};

// The accepted forms show that the command name and the kind ignore case, that parameters follow a
// colon or sit in parentheses, that a comma works as well as a semicolon, and that blanks and line
// breaks around them are dropped. The refused ones separate a malformed command, a wrong number of
// parameters, an unknown kind, an unknown field and a value too long for its symbol.
TEST(ReportHelperCommands, PictureTextsGiveCodesOrMessages) {
    struct Case {
        QString Text;
        QStringList Decoded; // or
        QString Error;       // the whole message, or its start with Prefix
        bool Prefix = false;
    };
    const QString unknownKind =
        "Tipo de código de barra desconocido (EAN13). Valores permitidos: QR, MICROQR, AZTEC o "
        "DATAMATRIX.";
    const std::vector<Case> cases = {
        {"CODIGOBARRA:12345;qr", {"12345"}, kNoError},
        {"codigobarra:12345,DATAMATRIX", {"12345"}, kNoError},
        {"CODIGOBARRA(12345;AZTEC)", {"12345"}, kNoError},
        {"CODIGOBARRA(12345;MICROQR)", {"12345"}, kNoError},
        {"CODIGOBARRA:\n  12345 ;\tQR \n", {"12345"}, kNoError},
        {"CODIGOBARRA(12345;QR", {}, "Comando erróneo: CODIGOBARRA(12345;QR"},
        {"CODIGOBARRAX", {}, "Comando erróneo: CODIGOBARRAX"},
        {"CODIGOBARRA-12345;QR", {}, "Comando erróneo: CODIGOBARRA-12345;QR"},
        {"LOAD", {}, "Comando erróneo: LOAD"},
        {"CODIGOBARRA:12345", {}, "Nro. de parámetros erróneo en el comando: CODIGOBARRA:12345"},
        {"LOAD:a.png;b.png", {}, "Nro. de parámetros erróneo en el comando: LOAD:a.png;b.png"},
        {"CODIGOBARRA:12345;EAN13", {}, unknownKind},
        {"CODIGOBARRA:[frDSLinDatos.NADA];QR",
         {},
         "No se puede encontrar el campo frDSLinDatos.NADA"},
        {"CODIGOBARRA:" + QString(60, 'A') + ";MICROQR",
         {},
         "No se puede generar el código de barras MICROQR: ",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        // A new report for each case, so neither LeftLines nor an earlier error carries over into
        // the next one.
        HelperReport report;
        report.AddPicture(c.Text);
        const QString error = report.Prepare();
        if (c.Prefix) {
            EXPECT_TRUE(error.startsWith(c.Error)) << error.toStdString();
        } else {
            EXPECT_EQ(error, c.Error);
        }
        if (error == kNoError) {
            EXPECT_EQ(report.Decoded(), c.Decoded);
            // One row and one picture give exactly one entry, and it is empty because a command
            // that was carried out leaves no text to print.
            EXPECT_EQ(report.Helper->LeftLines, QStringList({""}));
        }
    }
}

// Each row gets its own symbol from the print-time copy, so the design keeps its command
// and a second run finds it again.
TEST(ReportHelperCommands, FieldValuesGiveOneCodePerRow) {
    // Four rows but three codes: the null value gives no symbol, and the blanks around "  B-002 "
    // are trimmed before encoding.
    HelperReport report({{"A-001"}, {"  B-002 "}, {QVariant()}, {"C-003"}});
    TfrPictureView* picture = report.AddPicture("CODIGOBARRA:[frDSLinDatos.CODIGO];QR");
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(report.Prepare(), kNoError);
        EXPECT_EQ(report.Decoded(), QStringList({"A-001", "B-002", "C-003"}));
        EXPECT_EQ(report.ItemsOf(TItemKind::BarCode), 3);
        // The empty value's command is gone all the same: nothing of it is printed.
        EXPECT_EQ(report.ItemsOf(TItemKind::Text), 0);
    }
    EXPECT_EQ(picture->Lines(), QStringList({"CODIGOBARRA:[frDSLinDatos.CODIGO];QR"}));
}

// Five digits fit the smallest QR symbol, which has 21 modules a side, while 2500 is the picture's
// own size set by AddPicture. The capture has to exist before the report is prepared, or the lines
// would be missed.
TEST(ReportHelperCommands, SymbolAndViewSizesAreTraced) {
    HelperReport report;
    report.AddPicture("CODIGOBARRA:12345;QR");
    TraceCapture trace(tlTrace);
    ASSERT_EQ(report.Prepare(), kNoError);
    EXPECT_TRUE(trace.Text().contains("bc dims[w/h]: 21/21"));
    EXPECT_TRUE(trace.Text().contains("bmp dims[w/h]: 2500/2500"));
}

// Covers three pictures and one text. LOAD replaces the picture from a file, a LOAD of a missing
// path keeps the stored picture, and a text that is no command is left alone. The text object
// shows that a barcode command works in pictures only.
TEST(ReportHelperCommands, PicturesFromFilesAndStoredPictures) {
    QTemporaryDir dir;
    const QString png = dir.filePath("rojo.png");
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Png(Qt::red));
    // Closing writes out the buffered bytes, so the helper finds the whole image when it opens the
    // path.
    file.close();
    const QString missing = dir.filePath("falta.png");

    HelperReport report;
    report.AddPicture("LOAD:" + png);
    report.AddPicture("load(" + missing + ")")->Picture = QImage::fromData(Png(Qt::blue));
    report.AddPicture("LOGOTIPO")->Picture = QImage::fromData(Png(Qt::green));
    auto* text = report.Band->Add<TReportText>();
    text->Width = 8000;
    text->Height = 600;
    text->Lines() << "CODIGOBARRA:1;QR";

    TraceCapture trace(tlTrace);
    ASSERT_EQ(report.Prepare(), kNoError);
    // A missing file leaves the picture as it was and prints nothing in its place.
    EXPECT_EQ(report.PictureColours(), QList<QColor>({Qt::red, Qt::blue, Qt::green}));
    EXPECT_TRUE(trace.Text().contains(missing + " no existe"));
    // Both LOAD commands are consumed, even the one whose file is missing, while "LOGOTIPO" stays
    // for the engine. The entries follow the order in which the pictures were added.
    EXPECT_EQ(report.Helper->LeftLines, QStringList({"", "", "LOGOTIPO"}));
    EXPECT_EQ(report.ItemsOf(TItemKind::BarCode), 0);
    // The text object prints its command literally, and it is the page's only text, so "LOGOTIPO"
    // is not printed beside its picture.
    EXPECT_EQ(PageTexts(report.Report(), 0), QStringList({"CODIGOBARRA:1;QR"}));
}

// ---- Functions ----

TEST(ReportHelperFunctions, ChrAndOrd) {
    struct Case {
        QString Expression;
        QString Printed; // or
        QString Error;
    };
    const std::vector<Case> cases = {
        {"CHR(65)", "A", kNoError},
        {"CHR(321)", "A", kNoError},
        {"CHR(64 + 2)", "B", kNoError},
        {"CHR(233)", "é", kNoError},
        {"CHR('x')", "", "CHR: el argumento 'x' no es numérico."},
        {"CHR(1.5)", "", "CHR: el argumento 1.5 no es numérico."},
        {"ORD('A')", "65", kNoError},
        {"ORD(CHR(90))", "90", kNoError},
        {"ORD('')", "", "ORD espera un string de longitud 1 ()."},
        {"ORD('AB')", "", "ORD espera un string de longitud 1 (AB)."},
        {"ORD('é')", "", "ORD espera un string de longitud 1 (é)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expression.toStdString());
        HelperReport report;
        // With no data set and a record count of 1 the band prints once, so the page holds a
        // single text to compare.
        report.Band->RecordCount = 1;
        report.Band->DataSet.clear();
        AddText(report.Band, "[" + c.Expression + "]");
        EXPECT_EQ(report.Prepare(), c.Error);
        if (c.Error == kNoError) {
            EXPECT_EQ(PageTexts(report.Report(), 0), QStringList({c.Printed}));
        }
    }
}

// Registering twice must not list the functions twice. If the second call added them again, the
// list would hold four descriptions instead of two. The comparison also fixes their order, CHR
// before ORD.
TEST(ReportHelperFunctions, ListedUnderStringOnce) {
    RegisterReportHelper();
    RegisterReportHelper();
    QStringList listed;
    for (const TFunctionDescription& f : ReportFunctionsByCategory().value("String"))
        if (f.Name == "CHR" || f.Name == "ORD")
            listed << f.Description;
    EXPECT_EQ(listed,
              QStringList({"CHR(<Number>)/Returns character for ascii number.",
                           "ORD(<String of length 1>)/Returns ascii number for character."}));
}

// ---- Attaching and PAGEDOC# ----

// A report that prints "[PAGEDOC#]" on one page and counts its own handlers' calls.
struct CountingReport : ReportFixture {
    // The handlers only count and leave the value they are asked for unset, so a printed number
    // can come from the helper alone. They capture this, so the object must stay at the address
    // where it was built.
    CountingReport() {
        AddText(Report().Page().AddBand(TBandKind::ReportTitle, "Titulo", 600), "[PAGEDOC#]");
        Report().OnBeginDoc = [this] { ++Calls; };
        Report().OnBeginPage = [this](int) { ++Calls; };
        Report().OnEndBand = [this](const TReportBand*) { ++Calls; };
        Report().OnGetValue = [this](const QString&, QVariant&) { ++Calls; };
        Report().OnEnterRect = [this](QStringList&, TReportObject*) { ++Calls; };
    }
    // The printed text, or the engine's reason.
    QString Printed() {
        // Reset here so that Calls covers just the latest run.
        Calls = 0;
        return Report().PrepareReport() ? PageTexts(Report(), 0).join('|') : Report().LastError();
    }
    int Calls = 0;
};

// What a run ends with when no helper is attached to supply the name.
const QString kUnknownPageDoc = QStringLiteral("Nombre desconocido en el informe: «PAGEDOC#».");

// Follows one helper from the first report to the second and then to its deletion. A report that
// loses its helper no longer knows PAGEDOC#, but its own handlers must still be called.
TEST(ReportHelperAttaching, HandlersKeepRunningAndComeBack) {
    CountingReport first;
    CountingReport second;
    // Created without an owner, so the test has to delete it, which it does below to check
    // detaching.
    auto* helper = new TVexLRHelper(nullptr, &first.Report());
    // Begin doc, begin page, enter rect, get value, end band: each handler once.
    EXPECT_EQ(first.Printed(), "1");
    EXPECT_EQ(first.Calls, 5);

    helper->SetFRReport(&first.Report()); // the same report: nothing changes
    EXPECT_EQ(first.Printed(), "1");

    helper->SetFRReport(&second.Report());
    EXPECT_EQ(first.Printed(), kUnknownPageDoc);
    // Not compared with 5, because this run stops at the unknown name; it is enough that the
    // report's own handlers are back.
    EXPECT_GT(first.Calls, 0);
    EXPECT_EQ(second.Printed(), "1");
    EXPECT_EQ(second.Calls, 5);

    delete helper;
    EXPECT_EQ(second.Printed(), kUnknownPageDoc);
    EXPECT_GT(second.Calls, 0);
}

// The helper must drop its pointer when the report goes, or the next SetFRReport would try to
// detach from a destroyed object. It is declared after the second report and so is destroyed
// before it, while that report still exists.
TEST(ReportHelperAttaching, AReportDestroyedFirstIsForgotten) {
    auto first = std::make_unique<CountingReport>();
    CountingReport second;
    TVexLRHelper helper(nullptr, &first->Report());
    first.reset();
    EXPECT_EQ(helper.FRReport(), nullptr);
    helper.SetFRReport(&second.Report());
    EXPECT_EQ(second.Printed(), "1");
}

// Rows in two copies; the group header on the copy number may start a new page after it.
TEST(ReportHelperAttaching, PageDocRestartsAfterACopyWithNewPage) {
    struct Case {
        bool NewPageAfter;
        QString Condition;
        std::vector<int> Numbers; // "PAGEDOC#" in each page's header
    };
    // COPIA and OTRA hold the same values, so the groups and page breaks fall in the same places:
    // two headers, each followed by a break, give three pages. Only the condition on COPIA
    // restarts the number, with or without brackets and in either case. Without the break
    // everything fits on one page.
    const std::vector<Case> cases = {
        {true, "frDSLinDatos.COPIA", {1, 1, 1}},
        {true, "[frDSLinDatos.Copia]", {1, 1, 1}},
        {true, "frDSLinDatos.OTRA", {1, 2, 3}},
        {false, "frDSLinDatos.COPIA", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Condition.toStdString());
        ReportFixture fixture;
        fixture.AddTable("frDSLinDatos", {"COPIA:i", "OTRA:i", "CODIGO:s"},
                         {{1, 1, "A"}, {1, 1, "B"}, {2, 2, "A"}, {2, 2, "B"}});
        TReportPage& page = fixture.Report().Page();
        AddText(page.AddBand(TBandKind::PageHeader, "Cabecera", 600), "Página [PAGEDOC#]");
        TReportBand* group = page.AddBand(TBandKind::GroupHeader, "Copia", 600);
        group->SetGroupCondition(c.Condition);
        group->SetNewPageAfter(c.NewPageAfter);
        TReportBand* rows = page.AddBand(TBandKind::MasterData, "Filas", 600);
        rows->DataSet = "frDSLinDatos";
        AddText(rows, "[frDSLinDatos.CODIGO]");
        // Declared after the fixture, so it is destroyed while the report it is attached to still
        // exists.
        TVexLRHelper helper(&fixture.Owner(), &fixture.Report());
        ASSERT_TRUE(fixture.Report().PrepareReport()) << fixture.Report().LastError().toStdString();
        std::vector<int> numbers;
        // The page header is the first text on each page, and "Página " is 7 characters long, so
        // mid(7) of "Página 2" leaves "2". A missing or unreadable number would become 0, which no
        // case expects.
        for (size_t i = 0; i < fixture.Report().PreparedPages().size(); ++i)
            numbers.push_back(PageTexts(fixture.Report(), int(i)).value(0).mid(7).toInt());
        EXPECT_EQ(numbers, c.Numbers);
    }
}

} // namespace
