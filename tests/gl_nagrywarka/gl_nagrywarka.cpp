/*
 * Stands in for OpenGL in tests: each GL entry point below appends a wywolanie to a shared log and
 * updates a little shared state (current colour, begin/end nesting, client arrays, matrices,
 * viewport), and misuse adds to an error count instead of failing. The query helpers in nagrywarka
 * then read the log back as primitives, colours or readable text. wyczysc_wywolania snapshots the
 * current colour as the starting colour, which prymitywy replays from, so it should run before the
 * drawing under test.
 */
#include "gl_nagrywarka.h"

#include <algorithm>
#include <sstream>

namespace nagrywarka {

namespace {

// Every recorded call, in call order; emptied only by wyczysc_wywolania.
std::vector<wywolanie> zapis;
kolor biezacy{1.0f, 1.0f, 1.0f};
// Colour in effect when recording started, so vertices drawn before any glColor still get the
// colour left by earlier drawing.
kolor na_poczatku{1.0f, 1.0f, 1.0f};
// True between glBegin and glEnd; a nested glBegin, an unmatched glEnd or a vertex outside a
// primitive each count one error.
bool w_prymitywie = false;
int liczba_bledow = 0;
int liczba_rysowan_z_tablic = 0;

constexpr std::array<float, 16> jednostkowa{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Default projection scales x, y and z by 1e-9 and leaves w at 1.
constexpr std::array<float, 16> pomniejszenie{1e-9f, 0, 0, 0, 0, 1e-9f, 0, 0, 0, 0, 1e-9f, 0, 0, 0, 0, 1};
std::array<float, 16> macierz_widoku = jednostkowa;
std::array<float, 16> macierz_rzutu = pomniejszenie;
// Viewport in GL_VIEWPORT order (x, y, width, height): 615 by 491 pixels.
constexpr std::array<int, 4> okno_startu{0, 0, 615, 491};
std::array<int, 4> okno = okno_startu;

// Client array state; wlaczona survives glVertexPointer and glColorPointer, which replace only the
// other fields.
struct tablica {
    bool wlaczona = false;
    GLint rozmiar = 0;
    GLenum typ = 0;
    const void* dane = nullptr;
};
tablica tablica_wierzcholkow, tablica_kolorow;

// Reads component k of element i as tightly packed data: with rozmiar 3, i = 2 and k = 1 it reads
// index 7. An unknown type counts an error and yields 0.
double element(const tablica& t, GLuint i, int k)
{
    switch (t.typ) {
    case GL_INT: return static_cast<const GLint*>(t.dane)[i * t.rozmiar + k];
    case GL_FLOAT: return static_cast<const GLfloat*>(t.dane)[i * t.rozmiar + k];
    case GL_DOUBLE: return static_cast<const GLdouble*>(t.dane)[i * t.rozmiar + k];
    case GL_SHORT: return static_cast<const GLshort*>(t.dane)[i * t.rozmiar + k];
    default: ++liczba_bledow; return 0;
    }
}

void dopisz(const wywolanie& w) { zapis.push_back(w); }

}  // namespace

// Resets the current colour to white before clearing, so the new starting colour is white;
// wyczysc_wywolania alone keeps the current colour.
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
    liczba_rysowan_z_tablic = 0;
}

const std::vector<wywolanie>& wywolania() { return zapis; }

// Replays the log: glColor and array colours change the colour, each begin opens a primitive, and
// each vertex takes the colour at that point. Vertices logged before any begin are dropped.
std::vector<prymityw> prymitywy()
{
    std::vector<prymityw> wynik;
    kolor k = na_poczatku;
    for (const auto& w : zapis) {
        if (w.co == rodzaj::color || w.co == rodzaj::kolor_tablicy)
            k = {static_cast<float>(w.v[0]), static_cast<float>(w.v[1]), static_cast<float>(w.v[2])};
        if (w.co == rodzaj::begin)
            wynik.push_back({w.nazwa, {}});
        if (w.co == rodzaj::vertex && !wynik.empty())
            wynik.back().wierzcholki.push_back({{w.v[0], w.v[1], w.v[2]}, k});
    }
    return wynik;
}

// Only glColor calls; colours read from a colour array are not included.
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

// Prints nazwa, nazwa2 only when nonzero, then every value of v: glColor3f(1, 0, 0) gives
// "glColor(0, 1, 0, 0, 1)".
std::string opis(const wywolanie& w)
{
    static const char* nazwy[] = {"glBegin",   "glEnd",        "glColor", "glVertex",     "glEnable",
                                  "glDisable", "glLightModel", "glLight", "glClearColor", "colour array"};
    std::ostringstream s;
    s << nazwy[static_cast<int>(w.co)] << "(" << w.nazwa;
    if (w.nazwa2)
        s << ", " << w.nazwa2;
    for (double x : w.v)
        s << ", " << x;
    s << ")";
    return s.str();
}

// Splits strips, lines and quads into one element each: a 4-vertex strip gives 3 lines, 5 GL_LINES
// vertices give 2 (the last is dropped), and 6 quad vertices give 1 quad. Other modes pass through
// whole.
std::vector<prymityw> elementy(const std::vector<prymityw>& p)
{
    std::vector<prymityw> wynik;
    for (const auto& pr : p) {
        const auto& w = pr.wierzcholki;
        switch (pr.tryb) {
        case GL_LINE_STRIP:
            for (std::size_t i = 1; i < w.size(); ++i)
                wynik.push_back({GL_LINES, {w[i - 1], w[i]}});
            break;
        case GL_LINES:
            for (std::size_t i = 1; i < w.size(); i += 2)
                wynik.push_back({GL_LINES, {w[i - 1], w[i]}});
            break;
        case GL_QUADS:
            for (std::size_t i = 3; i < w.size(); i += 4)
                wynik.push_back({GL_QUADS, {w[i - 3], w[i - 2], w[i - 1], w[i]}});
            break;
        default: wynik.push_back(pr);
        }
    }
    return wynik;
}

void ustaw_macierze(const std::array<float, 16>& widok, const std::array<float, 16>& rzut)
{
    macierz_widoku = widok;
    macierz_rzutu = rzut;
}

// Restores matrices and viewport, which wyczysc leaves untouched.
void domyslne_macierze()
{
    ustaw_macierze(jednostkowa, pomniejszenie);
    okno = okno_startu;
}

void ustaw_okno(const std::array<int, 4>& o) { okno = o; }

int rysowan_z_tablic() { return liczba_rysowan_z_tablic; }

}  // namespace nagrywarka

