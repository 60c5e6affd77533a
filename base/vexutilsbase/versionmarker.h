#pragma once

// "VEXVERSION:" followed by the version the build compiles in, zero-terminated. Every program
// that links the base library carries it (the library asks the linker to keep it), so that
// GetFileVers can read a program's version from its file.
extern "C" const char vexVersionMarker[];

// The length of the marker's fixed text before the version.
inline constexpr int vexVersionMarkerPrefix = sizeof("VEXVERSION:") - 1;
