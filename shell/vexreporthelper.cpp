/*
 * Adds the functions CHR and ORD to report expressions and ties a TVexLRHelper to one report's
 * events. SetFRReport stores the report's handlers in saved_ and puts in lambdas that lead to the
 * Hook methods, which also run the stored handlers. The document, page and band hooks keep
 * pageCounter_, which HookGetValue hands out as PAGEDOC#. HookEnterRect passes picture views to
 * RunPictureCommand, where the text is parsed, a field argument is resolved and the bar code or
 * picture is set.
 */
#include "shell/vexreporthelper.h"

#include "base/exception.h"
#include "base/trace.h"
#include "base/vexutilsbase/texthelpers.h"
#include "platform/dataset/TField.h"
#include "platform/reports/barcodes.h"
#include "platform/reports/datalinks.h"
#include "platform/reports/design.h"

namespace {

// Evaluate compares its number with these, so they stand in the order in which the constructor
// adds the functions.
enum { kChr, kOrd };

const QString kCodigoBarra = QStringLiteral("CODIGOBARRA");
const QString kLoad = QStringLiteral("LOAD");
const TCharSet kArgumentDelims(QStringLiteral(";,"));

// A picture text read as a command: its word and its argument text.
struct PictureCommand {
    QString Word; // empty: not a command
    QString Arguments;
};

// The word is matched in any case, but the arguments are cut from the original text and keep
// theirs: "load:Logo.png" gives LOAD and "Logo.png". Text that starts with neither word comes back
// with an empty Word; text that does start with one must be a complete command, or it raises.
PictureCommand ReadPictureCommand(const QString& s) {
    const QString upper = s.toUpper();
    PictureCommand command;
    if (upper.startsWith(kCodigoBarra))
        command.Word = kCodigoBarra;
    else if (upper.startsWith(kLoad))
        command.Word = kLoad;
    else
        return command;
    const QString rest = s.mid(command.Word.size());
    const auto wrong = [&s] { return Exception(QStringLiteral("Comando erróneo: ") + s); };
    // Keeps front() and back() off an empty text and refuses a bare "LOAD:", whose rest is one
    // character.
    if (rest.size() < 2)
        throw wrong();
    if (rest.front() == QLatin1Char(':'))
        command.Arguments = rest.mid(1);
    else if (rest.front() == QLatin1Char('(') && rest.back() == QLatin1Char(')'))
        command.Arguments = rest.mid(1, rest.size() - 2);
    else
        throw wrong();
    const int expected = command.Word == kCodigoBarra ? 2 : 1;
    if (WordCount(command.Arguments, kArgumentDelims, false) != expected)
        throw Exception(QStringLiteral("Nro. de parámetros erróneo en el comando: ") + s);
    return command;
}

QString Argument(const PictureCommand& command, int n) {
    return ExtractWord(command.Arguments, n, kArgumentDelims, false).trimmed();
}

// "[link.FIELD]" is the field's current value; anything else is taken as written.
QString ArgumentValue(const QString& argument) {
    if (!argument.startsWith(QLatin1Char('[')))
        return argument;
    // "[link.FIELD]" has 12 characters; the 10 from position 1 are "link.FIELD".
    const QString name = argument.mid(1, argument.size() - 2);
    TfrDBDataSet* link = nullptr;
    TField* field = nullptr;
    if (!frGetDataSetAndField(name, link, field))
        throw Exception(QStringLiteral("No se puede encontrar el campo ") + name);
    return field->AsString().trimmed();
}

void SetBarCode(TfrPictureView& view, const QString& value, const QString& kind) {
    view.SetBarCode(value, kind);
    if (TraceEnabled(tlTrace)) {
        Trace(tlTrace, QStringLiteral("bc dims[w/h]: %1/%2")
                           .arg(view.Symbol->Columns())
                           .arg(view.Symbol->Rows()));
        Trace(tlTrace, QStringLiteral("bmp dims[w/h]: %1/%2").arg(view.Width).arg(view.Height));
    }
}

} // namespace

// ---- Functions ----

TfrVexFunctionLibrary::TfrVexFunctionLibrary() {
    AddFunction(QStringLiteral("CHR"));
    AddFunction(QStringLiteral("ORD"));
    Describe(QStringLiteral("CHR"), QStringLiteral("String"),
             QStringLiteral("CHR(<Number>)/Returns character for ascii number."));
    Describe(QStringLiteral("ORD"), QStringLiteral("String"),
             QStringLiteral("ORD(<String of length 1>)/Returns ascii number for character."));
}

// CHR keeps the low eight bits: 321 & 0xFF is 65, which gives "A". ORD wants exactly one UTF-8
// byte, so an empty text raises, and so does "ñ", which takes two; its results therefore stay
// within 0 to 127.
void TfrVexFunctionLibrary::Evaluate(int number, const QString& p1, const QString& /*p2*/,
                                     const QString& /*p3*/, QVariant& value) {
    value = QStringLiteral("0");
    const QString text = EvaluateArgument(p1).toString();
    if (number == kChr) {
        bool ok = false;
        const int code = text.trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("CHR: el argumento ") + p1 +
                            QStringLiteral(" no es numérico."));
        value = QString(QChar(code & 0xFF));
    } else if (number == kOrd) {
        const QByteArray utf8 = text.toUtf8();
        if (utf8.size() != 1)
            throw Exception(QStringLiteral("ORD espera un string de longitud 1 (") + text +
                            QStringLiteral(")."));
        value = int(uchar(utf8.front()));
    }
}

