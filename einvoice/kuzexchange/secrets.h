#pragma once

#include "einvoice/kuzexchange/requests.h"

#include <QString>

// The text with the provider's secrets hidden, for a trace line or a stored exchange: the
// x-Who key keeps its last four characters ("***" alone for a short key) so a support person
// can tell which key was used; the login password, bearer tokens and the tokens of a login
// answer become "***"; so does any literal occurrence of the access data's key, password and
// tokens, should a server echo them.
QString MaskProviderSecrets(const QString& text, const ProviderAccess& access);
// The key as shown: "***" and its last four characters.
QString MaskedKey(const QString& key);
