#pragma once

#include <QString>

#include <vector>

// The pages a range text selects out of pageCount, as indexes from 0, ascending, each once:
// "1-3,5,8-" (blanks allowed, "8-" runs to the last page, an empty text is every page;
// ranges beyond the last page are clipped). Raises an Exception naming a text that is not a
// range list.
std::vector<int> SelectedPages(const QString& ranges, int pageCount);

// Raises the same Exception for a text that is not a range list, whatever the page count.
void CheckPageRanges(const QString& ranges);

// The order pages print in: collated, the selection once per copy; not collated, each page
// as many times as copies. Fewer than one copy is one.
std::vector<int> PrintOrder(const std::vector<int>& pages, int copies, bool collate);
