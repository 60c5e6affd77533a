#pragma once

// The start-up object and what it reads from the command line.
#include "shell/unitinitappbase/commandline.h"
