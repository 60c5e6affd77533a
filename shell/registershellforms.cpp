#include "shell/unitformchild.h"
#include "shell/unitvexformbase.h"

void RegisterShellForms() {
    RegisterFormClass<TVexFormBase>();
    RegisterFormClass<TFormChild>();
}
