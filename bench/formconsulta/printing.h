#pragma once

class TDM;
class TestApplicationModule;

// Printing a 20 000-row run through the window (Imprimir with its automatic printer) against
// the engine preparing and printing the same design over the same open datasets; prints the
// figures and reports them against the aim.
void BenchPrinting(TDM* modulo, TestApplicationModule* principal);
