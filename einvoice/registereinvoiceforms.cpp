#include "einvoice/registereinvoiceforms.h"

#include "einvoice/unitformdatosacceso.h"
#include "einvoice/unitformdatosemisor.h"
#include "einvoice/unitformnumdian.h"
#include "einvoice/unitformopciones.h"
#include "einvoice/unitformprincipalkuz.h"
#include "shell/unitvexformbase.h"

void RegisterEinvoiceForms() {
    RegisterFormClass<TFormPrincipalKuz>();
    RegisterFormClass<TFormNumDian>();
    RegisterFormClass<TFormDatosEmisor>();
    RegisterFormClass<TFormDatosAcceso>();
    RegisterFormClass<TFormOpciones>();
}
