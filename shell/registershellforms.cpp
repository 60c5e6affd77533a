/*
 * Registers the shell's form classes, one RegisterFormClass call for each, together with the
 * report helper, and connects TFormCabLinDet to the function GenFormConsulta. It all happens in
 * one call of RegisterShellForms; a form class added to the shell needs its line there.
 */
#include "shell/unitdlgexportresultado.h"
#include "shell/unitdlgmensajes.h"
#include "shell/unitdlgselventana.h"
#include "shell/unitformcablindet.h"
#include "shell/unitformchild.h"
#include "shell/unitformconsulta.h"
#include "shell/unitformconsultasql.h"
#include "shell/unitformdesigner.h"
#include "shell/unitformdicinterno.h"
#include "shell/unitformnumeracion.h"
#include "shell/unitformprocordenacion.h"
#include "shell/unitformsel.h"
#include "shell/unitformseltab.h"
#include "shell/unitvexformbase.h"
#include "shell/vexreporthelper.h"

void RegisterShellForms() {
    RegisterFormClass<TVexFormBase>();
    RegisterFormClass<TFormChild>();
    RegisterFormClass<TFormCabLinDet>();
    RegisterFormClass<TFormSel>();
    RegisterFormClass<TFormSelTab>();
    RegisterFormClass<TDlgMensajes>();
    RegisterFormClass<TDlgSelVentana>();
    RegisterFormClass<TFormConsulta>();
    RegisterFormClass<TFormProcOrdenacion>();
    // A static member, so one assignment serves every TFormCabLinDet; code that runs before this
    // call still sees its initial value.
    TFormCabLinDet::GenFormConsulta = ::GenFormConsulta;
    RegisterFormClass<TFormConsultaSQL>();
    RegisterFormClass<TFormDicInterno>();
    RegisterFormClass<TFormDesigner>();
    RegisterFormClass<TFormNumeracion>();
    RegisterReportHelper();
    RegisterFormClass<TDlgExportResultado>();
}
