#include "einvoice/registereinvoiceforms.h"

#include "einvoice/unitformprincipalkuz.h"
#include "shell/unitvexformbase.h"

void RegisterEinvoiceForms() {
    RegisterFormClass<TFormPrincipalKuz>();
}
