#pragma once

class TImageList;

// Fills the list with the framework's icons, compiled into the program, in their fixed
// order (see the names below).
void LoadVexIcons(TImageList* list);
