#pragma once

#include "einvoice/kuzexchange/requests.h"

#include <QString>
#include <QStringList>

// The application's header lines as one text, as traced and stored.
QString HeaderText(const QStringList& lines);
// DATOS_ENVIADOS: URL, our header lines and, when the call has a body, the body.
QString SentText(const ProviderRequest& request);
// DATOS_RECIBIDOS: the response header lines (status line first) and the answer.
QString ReceivedText(const QStringList& responseHeaders, const QString& answer);
// The answers a DATOS_RECIBIDOS text may hold, read back by its structure: the text after
// each "Data:" label line that follows nothing but response header lines, nearest first. A
// response header line "Data:" makes more than one; a label inside the answer follows a line
// that is no header line and makes none.
QStringList StoredAnswers(const QString& receivedText);

// Notes of ours in COMENTARIO that a later send reads back, each at the start of the text or
// of a line: the request never left; a 200 answer could not be read as it was received (the
// stored answer is masked and may read otherwise).
inline const QString kNotSentNote = QStringLiteral("Petición no enviada: ");
inline const QString kUnreadableNote = QStringLiteral("Respuesta no legible: ");
bool HasNote(const QString& comentario, const QString& note);
// Texts joined as lines; an empty one is left out.
QString JoinedLines(const QString& first, const QString& second);

enum class CallKind { Unknown, Login, Issue, Status };
// The kind of a recorded exchange, told by the path of its "Url: " line: the customer's
// table has no column of ours to hold it.
CallKind CallKindOf(const QString& sentText);
