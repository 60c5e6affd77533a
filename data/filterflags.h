#pragma once

class QObject;
class TStringList;

// A per-line flag of a filter or sort list rides on the line's object: one of two shared
// markers that live as long as the process, so copying lines with their objects keeps it.
QObject* FilterFlagObject(bool on);
// True when the line's object is the marker of True.
bool FilterFlagOf(const TStringList& list, int index);
