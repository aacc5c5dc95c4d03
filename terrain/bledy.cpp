#include "bledy.h"

#include <cerrno>

#include "obiekty.h"

namespace obiekty {

void zglos_blad(int kod, const std::string& nazwa)
{
    switch (kod) {
    case kod_brak_pliku:
        throw blad_mapy(kod, "The specified file was not found");
    case kod_zla_nazwa:
        throw blad_mapy(kod, "Invalid file name - " + nazwa);
    case kod_za_duzo_plikow:
        throw blad_mapy(kod, "Too many open files");
    case kod_brak_dostepu:
        throw blad_mapy(kod, "File access denied");
    case kod_zla_liczba:
        throw blad_mapy(kod, "Invalid numeric input");
    case kod_zakres:
        throw blad_mapy(kod, "Range check error");
    case kod_brak_pamieci:
        throw blad_mapy(kod, "Out of memory");
    default:
        throw blad_mapy(kod, "I/O error " + std::to_string(kod));
    }
}

void zglos_blad_systemu(int numer_bledu, const std::string& nazwa)
{
    switch (numer_bledu) {
    case ENOENT:
        zglos_blad(kod_brak_pliku);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        zglos_blad(kod_zla_nazwa, nazwa);
    case EMFILE:
    case ENFILE:
        zglos_blad(kod_za_duzo_plikow);
    case EACCES:
    case EPERM:
    case EISDIR:
        zglos_blad(kod_brak_dostepu);
    case ENOMEM:
        zglos_blad(kod_brak_pamieci);
    default:
        // Not through zglos_blad: a system number such as EIO (5) must not
        // take the text of the runtime code that happens to share it.
        throw blad_mapy(numer_bledu, "I/O error " + std::to_string(numer_bledu));
    }
}

}  // namespace obiekty
