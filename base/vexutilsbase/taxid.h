#pragma once

#include <QString>

// Spanish tax identifiers (NIF, NIE, CIF). The id is upper-cased in place. An id that starts
// with two letters (a foreign or VAT number) is accepted as it is. Otherwise its letters and
// digits are regrouped and the control character computed: normalized receives the
// regrouped form with the right control, id becomes the regrouped form as typed, and the
// result tells whether the two agree. An id of no known shape gives false and leaves
// normalized alone.
bool CheckSpanishTaxId(QString& id, QString& normalized);
