/*
 * Turns a typed list of page ranges into page indexes and puts the chosen pages in printing order.
 * SelectedPages splits the text at commas, and AddPart checks each part and adds its pages to a
 * set, which sorts them and drops repeats; PrintOrder then multiplies the result by the copies.
 */
#include "platform/reports/pageranges.h"

#include "base/exception.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <set>

namespace {

[[noreturn]] void RaiseBadRanges(const QString& ranges) {
    throw Exception(QStringLiteral("Las páginas «%1» no son una lista de páginas válida "
                                   "(por ejemplo 1-3,5,8-).")
                        .arg(ranges));
}

// Adds the pages of one "n", "n-m" or "n-" part, clipped to the last page.
void AddPart(const QString& ranges, const QString& part, int pageCount, std::set<int>& pages) {
    // At most nine digits, so toInt cannot overflow.
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,9})\\s*(-\\s*(\\d{1,9})?)?\\s*$"));
    const QRegularExpressionMatch match = form.match(part);
    if (!match.hasMatch())
        RaiseBadRanges(ranges);
    const int first = match.captured(1).toInt();
    const bool open = match.hasCaptured(2) && !match.hasCaptured(3);
    const int last = match.hasCaptured(3) ? match.captured(3).toInt() : first;
    // An open range is valid past the last page too: it selects nothing there.
    if (first < 1 || (!open && last < first))
        RaiseBadRanges(ranges);
    // With 10 pages "8-" runs from 8 to 10 and adds the indexes 7, 8 and 9; "5-20" stops at 10
    // too.
    for (int page = first; page <= std::min(open ? pageCount : last, pageCount); ++page)
        pages.insert(page - 1);
}

} // namespace

std::vector<int> SelectedPages(const QString& ranges, int pageCount) {
    std::set<int> pages;
    if (ranges.trimmed().isEmpty()) {
        for (int page = 0; page < pageCount; ++page)
            pages.insert(page);
    } else {
        // An empty part, as in "1,,3", is kept by split and refused by AddPart.
        for (const QString& part : ranges.split(u','))
            AddPart(ranges, part, pageCount, pages);
    }
    return std::vector<int>(pages.begin(), pages.end());
}

void CheckPageRanges(const QString& ranges) {
    // With no pages the parts are checked and nothing is selected.
    SelectedPages(ranges, 0);
}

std::vector<int> PrintOrder(const std::vector<int>& pages, int copies, bool collate) {
    copies = std::max(copies, 1);
    std::vector<int> order;
    order.reserve(pages.size() * size_t(copies));
    // Pages 0 and 1 in two copies: 0 1 0 1 collated, 0 0 1 1 otherwise.
    if (collate) {
        for (int copy = 0; copy < copies; ++copy)
            order.insert(order.end(), pages.begin(), pages.end());
    } else {
        for (const int page : pages)
            order.insert(order.end(), size_t(copies), page);
    }
    return order;
}