void RegisterReportHelper() {
    frRegisterFunctionLibrary<TfrVexFunctionLibrary>();
}

// ---- Attaching ----

TVexLRHelper::TVexLRHelper(QObject* owner) : QObject(owner) {}

TVexLRHelper::TVexLRHelper(QObject* owner, TfrReport* report) : TVexLRHelper(owner) {
    SetFRReport(report);
}

TVexLRHelper::~TVexLRHelper() {
    // The installed lambdas hold this, so they must leave the report before the helper is gone. If
    // the report was destroyed first, report_ is already null and the call returns at once.
    SetFRReport(nullptr);
}

TVexLRHelper::Handlers TVexLRHelper::HandlersOf(const TfrReport& report) {
    return {report.OnBeginDoc, report.OnBeginPage, report.OnEndBand, report.OnGetValue,
            report.OnEnterRect};
}

void TVexLRHelper::Install(TfrReport& report, Handlers handlers) {
    report.OnBeginDoc = std::move(handlers.BeginDoc);
    report.OnBeginPage = std::move(handlers.BeginPage);
    report.OnEndBand = std::move(handlers.EndBand);
    report.OnGetValue = std::move(handlers.GetValue);
    report.OnEnterRect = std::move(handlers.EnterRect);
}

// The old report gets its handlers back before saved_ is filled from the new one. Giving back
// overwrites whatever the report holds by then, so handlers assigned to it while attached are
// lost, and two helpers on one report must let go in the reverse order of attaching.
void TVexLRHelper::SetFRReport(TfrReport* report) {
    if (report == report_)
        return;
    if (report_)
        Install(*report_, saved_);
    saved_ = {};
    report_ = report;
    if (!report)
        return;
    saved_ = HandlersOf(*report);
    // The lambdas call virtual methods, so an override in a derived class takes effect without a
    // new installation.
    Install(*report,
            {[this] { HookBeginDoc(); }, [this](int page) { HookBeginPage(page); },
             [this](const TReportBand* band) { HookEndBand(band); },
             [this](const QString& name, QVariant& value) { HookGetValue(name, value); },
             [this](QStringList& lines, TReportObject* view) { HookEnterRect(lines, view); }});
}

// ---- Hooks ----

void TVexLRHelper::HookBeginDoc() {
    if (saved_.BeginDoc)
        saved_.BeginDoc();
    pageCounter_ = 0;
}

void TVexLRHelper::HookBeginPage(int pageNumber) {
    if (saved_.BeginPage)
        saved_.BeginPage(pageNumber);
    // Counts after the report's own handler has run, so that handler still sees the previous
    // page's number in PageCounter().
    ++pageCounter_;
}

void TVexLRHelper::HookEndBand(const TReportBand* band) {
    if (saved_.EndBand)
        saved_.EndBand(band);
    // Zero, not one, because the next HookBeginPage adds the first page: copies of two pages each
    // are numbered 1, 2, 1, 2.
    if (band->NewPageAfter() && band->GroupCondition().toUpper().contains(QLatin1String("COPIA")))
        pageCounter_ = 0;
}

void TVexLRHelper::HookGetValue(const QString& name, QVariant& value) {
    if (name == QLatin1String("PAGEDOC#"))
        value = pageCounter_;
    // Runs last, so the report's own handler can still replace the value given for PAGEDOC#.
    if (saved_.GetValue)
        saved_.GetValue(name, value);
}

void TVexLRHelper::HookEnterRect(QStringList& lines, TReportObject* view) {
    if (saved_.EnterRect)
        saved_.EnterRect(lines, view);
    // The command is read from the view's own text, not from lines, and only after the report's
    // handler has had its turn.
    if (auto* picture = dynamic_cast<TfrPictureView*>(view))
        RunPictureCommand(*picture);
}

// The view is the print-time copy: emptying its text and giving it a picture leaves the
// design's command in place for the next row and the next run.
void TVexLRHelper::RunPictureCommand(TfrPictureView& view) {
    const PictureCommand command = ReadPictureCommand(view.Lines().join(QLatin1Char('\n')));
    if (command.Word.isEmpty())
        return;
    const QString value = ArgumentValue(Argument(command, 1));
    // Cleared only once the value is known; a malformed command or an unknown field raises before
    // this and leaves the text as it was. An empty value ends here with neither text nor picture,
    // while a picture that does not load only leaves a warning in the trace.
    view.Lines().clear();
    if (value.isEmpty())
        return;
    if (command.Word == kCodigoBarra)
        SetBarCode(view, value, Argument(command, 2).toUpper());
    else if (!view.LoadPicture(value))
        Trace(tlWarning, value + QStringLiteral(" no existe"));
}
