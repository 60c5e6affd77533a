#include "einvoice/registereinvoiceforms.h"

#include "einvoice/unitformkuz.h"
#include "einvoice/unitformprincipalkuz.h"
#include "einvoice/unitformresultado.h"
#include "shell/unitvexformbase.h"

void RegisterEinvoiceForms() {
    RegisterFormClass<TFormPrincipalKuz>();
    RegisterFormClass<TFormKuz>();
    RegisterFormClass<TFormResultado>();
}
