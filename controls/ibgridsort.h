#pragma once

// Registers the Firebird datasets' sort engine for the grids: the grid's sort becomes an
// ORDER BY entry of the grid's own name (replacing the one it set before). The program
// calls it once at start.
void RegisterIBGridSortEngine();
