#pragma once

#include <QString>

class TDataSet;
class TStringList;

// Turns a text template into a text with values from the current record of a dataset and
// from a NAME=value variable list (either may be null). First the conditional blocks
//   {IFDEF cond}then{ELSE}else{ENDIF}     cond: NAME, or NAME op literal (<> >= <= > < =)
// are resolved (nesting, any letter case), then one pass replaces the references:
//   {[dataset.]name[|[L|R|<|>][width][|format]]}   "<" and ">" also word-wrap
//   {$hexdigits}                                   one Windows-1252 character per pair
//   #name[|[type letter][width]]                   D, E, I numbers, T date-times, else text
//   \{ and \#                                      the character itself
// A "\" at the very end of a line makes the next line the continuation template: it is not
// printed, but carries the overflow of wrapped values onto the following lines; a wrapped
// reference adds itself to it at its own column. Errors raise with their messages and
// leave the result untouched.
void ExpandTemplate(const QString& templ, TDataSet* dataSet, const TStringList* variables,
                    QString& result);
