#pragma once

// Shared fixture pieces: a fresh terrain model for every test, and map files
// written from text into a temporary folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "obiekty.h"

namespace testy {

// Puts the terrain model back to its state at program start.
void wyzeruj_model();

// The side of a square grid larger than the machine's memory, which the
// memory guard refuses on any machine.
std::int32_t bok_za_duzej_siatki();

// A temporary folder that holds the files a test writes.
class pliki_testowe {
public:
    pliki_testowe();
    ~pliki_testowe();
    // Writes the bytes of tresc to a file and returns its path.
    std::string zapisz(const std::string& nazwa, const std::string& tresc) const;
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// A map's text: the header lines and then the heights, one per line.
std::string mapa(int wiersze, int kolumny, const std::string& skala, const std::vector<int>& pasma,
                 const std::vector<int>& wysokosci);

// A fixture file, by its path under tests/ (the hostile files in dane/).
std::string dane(const std::string& nazwa);

// The process's memory: a field of /proc/self/status (VmRSS, VmHWM) in
// bytes, and its high-water mark brought down to what it holds now.
double pamiec_procesu(const char* pole);
void wyzeruj_szczyt_pamieci();

// The sanitizers' shadow and quarantine make a resident size that says
// nothing of the program's.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool pod_sanitizerem = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool pod_sanitizerem = true;
#else
inline constexpr bool pod_sanitizerem = false;
#endif
#else
inline constexpr bool pod_sanitizerem = false;
#endif

class ModelTerenu : public ::testing::Test {
protected:
    void SetUp() override { wyzeruj_model(); }
    void TearDown() override { wyzeruj_model(); }
    // Writes a map and loads it.
    void wczytaj(const std::string& tresc, const std::string& nazwa = "mapa.ckrv")
    {
        obiekty::wczytaj_mape(pliki.zapisz(nazwa, tresc));
    }
    pliki_testowe pliki;
};

}  // namespace testy
