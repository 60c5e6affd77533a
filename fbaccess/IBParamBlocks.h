#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Connection (DPB) and transaction (TPB) parameter blocks, built from name=value lines
// (names with or without the "isc_dpb_" / "isc_tpb_" prefix). Pure functions: the same
// lines give the same bytes; a name outside the table or one that is not supported raises
// the client error that names it. Text values travel in the given code page.

QByteArray BuildDPB(const QStringList& lines, quint16 codePage);
QByteArray BuildTPB(const QStringList& lines, quint16 codePage);

// The code of a DPB name (lower case, prefix removed), or 0 when it is not in the table.
// "role_name" is another name of "sql_role_name".
int DPBCodeOf(const QString& name);
// The code of a TPB name, or 0.
int TPBCodeOf(const QString& name);

// A parameter-block string value as bytes in the code page; one longer than 255 bytes
// cannot be written with its one-byte length and raises EIBClientError (ibeNotSupported)
// naming the parameter. Shared by the DPB, TPB and SPB builders.
QByteArray ParamBlockString(const QString& blockName, const QString& paramName,
                            const QString& value, quint16 codePage);
