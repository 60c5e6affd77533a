#pragma once

#include "shell/vexappmenus.h"

// One visible row of a window's menu catalogue, as the database would give it.
inline void AddEntry(TVexFormMenu* menu, const char* code, const char* parent, int orden,
                     const QString& label, TShortCut shortCut, bool fijo,
                     TVexComando* comando = nullptr) {
    TVexFormMenuItem* item = menu->Add();
    item->Codigo = QString::fromLatin1(code);
    item->PerteneceA = QString::fromLatin1(parent);
    item->Orden = qint16(orden);
    item->Etiqueta = label;
    item->ShortCut = shortCut;
    item->AtajoPropio = shortCut == 0;
    item->EsFijo = fijo;
    item->Visible = true;
    item->Comando = comando;
}