using namespace nagrywarka;

extern "C" {

// The call is logged even when it counts an error.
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

// Logged even outside a primitive; prymitywy adds it to whichever primitive was opened last.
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

void GLAPIENTRY glScaled(GLdouble x, GLdouble y, GLdouble z) { dopisz({rodzaj::scale, 0, 0, {x, y, z, 0}}); }

void GLAPIENTRY glDisable(GLenum cap) { dopisz({rodzaj::disable, cap}); }

void GLAPIENTRY glLightModeli(GLenum pname, GLint param)
{
    dopisz({rodzaj::light_model, pname, 0, {static_cast<double>(param), 0, 0, 0}});
}

void GLAPIENTRY glLightfv(GLenum light, GLenum pname, const GLfloat* params)
{
    dopisz({rodzaj::light, light, pname, {params[0], params[1], params[2], params[3]}});
}

// The current colour always reports alpha 1 and each matrix copies 16 floats; any other name
// counts an error and leaves params as they were.
void GLAPIENTRY glGetFloatv(GLenum pname, GLfloat* params)
{
    switch (pname) {
    case GL_CURRENT_COLOR:
        params[0] = biezacy[0];
        params[1] = biezacy[1];
        params[2] = biezacy[2];
        params[3] = 1.0f;
        break;
    case GL_MODELVIEW_MATRIX: std::copy(macierz_widoku.begin(), macierz_widoku.end(), params); break;
    case GL_PROJECTION_MATRIX: std::copy(macierz_rzutu.begin(), macierz_rzutu.end(), params); break;
    default: ++liczba_bledow;
    }
}

void GLAPIENTRY glGetIntegerv(GLenum pname, GLint* params)
{
    if (pname == GL_VIEWPORT)
        std::copy(okno.begin(), okno.end(), params);
    else
        ++liczba_bledow;
}

// Any cap other than GL_VERTEX_ARRAY selects the colour array.
void GLAPIENTRY glEnableClientState(GLenum cap)
{
    (cap == GL_VERTEX_ARRAY ? tablica_wierzcholkow : tablica_kolorow).wlaczona = true;
}

void GLAPIENTRY glDisableClientState(GLenum cap)
{
    (cap == GL_VERTEX_ARRAY ? tablica_wierzcholkow : tablica_kolorow).wlaczona = false;
}

// A nonzero stride counts an error, but the pointer is still stored and element reads it as
// packed.
void GLAPIENTRY glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* ptr)
{
    if (stride != 0)
        ++liczba_bledow;
    tablica_wierzcholkow = {tablica_wierzcholkow.wlaczona, size, type, ptr};
}

void GLAPIENTRY glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* ptr)
{
    if (stride != 0)
        ++liczba_bledow;
    tablica_kolorow = {tablica_kolorow.wlaczona, size, type, ptr};
}

// Expands the indices into begin, an optional array colour and a vertex per index, then end, so
// prymitywy and elementy treat it like immediate mode. Array colours do not change biezacy. An
// unsupported index type counts an error and uses index 0.
void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices)
{
    if (w_prymitywie || !tablica_wierzcholkow.wlaczona || tablica_wierzcholkow.rozmiar != 3 ||
        (tablica_kolorow.wlaczona && tablica_kolorow.rozmiar != 3))
        ++liczba_bledow;
    // Counted even when the draw also counted an error.
    ++liczba_rysowan_z_tablic;
    dopisz({rodzaj::begin, mode});
    for (GLsizei n = 0; n < count; ++n) {
        GLuint i = 0;
        if (type == GL_UNSIGNED_SHORT)
            i = static_cast<const GLushort*>(indices)[n];
        else if (type == GL_UNSIGNED_INT)
            i = static_cast<const GLuint*>(indices)[n];
        else
            ++liczba_bledow;
        if (tablica_kolorow.wlaczona)
            dopisz({rodzaj::kolor_tablicy,
                    0,
                    0,
                    {element(tablica_kolorow, i, 0), element(tablica_kolorow, i, 1), element(tablica_kolorow, i, 2),
                     1.0}});
        dopisz({rodzaj::vertex,
                0,
                0,
                {element(tablica_wierzcholkow, i, 0), element(tablica_wierzcholkow, i, 1),
                 element(tablica_wierzcholkow, i, 2), 1.0}});
    }
    dopisz({rodzaj::end});
}

// Only logged; no helper here reads it back.
void GLAPIENTRY glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    dopisz({rodzaj::clear_color, 0, 0, {r, g, b, a}});
}

}  // extern "C"
