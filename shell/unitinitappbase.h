#pragma once

// The start-up object and what it reads from the command line.
#include "shell/unitinitappbase/commandline.h"
#include "shell/unitinitappbase/initappbase.h"
#include "shell/unitinitappbase/installchoice.h"
#include "shell/unitinitappbase/startenvironment.h"
