#pragma once

#include "base/stringlist.h"

#include <QString>

// One command received as a datagram:
//     datagram   = command [ ":" parameters ]
//     parameters = piece { ";" piece }
// The command is upper-cased; the pieces stay as sent, empty ones included, except that a
// ";" at the very end adds nothing. A last piece "@" + integer is the command's number,
// not a parameter. For example "ra:TPV_TICKETS;ART;@17" gives RA, two parameters, 17.
class TVexorCommand {
public:
    TVexorCommand();
    TVexorCommand(const TVexorCommand&) = delete;
    TVexorCommand& operator=(const TVexorCommand&) = delete;

    void Reset();
    void Parse(const QString& text);
    void Assign(const TVexorCommand* other); // null leaves the command reset

    QString Text;    // the datagram as received
    QString Command; // upper case
    TStringList Params;
    int Number = -1; // -1 when the datagram gives none
};
