/*
 * Exports the prepared pages as plain UTF-8 text on a character grid. GridTexts turns each text
 * item's position into a line and column, PageRows lays the texts out in that order, and Export
 * joins the pages with form feeds. Items of other kinds are left out.
 */
#include "platform/reports/exportfilters.h"
#include "platform/reports/report.h"
#include "platform/xml/savefile.h"

#include <algorithm>

namespace {

// The grid in hundredths of a millimetre: 10 characters and 6 lines per inch.
constexpr int kColumnWidth = 254;
constexpr int kLineHeight = 423;

// Text points into the page's items, so the page must outlive these entries.
struct GridText {
    int Line;
    int Column;
    const QString* Text;
};

std::vector<GridText> GridTexts(const TPreparedPage& page) {
    std::vector<GridText> texts;
    for (const TPreparedItem& item : page.Items)
        if (item.Kind == TItemKind::Text)
            texts.push_back(
                {item.Rect.top() / kLineHeight, item.Rect.left() / kColumnWidth, &item.Text});
    // Place only appends to a row, so texts must come from left to right; the stable sort keeps
    // item order for equal positions.
    std::stable_sort(texts.begin(), texts.end(), [](const GridText& a, const GridText& b) {
        return std::pair(a.Line, a.Column) < std::pair(b.Line, b.Column);
    });
    return texts;
}

// A text never overwrites the one before it on its line: it starts one blank after it.
void Place(QString& row, int column, const QString& text) {
    if (column < row.size())
        column = int(row.size()) + 1;
    row = row.leftJustified(column, u' ') + text;
}

QStringList PageRows(const TPreparedPage& page) {
    QStringList rows;
    for (const GridText& text : GridTexts(page)) {
        // Lines without text become empty rows, which keeps the vertical gaps.
        while (rows.size() <= text.Line)
            rows.append(QString());
        Place(rows[text.Line], text.Column, *text.Text);
    }
    for (QString& row : rows) {
        qsizetype end = row.size();
        while (end > 0 && row[end - 1] == u' ')
            --end;
        row.truncate(end);
    }
    return rows;
}

} // namespace

void TfrTextExport::Export(const TfrReport& report, const QString& fileName) {
    QString text;
    const auto& pages = report.PreparedPages();
    for (size_t i = 0; i < pages.size(); ++i) {
        // The form feed goes between pages only, even around one without text.
        if (i > 0)
            text += u'\f';
        for (const QString& row : PageRows(pages[i]))
            text += row + u'\n';
    }
    const QByteArray bytes = text.toUtf8();
    SaveFileWhole(fileName, [&](QIODevice& device) { device.write(bytes); });
}
