#include "shell/unitvexformbase.h"

void RegisterShellForms() {
    RegisterFormClass<TVexFormBase>();
}
