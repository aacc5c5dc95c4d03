#include "Aplikacja.h"
#include "Okno3d.h"
#include "Oprogziefrm.h"
#ifdef MELVAN_GDAL
#include "import_rastra.h"
#endif
#include "obiekty.h"

int main(int argc, char* argv[]) {
    TAplikacja aplikacja(argc, argv);
    // Before the window: its creation loads the map named on the command line.
#ifdef MELVAN_GDAL
    import_rastra::zarejestruj_import_rastrow();
#endif
    TOpenGL OpenGL;
    TOprogzie Oprogzie(&OpenGL);
    OpenGL.Oprogzie = &Oprogzie;
    OpenGL.show();
    const int wynik = aplikacja.exec();
    obiekty::zwolnij_model();
    return wynik;
}
