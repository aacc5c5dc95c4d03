#pragma once

// System error numbers into the model's errors (the table is tekst_bledu).

#include <string>

namespace obiekty {

// Turns a system error number from opening or reading nazwa into the
// loader's error.
[[noreturn]] void zglos_blad_systemu(int numer_bledu, const std::string& nazwa);

}  // namespace obiekty
