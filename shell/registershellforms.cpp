#include "shell/unitdlgexportresultado.h"
#include "shell/unitdlgmensajes.h"
#include "shell/unitdlgselventana.h"
#include "shell/unitformcablindet.h"
#include "shell/unitformchild.h"
#include "shell/unitformsel.h"
#include "shell/unitformseltab.h"
#include "shell/unitvexformbase.h"

void RegisterShellForms() {
    RegisterFormClass<TVexFormBase>();
    RegisterFormClass<TFormChild>();
    RegisterFormClass<TFormCabLinDet>();
    RegisterFormClass<TFormSel>();
    RegisterFormClass<TFormSelTab>();
    RegisterFormClass<TDlgMensajes>();
    RegisterFormClass<TDlgSelVentana>();
    RegisterFormClass<TDlgExportResultado>();
}
