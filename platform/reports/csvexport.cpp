#include "platform/reports/exportfilters.h"
#include "platform/reports/report.h"
#include "platform/xml/savefile.h"

#include <algorithm>
#include <map>

namespace {

// The texts of one printing of a band, gathered over the pages it spans.
struct Printed {
    TBandKind Kind;
    struct Text {
        size_t Page;
        const TPreparedItem* Item;
    };
    std::vector<Text> Texts;
};

bool IsExported(TBandKind kind) {
    return kind == TBandKind::MasterData || kind == TBandKind::DetailData ||
           kind == TBandKind::MasterHeader;
}

// Printings in the order they first appear.
std::vector<Printed> PrintedBands(const TfrReport& report) {
    std::vector<Printed> printed;
    std::map<std::pair<int, int>, size_t> found;
    const auto& pages = report.PreparedPages();
    for (size_t page = 0; page < pages.size(); ++page) {
        for (const TPreparedItem& item : pages[page].Items) {
            if (item.Kind != TItemKind::Text || item.Band < 0)
                continue;
            const TBandKind kind = item.BandKind;
            if (!IsExported(kind))
                continue;
            const auto [at, added] = found.try_emplace({item.Band, item.Printing}, printed.size());
            if (added)
                printed.push_back({kind, {}});
            printed[at->second].Texts.push_back({page, &item});
        }
    }
    return printed;
}

QString Quoted(const QString& value) {
    if (!value.contains(u';') && !value.contains(u'"') && !value.contains(u'\r') &&
        !value.contains(u'\n'))
        return value;
    return u'"' + QString(value).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// One value per text object: its text before lay-out where the first line keeps it, else
// its lines joined by line feeds (they are the whole text then).
QStringList Values(const std::vector<Printed::Text>& texts) {
    QStringList values;
    int object = -1;
    bool whole = false;
    for (const auto& text : texts) {
        const TPreparedItem& item = *text.Item;
        if (item.Object != object) {
            whole = item.Value.has_value();
            values << (whole ? *item.Value : item.Text);
        } else if (!whole) {
            values.last() += u'\n' + item.Text;
        }
        object = item.Object;
    }
    return values;
}

// Objects left to right, then top to bottom; an object's lines in the order they print.
QString Line(std::vector<Printed::Text> texts) {
    std::map<int, std::tuple<int, size_t, int>> origin;
    for (const auto& text : texts)
        origin.try_emplace(text.Item->Object, text.Item->Rect.left(), text.Page,
                           text.Item->Rect.top());
    std::stable_sort(texts.begin(), texts.end(), [&](const auto& a, const auto& b) {
        return std::pair(origin[a.Item->Object], a.Item->Object) <
               std::pair(origin[b.Item->Object], b.Item->Object);
    });
    QStringList values;
    for (const QString& value : Values(texts))
        values << Quoted(value);
    return values.join(u';') + QStringLiteral("\r\n");
}

QString CsvText(const TfrReport& report) {
    QString title;
    QString lines;
    for (const Printed& printed : PrintedBands(report)) {
        if (printed.Kind != TBandKind::MasterHeader)
            lines += Line(printed.Texts);
        else if (title.isEmpty())
            title = Line(printed.Texts);
    }
    return title + lines;
}

} // namespace

void TReportCSVExport::Export(const TfrReport& report, const QString& fileName) {
    // The byte-order mark makes spreadsheet programs read the file as UTF-8.
    const QByteArray bytes = "\xEF\xBB\xBF" + CsvText(report).toUtf8();
    SaveFileWhole(fileName, [&](QIODevice& device) { device.write(bytes); });
}
