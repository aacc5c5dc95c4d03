#pragma once

// The reader's own open and fopen (otwarcia.cpp), in place of the C
// library's for every library the reader loads.

namespace czytnik {

// From now on a library's open reaches only the system's files and those
// przepusc_plik named, and only regular files and folders.
void pilnuj_otwarc();

// A file the guard let GDAL open: libraries may open it too.
void przepusc_plik(const char* nazwa);

}  // namespace czytnik
