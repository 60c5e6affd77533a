#include "shell/vexicons.h"

#include "platform/grids/TImageList.h"

void LoadVexIcons(TImageList* list) {
    list->Clear();
}
