#pragma once

// Registers the e-invoicing windows, so the menus and commands find them by class name.
void RegisterEinvoiceForms();
