#pragma once

// The loader's error texts, one place for all of them.

#include <string>

namespace obiekty {

[[noreturn]] void zglos_blad(int kod, const std::string& nazwa = {});
// Turns a system error number from opening or reading nazwa into the
// loader's error.
[[noreturn]] void zglos_blad_systemu(int numer_bledu, const std::string& nazwa);

}  // namespace obiekty
