#pragma once

// System error numbers into the model's errors (the table is tekst_bledu).

#include <string>

namespace obiekty {

// Turns a system error number from opening or reading nazwa into the
// loader's error.
[[noreturn]] void zglos_blad_systemu(int numer_bledu, const std::string& nazwa);

// Whether the text of error kod names its file (system error numbers never
// do).
bool tekst_nazywa_plik(int kod);

}  // namespace obiekty
