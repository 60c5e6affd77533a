/*
 * Hands the e-invoicing window classes to RegisterFormClass, one call per class. It has to run
 * before one of these windows is looked up by class name; a new window needs its include and line
 * here.
 */
#include "einvoice/registereinvoiceforms.h"

#include "einvoice/unitformdatosacceso.h"
#include "einvoice/unitformdatosemisor.h"
#include "einvoice/unitformkuz.h"
#include "einvoice/unitformnumdian.h"
#include "einvoice/unitformopciones.h"
#include "einvoice/unitformprincipalkuz.h"
#include "einvoice/unitformresultado.h"
#include "shell/unitvexformbase.h"

void RegisterEinvoiceForms() {
    RegisterFormClass<TFormPrincipalKuz>();
    RegisterFormClass<TFormKuz>();
    RegisterFormClass<TFormResultado>();
    RegisterFormClass<TFormNumDian>();
    RegisterFormClass<TFormDatosEmisor>();
    RegisterFormClass<TFormDatosAcceso>();
    RegisterFormClass<TFormOpciones>();
}
