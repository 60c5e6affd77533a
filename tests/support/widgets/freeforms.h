#pragma once

class TForm;

// Frees every form of the screen's list but the one kept (none when null), so that a test
// leaves no window behind.
void FreeFormsBut(const TForm* kept);
