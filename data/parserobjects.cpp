#include "data/parserobjects.h"

void TParserObjectList::AddList(const TParserObjectList* other) {
    if (!other)
        return;
    const int count = other->Count();
    for (int i = 0; i < count; ++i)
        Add(other->Items(i));
}
