// The one table of the model's errors.

#include "bledy.h"

#include <cerrno>

#include "obiekty.h"

namespace obiekty {

namespace {

// This is the text for a number the table has no row for: 5 gives "I/O error 5".
std::string inny_blad(int numer) { return "I/O error " + std::to_string(numer); }

// A name a refusal shows: whole up to najdluzsza_nazwa_odmowy characters
// (UTF-8's, a stray byte one of its own), never cut inside one.
std::string nazwa_odmowy(const std::string& nazwa)
{
    // Only bytes that are not UTF-8 continuation bytes (10xxxxxx) are counted, so the cut falls on
    // the lead byte of the first character past the limit. With a limit of 3, "abcd" becomes
    // "abc…".
    std::size_t znakow = 0;
    for (std::size_t i = 0; i < nazwa.size(); ++i)
        if ((static_cast<unsigned char>(nazwa[i]) & 0xC0) != 0x80 && ++znakow > najdluzsza_nazwa_odmowy)
            return nazwa.substr(0, i) + "\u2026";
    return nazwa;
}

[[noreturn]] void rzuc(int kod, const std::string& tekst)
{
    // A load the user stopped reports the interruption instead of the error kod describes.
    if (wczytywanie_zatrzymane())
        throw wczytywanie_przerwane();
    throw blad_mapy(kod, tekst);
}

}  // namespace

std::string tekst_bledu(int kod, const std::string& nazwa)
{
    // The codes that append nazwa here are exactly the ones tekst_nazywa_plik lists, and a new
    // such code belongs in both. For refusals, too-many-parts, nesting and a raster naming itself,
    // the name is first shortened by nazwa_odmowy.
    switch (kod) {
    case kod_brak_pliku: return "The specified file was not found";
    case kod_zla_nazwa: return "Invalid file name - " + nazwa;
    case kod_za_duzo_plikow: return "Too many open files";
    case kod_brak_dostepu: return "File access denied";
    case kod_blad_odczytu: return "Read error - " + nazwa;
    case kod_zla_liczba: return "Invalid numeric input";
    case kod_zakres: return "Range check error";
    case kod_brak_pamieci: return "Out of memory";
    case kod_nieobslugiwany_format: return "Unsupported map format - " + nazwa;
    case kod_brak_wysokosci: return "Map holds no heights, every cell is nodata - " + nazwa;
    case kod_niepasujace_kafle: return "Tiles do not match - " + nazwa;
    case kod_niedozwolony_plik: return "File access denied - " + nazwa_odmowy(nazwa);
    case kod_za_duzo_czesci:
        return "Too many tiles or sources (at most " + std::to_string(najwiecej_czesci) + " tiles, " +
               std::to_string(najwiecej_zrodel) + " sources) - " + nazwa_odmowy(nazwa);
    case kod_awaria_czytnika: return "Raster reader stopped - " + nazwa;
    case kod_za_maly_raster: return "Raster of a single row or column, nothing to draw - " + nazwa;
    case kod_za_gleboko:
        return "Rasters nested too deep (at most " + std::to_string(najwiecej_zagniezdzen) + " nested) - " +
               nazwa_odmowy(nazwa);
    case kod_raster_nazywa_siebie: return "Raster names itself - " + nazwa_odmowy(nazwa);
    default: return inny_blad(kod);
    }
}

// The text is composed here, and rzuc then throws it.
void zglos_blad(int kod, const std::string& nazwa) { rzuc(kod, tekst_bledu(kod, nazwa)); }

bool tekst_nazywa_plik(int kod)
{
    switch (kod) {
    case kod_zla_nazwa:
    case kod_blad_odczytu:
    case kod_nieobslugiwany_format:
    case kod_brak_wysokosci:
    case kod_niepasujace_kafle:
    case kod_niedozwolony_plik:
    case kod_za_duzo_czesci:
    case kod_awaria_czytnika:
    case kod_za_maly_raster:
    case kod_za_gleboko:
    case kod_raster_nazywa_siebie: return true;
    default: return false;
    }
}

void zglos_blad_systemu(int numer_bledu, const std::string& nazwa)
{
    switch (numer_bledu) {
    // zglos_blad always throws through rzuc, so none of these cases falls through into the next
    // one.
    case ENOENT: zglos_blad(kod_brak_pliku);
    // Errors about the shape of the path name the file, while the other system errors do not.
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: zglos_blad(kod_zla_nazwa, nazwa);
    case EMFILE:
    case ENFILE: zglos_blad(kod_za_duzo_plikow);
    case EACCES:
    case EPERM:
    case EISDIR: zglos_blad(kod_brak_dostepu);
    case ENOMEM: zglos_blad(kod_brak_pamieci);
    default:
        // The table's row for a number it does not name, even where the
        // number is also one of its codes (EIO is 5): a failing disk is no
        // missing permission.
        rzuc(numer_bledu, inny_blad(numer_bledu));
    }
}

}  // namespace obiekty
