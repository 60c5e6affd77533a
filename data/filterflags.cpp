/*
 * Marks list lines by pointer identity: each marker is a distinct static QObject whose address
 * alone carries the meaning, and the two test functions compare a line's object with it.
 */
#include "data/filterflags.h"

#include "base/stringlist.h"

#include <QObject>

QObject* FilterFlagObject(bool on) {
    // Never freed: lists anywhere may hold them until the process ends.
    static QObject* const yes = new QObject;
    static QObject* const no = new QObject;
    return on ? yes : no;
}

bool FilterFlagOf(const TStringList& list, int index) {
    return list.Objects(index) == FilterFlagObject(true);
}

QObject* FilterLiteralObject() {
    static QObject* const literal = new QObject;
    return literal;
}

bool FilterLiteralOf(const TStringList& list, int index) {
    return list.Objects(index) == FilterLiteralObject();
}
