#include "Aplikacja.h"
#include "Okno3d.h"
#include "Oprogziefrm.h"
#ifdef MELVAN_GDAL
#include "import_rastra.h"
#endif
#include "obiekty.h"

#include <cstring>

int main(int argc, char* argv[]) {
    // Tiles given after znacznik_kafli are paths, not Qt's options: Qt sees
    // the program alone then, so a tile named "-style" stays a tile.
    const bool kafle = argc > 1 && std::strcmp(argv[1], znacznik_kafli) == 0;
    int argc_qt = kafle ? 1 : argc;
    TAplikacja aplikacja(argc_qt, argv);
    // The bytes of argv: names need not be valid in the locale. Qt has taken
    // its own options out of argv by now.
    const QList<QByteArray> argumenty = argumenty_programu(kafle ? argc : argc_qt, argv);
    // Before the window: its creation loads the map named on the command line.
#ifdef MELVAN_GDAL
    import_rastra::zarejestruj_import_rastrow();
#endif
    TOpenGL OpenGL(argumenty);
    TOprogzie Oprogzie(&OpenGL);
    OpenGL.Oprogzie = &Oprogzie;
    OpenGL.show();
    const int wynik = aplikacja.exec();
    obiekty::zwolnij_model();
    return wynik;
}
