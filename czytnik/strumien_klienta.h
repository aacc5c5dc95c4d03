#pragma once

// The viewer's side of a raster streamed (strumien_klienta.cpp).

#include <sys/types.h>

#include <memory>
#include <string>

#include "sesja.h"

namespace czytnik::wewnetrzne {

// The load's reader s kept for the raster nazwa streamed, its blocks asked
// for and taken through obiekty::doczytywanie until the next load or its
// end.
void zacznij_strumien(std::unique_ptr<sesja> s, const std::string& nazwa);

// The streaming reader's process, or 0.
pid_t proces_strumienia();

}  // namespace czytnik::wewnetrzne
