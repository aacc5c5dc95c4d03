#include "gl_nagrywarka.h"

#include <sstream>

namespace nagrywarka {

namespace {

std::vector<wywolanie> zapis;
kolor biezacy{1.0f, 1.0f, 1.0f};
kolor na_poczatku{1.0f, 1.0f, 1.0f};
bool w_prymitywie = false;
int liczba_bledow = 0;

void dopisz(const wywolanie& w) { zapis.push_back(w); }

}  // namespace

void wyczysc()
{
    biezacy = {1.0f, 1.0f, 1.0f};
    wyczysc_wywolania();
}

void wyczysc_wywolania()
{
    zapis.clear();
    na_poczatku = biezacy;
    w_prymitywie = false;
    liczba_bledow = 0;
}

const std::vector<wywolanie>& wywolania() { return zapis; }

std::vector<prymityw> prymitywy()
{
    std::vector<prymityw> wynik;
    kolor k = na_poczatku;
    for (const auto& w : zapis) {
        if (w.co == rodzaj::color)
            k = {static_cast<float>(w.v[0]), static_cast<float>(w.v[1]), static_cast<float>(w.v[2])};
        if (w.co == rodzaj::begin)
            wynik.push_back({w.nazwa, {}});
        if (w.co == rodzaj::vertex && !wynik.empty())
            wynik.back().wierzcholki.push_back({{w.v[0], w.v[1], w.v[2]}, k});
    }
    return wynik;
}

std::vector<kolor> kolory()
{
    std::vector<kolor> wynik;
    for (const auto& w : zapis)
        if (w.co == rodzaj::color)
            wynik.push_back({static_cast<float>(w.v[0]), static_cast<float>(w.v[1]), static_cast<float>(w.v[2])});
    return wynik;
}

kolor biezacy_kolor() { return biezacy; }

int bledy() { return liczba_bledow; }

std::string opis(const wywolanie& w)
{
    static const char* nazwy[] = {"glBegin", "glEnd", "glColor", "glVertex", "glEnable",
                                  "glDisable", "glLightModel", "glLight", "glClearColor"};
    std::ostringstream s;
    s << nazwy[static_cast<int>(w.co)] << "(" << w.nazwa;
    if (w.nazwa2)
        s << ", " << w.nazwa2;
    for (double x : w.v)
        s << ", " << x;
    s << ")";
    return s.str();
}

}  // namespace nagrywarka

using namespace nagrywarka;

extern "C" {

void GLAPIENTRY glBegin(GLenum mode)
{
    if (w_prymitywie)
        ++liczba_bledow;
    w_prymitywie = true;
    dopisz({rodzaj::begin, mode});
}

void GLAPIENTRY glEnd()
{
    if (!w_prymitywie)
        ++liczba_bledow;
    w_prymitywie = false;
    dopisz({rodzaj::end});
}

void GLAPIENTRY glColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    biezacy = {r, g, b};
    dopisz({rodzaj::color, 0, 0, {r, g, b, 1.0}});
}

void GLAPIENTRY glVertex3d(GLdouble x, GLdouble y, GLdouble z)
{
    if (!w_prymitywie)
        ++liczba_bledow;
    dopisz({rodzaj::vertex, 0, 0, {x, y, z, 1.0}});
}

void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (!w_prymitywie)
        ++liczba_bledow;
    dopisz({rodzaj::vertex, 0, 0, {x, y, z, 1.0}});
}

void GLAPIENTRY glEnable(GLenum cap) { dopisz({rodzaj::enable, cap}); }

void GLAPIENTRY glDisable(GLenum cap) { dopisz({rodzaj::disable, cap}); }

void GLAPIENTRY glLightModeli(GLenum pname, GLint param)
{
    dopisz({rodzaj::light_model, pname, 0, {static_cast<double>(param), 0, 0, 0}});
}

void GLAPIENTRY glLightfv(GLenum light, GLenum pname, const GLfloat* params)
{
    dopisz({rodzaj::light, light, pname, {params[0], params[1], params[2], params[3]}});
}

void GLAPIENTRY glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    dopisz({rodzaj::clear_color, 0, 0, {r, g, b, a}});
}

}  // extern "C"
