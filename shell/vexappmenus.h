#pragma once

// Commands and the menus from the database: the command text, the catalogue of one
// company database, the menus of a window code, and their application to windows.
#include "shell/vexappmenus/applying.h"
#include "shell/vexappmenus/catalogue.h"
#include "shell/vexappmenus/command.h"
#include "shell/vexappmenus/formmenu.h"
