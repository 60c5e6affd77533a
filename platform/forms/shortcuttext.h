#pragma once

#include "platform/forms/keycodes.h"

#include <QString>

// Short-cuts as the menus write them: "Ctrl+E", "Shift+F3", "Ctrl+Shift+F8", "Alt+X", "F6",
// "Ins", "Del", "Enter", "Esc", "PgUp" ... Reading also takes the Spanish key names that
// the menu catalogue may hold ("Mayús", "Supr", "Intro", "Inicio", "Fin", "RePág", "AvPág",
// "Retroceso", "Espacio"), letters in either case and names in any case.

// The text of a short-cut; empty for 0 or a key without a name.
QString ShortCutToText(TShortCut shortCut);
// The short-cut of a text; 0 (with a warning trace) for a text that names no key.
TShortCut TextToShortCut(const QString& text);
