#pragma once

#include "einvoice/kuzexchange/requests.h"

#include <QString>
#include <QStringList>

// Secrets are hidden by where they stand, not by searching a text for them.
//
// What the program writes (the request) is shown as the same builder makes it from the
// access data as shown: the x-Who key keeps its last four characters ("***" alone for a
// short key) so a support person can tell which key was used; the login password and the
// tokens become "***". Whatever the values hold, the shown request is the sent one with
// those fields replaced.
ProviderAccess ShownAccess(const ProviderAccess& access);
// The key as shown: "***" and its last four characters.
QString MaskedKey(const QString& key);

// What the provider sends (the answer, its header lines) and texts built from it: the values
// of "accessToken" and "renewalToken" members become "***" whatever their type and place, as
// do Authorization header values; an x-Who value is shown as MaskedKey; and the key, the
// password and the tokens become their masks where the provider echoes them (only those of
// four characters or more: shorter ones would hide ordinary words). A JSON answer stays JSON
// that reads the same but for the hidden values: an echoed number becomes a text.
QString MaskAnswerSecrets(const QString& text, const ProviderAccess& access);
QStringList MaskAnswerSecrets(const QStringList& lines, const ProviderAccess& access);
