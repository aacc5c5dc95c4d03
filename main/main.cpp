#include "Aplikacja.h"
#include "Okno3d.h"
#include "Oprogziefrm.h"
#include "obiekty.h"

int main(int argc, char* argv[]) {
    TAplikacja aplikacja(argc, argv);
    TOpenGL OpenGL;
    TOprogzie Oprogzie(&OpenGL);
    OpenGL.Oprogzie = &Oprogzie;
    OpenGL.show();
    const int wynik = aplikacja.exec();
    obiekty::zwolnij_model();
    return wynik;
}
