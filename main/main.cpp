#include "Aplikacja.h"
#include "Okno3d.h"
#include "Oprogziefrm.h"
#include "Platforma.h"
#include "Sterta.h"
#include "Wiersz_polecen.h"
#ifdef MELVAN_GDAL
#include "klient.h"
#endif
#include "obiekty.h"
#include "wersja.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

const char tekst_pomocy[] = "Użycie: melvan3d ['MAPA']\n"
                            "        melvan3d --kafle KAFEL [KAFEL...]\n"
                            "        melvan3d-open [PLIK...]\n"
                            "\n"
                            "Przeglądarka cyfrowych map terenu w 3D.\n"
                            "\n"
                            "Nazwa mapy ma jeden dodatkowy znak z każdej strony, który program odrzuca:\n"
                            "  melvan3d \"'maps/przyklad.ckrv'\"\n"
                            "Po --kafle każdy argument jest kaflem jednej mapy, taki jak jest:\n"
                            "  melvan3d --kafle N50E019.hgt N50E020.hgt\n"
                            "melvan3d-open przyjmuje zwykłe nazwy plików i sam podaje je w tej postaci.\n"
                            "\n"
                            "  -h, --help   ten tekst\n"
                            "  --version    wersja programu\n";

// --help, -h and --version as the first argument are answered on standard
// output with no window: the exact words only, so that a wrapped map name,
// which always carries its extra characters, is never taken for one.
bool odpowiedz_na_opcje(int argc, char* argv[])
{
    if (argc < 2)
        return false;
    const char* opcja = argv[1];
    if (std::strcmp(opcja, "--help") == 0 || std::strcmp(opcja, "-h") == 0) {
        std::fputs(tekst_pomocy, stdout);
        return true;
    }
    if (std::strcmp(opcja, "--version") == 0) {
        std::printf("melvan3d %s\n", MELVAN_WERSJA);
        return true;
    }
    return false;
}

#ifdef MELVAN_GDAL
// Whether the map the command line names goes to the raster reader: tiles
// do, and a wrapped name that is no ".ckrv" text map may.
bool mapa_dla_czytnika(bool kafle, int argc, char* argv[])
{
    if (kafle)
        return true;
    if (argc < 2)
        return false;
    std::string_view nazwa(argv[1]);
    if (nazwa.size() < 2)
        return false;
    nazwa = nazwa.substr(1, nazwa.size() - 2);
    constexpr std::string_view ckrv = ".ckrv";
    if (nazwa.size() < ckrv.size())
        return true;
    for (std::size_t i = 0; i < ckrv.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(nazwa[nazwa.size() - ckrv.size() + i])) != ckrv[i])
            return true;
    return false;
}
#endif

}  // namespace

int main(int argc, char* argv[])
{
    if (odpowiedz_na_opcje(argc, argv))
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    // Tiles given after znacznik_kafli are paths, not Qt's options: Qt sees
    // the program alone then, so a tile named "-style" stays a tile.
    const bool kafle = argc > 1 && std::strcmp(argv[1], znacznik_kafli) == 0;
    int argc_qt = kafle ? 1 : argc;
    // Qt would abort without a display, and leave a core.
    if (const auto brak = brak_ekranu(argc_qt, argv)) {
        std::fprintf(stderr, "%s: Brak ekranu - %s.\n", tytul_aplikacji, brak->c_str());
        return 1;
    }
#ifdef MELVAN_GDAL
    // The reader starts while Qt and the window do.
    if (mapa_dla_czytnika(kafle, argc, argv)) {
        czytnik::zarejestruj_czytnik();
        czytnik::przygotuj_czytnik();
    }
#endif
    wybierz_platforme(argc_qt, argv);
    nic_na_dysku();
    TAplikacja aplikacja(argc_qt, argv);
    // Before any window, and so before the GL driver takes its frames' memory.
    przygotuj_sterte();
    // The bytes of argv: names need not be valid in the locale. Qt has taken
    // its own options out of argv by now.
    const QList<QByteArray> argumenty = argumenty_programu(kafle ? argc : argc_qt, argv);
    // Before the window: its creation loads the map named on the command line.
#ifdef MELVAN_GDAL
    czytnik::zarejestruj_czytnik();
#endif
    TOpenGL OpenGL(argumenty);
    TOprogzie Oprogzie(&OpenGL);
    OpenGL.Oprogzie = &Oprogzie;
    OpenGL.show();
    const int wynik = aplikacja.exec();
    obiekty::zwolnij_model();
    return wynik;
}
