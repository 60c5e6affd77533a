/*
 * Splits one datagram's text into an upper-cased command, its parameters and an optional trailing
 * number, and starts each parse or copy with a full reset so that nothing of an earlier command
 * remains.
 */
#include "base/vexutils/udpcommand.h"

#include "base/asciicase.h"
#include "base/format.h"

#include <QStringList>

namespace {

// "@" followed by what the run time reads as a 32-bit integer.
bool IsNumberPiece(const QString& piece, int* number) {
    return piece.startsWith(QLatin1Char('@')) && TryStrToInt(piece.mid(1), number);
}

} // namespace

TVexorCommand::TVexorCommand() {
    Reset();
}

void TVexorCommand::Reset() {
    Text.clear();
    Command.clear();
    Params.Clear();
    Number = -1;
}

void TVexorCommand::Parse(const QString& text) {
    Reset();
    Text = text;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    Command = UpperCaseAscii(colon < 0 ? text : text.left(colon));
    if (colon < 0)
        return;
    QStringList pieces = text.mid(colon + 1).split(QLatin1Char(';'));
    // split gives at least one piece, so last() is valid here. "ra:" gives one empty piece, which
    // goes, leaving no parameters.
    if (pieces.last().isEmpty())
        pieces.removeLast();
    int number = -1;
    // Just the last piece is tested: in "ra:@5;ART" the "@5" stays a parameter.
    if (!pieces.isEmpty() && IsNumberPiece(pieces.last(), &number)) {
        Number = number;
        pieces.removeLast();
    }
    Params.AddStrings(pieces);
}

void TVexorCommand::Assign(const TVexorCommand* other) {
    Reset();
    if (other == nullptr)
        return;
    Text = other->Text;
    Command = other->Command;
    Params.AddStrings(other->Params);
    Number = other->Number;
}
