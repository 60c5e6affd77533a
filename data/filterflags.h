#pragma once

class QObject;
class TStringList;

// A per-line flag of a filter or sort list rides on the line's object: one of three shared
// markers that live as long as the process, so copying lines with their objects keeps it.
QObject* FilterFlagObject(bool on);
// True when the line's object is the marker of True.
bool FilterFlagOf(const TStringList& list, int index);
// The marker of a filter line whose value is a value taken from data, not filter notation:
// the field equals it exactly. Such a line is not insensitive.
QObject* FilterLiteralObject();
bool FilterLiteralOf(const TStringList& list, int index);
