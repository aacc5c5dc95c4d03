// The frame benchmark's frame tables: the real main window drawing
// generated maps and rasters while the view turns, each frame beside its
// floor, and whole turns.

#include "tabele_klatek.h"

#include <numeric>

#include "odcinki_terenu.h"
#include "pomiar_klatek.h"

using namespace lawka_klatek;

namespace {

// --- The frames -----------------------------------------------------------

// Makes the surface exactly w x h and waits until Qt has taken the size in.
void ustaw_rozmiar(TOpenGL& okno, int w, int h)
{
    const QSize brak = QSize(w, h) - powierzchnia(okno)->size();
    okno.resize(okno.size() + brak);
    for (int i = 0; i < 200 && powierzchnia(okno)->size() != QSize(w, h); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    powierzchnia(okno)->narysuj_klatke();
    QApplication::processEvents();
}

constexpr double pochylenie = 30.0;  // pitch, degrees
constexpr double obrot_na_klatke = 3.0;  // yaw, degrees a frame
constexpr int klatki_rozgrzewki = 2;

struct wiersz_klatek {
    QSize klient;
    int krok;
    const char* tryb;
    std::vector<chwila> klatki, podloga;
    std::vector<double> komorki = {};    // the cells each frame drew
    std::vector<double> zbudowane = {};  // the tiles each frame built
};

// One finished frame of the view as it stands, and right after it its
// floor: the frame's GL commands, its glDrawElements ranges with their
// arrays, captured once in a display list and replayed with nothing else
// done. szczyt gets the peak resident size over the frame itself, the
// list's memory left out.
void klatka_i_podloga(TOpenGL& okno, chwila& klatka, chwila& podloga, double& szczyt)
{
    const chwila start = teraz();
    okno.RysujScene();
    glFinish();
    const chwila koniec = teraz();
    szczyt = std::max(szczyt, pamiec_procesu("VmHWM"));
    const GLuint lista = glGenLists(1);
    glNewList(lista, GL_COMPILE_AND_EXECUTE);
    okno.RysujScene();
    glEndList();
    glFinish();
    const chwila przed = teraz();
    glCallList(lista);
    glFinish();
    const chwila po = teraz();
    glDeleteLists(lista, 1);
    wyzeruj_szczyt_pamieci();
    klatka = koniec - start;
    podloga = po - przed;
}

std::size_t zbudowanych_platow()
{
    const obiekty::liczniki_budowy& l = obiekty::zbudowane_platy;
    return l.po_punktach + l.ogolnie + l.zgrubnie;
}

// The view turning: frame after frame, each beside its floor.
void klatki_i_podloga(TOpenGL& okno, int ile, wiersz_klatek& w, double& szczyt, double nachylenie = pochylenie)
{
    powierzchnia(okno)->makeCurrent();
    okno.widok.spinx = nachylenie;
    okno.widok.spiny = 0;
    wyzeruj_szczyt_pamieci();
    for (int n = -klatki_rozgrzewki; n < ile; ++n) {
        okno.widok.spiny += obrot_na_klatke;
        chwila klatka, podloga;
        const std::size_t przed = zbudowanych_platow();
        klatka_i_podloga(okno, klatka, podloga, szczyt);
        if (n >= 0) {
            w.klatki.push_back(klatka);
            w.podloga.push_back(podloga);
            w.komorki.push_back(static_cast<double>(obiekty::komorki_klatki()));
            w.zbudowane.push_back(static_cast<double>(zbudowanych_platow() - przed));
        }
    }
    powierzchnia(okno)->doneCurrent();
}

// Whole turns of the view from no buffers at all, at the first row's
// client, stride and mode: the frames that build tiles as they come into
// view beside their floors, then the same turn again with every tile
// built. One line a turn after "T", on the standard output.
void pelne_obroty(TOpenGL& okno, int bok)
{
    constexpr int obrotow = 2;
    const int klatek = static_cast<int>(360.0 / obrot_na_klatke);
    powierzchnia(okno)->makeCurrent();
    obiekty::zwolnij_bufory();
    okno.widok.spinx = pochylenie;
    okno.widok.spiny = 0;
    double szczyt = 0;
    for (int o = 1; o <= obrotow; ++o) {
        chwila razem{}, razem_podlogi{};
        double najgorszy = 0;
        std::vector<double> stosunki;
        int budujacych = 0;
        for (int n = 0; n < klatek; ++n) {
            okno.widok.spiny += obrot_na_klatke;
            const std::size_t bufory = obiekty::pamiec_buforow();
            chwila klatka, podloga;
            klatka_i_podloga(okno, klatka, podloga, szczyt);
            budujacych += obiekty::pamiec_buforow() > bufory;
            razem = {razem.sciana + klatka.sciana, razem.procesor + klatka.procesor};
            razem_podlogi = {razem_podlogi.sciana + podloga.sciana, razem_podlogi.procesor + podloga.procesor};
            stosunki.push_back(klatka.procesor / podloga.procesor);
            najgorszy = std::max(najgorszy, stosunki.back());
        }
        std::printf("T| %s | %d | %d | %.2f s | %.2f s | %.2f s | %.2f s | %.2f× | %.2f× | %.2f× | %.2f× | %.0f MiB |\n",
                    bok_do_tekstu(bok).c_str(), o, budujacych, razem.procesor, razem.sciana, razem_podlogi.procesor,
                    razem_podlogi.sciana, razem.procesor / razem_podlogi.procesor, razem.sciana / razem_podlogi.sciana,
                    mediana(stosunki), najgorszy, static_cast<double>(obiekty::pamiec_buforow()) / mib);
    }
    powierzchnia(okno)->doneCurrent();
}

// The window shown as the frame rows want it: no maximise, no redraw timer
// (the rows draw their own frames), the terrain on, band colouring on, the
// light off.
void przygotuj_okno(TOpenGL& okno)
{
    okno.show();
    skladnik<QTimer>(okno, "AutoRun")->stop();
    skladnik<QTimer>(okno, "Timer1")->stop();
    QApplication::processEvents();
    skladnik<QAction>(okno, "Teren1")->setChecked(true);
    obiekty::ustaw_kolorowanie(true);
    skladnik<QAction>(okno, "Ustawowietlenie1")->setChecked(false);
}

}  // namespace

// One map's rows, and its line of the memory table after "M", on the
// standard output.
int klatki_mapy(int ile, int bok, int argc, char** argv)
{
    TAplikacja aplikacja(argc, argv); przygotuj_sterte();
    TOpenGL okno(QStringList{QString::fromLocal8Bit(argv[0])});
    przygotuj_okno(okno);

    const std::string mapa = plik_tymczasowy(std::to_string(bok) + ".ckrv");
    usun_przy_wyjsciu sprzatanie;
    sprzatanie.sciezki.push_back(mapa);
    zapisz_mape(mapa, bok);
    const double przed = pamiec_procesu("VmRSS");
    wyzeruj_szczyt_pamieci();
    okno.nazwa_pliku(QString::fromStdString(mapa));

    std::vector<wiersz_klatek> wiersze;
    for (const QSize klient : {QSize(615, 491), QSize(1920, 1080)})
        for (const int krok : {1, 2})
            for (const char* tryb : {"siatka", "wypelnienie"})
                wiersze.push_back({klient, krok, tryb, {}, {}});
    double szczyt_krok_1 = 0, szczyt_krok_2 = 0;
    for (wiersz_klatek& w : wiersze) {
        if (powierzchnia(okno)->size() != w.klient)
            ustaw_rozmiar(okno, w.klient.width(), w.klient.height());
        obiekty::ustaw_precyzje(w.krok);
        obiekty::ustaw_tryb_rysowania(w.tryb);
        klatki_i_podloga(okno, ile, w, w.krok == 1 ? szczyt_krok_1 : szczyt_krok_2);
    }
    ustaw_rozmiar(okno, wiersze.front().klient.width(), wiersze.front().klient.height());
    obiekty::ustaw_precyzje(wiersze.front().krok);
    obiekty::ustaw_tryb_rysowania(wiersze.front().tryb);
    pelne_obroty(okno, bok);
    for (const wiersz_klatek& w : wiersze) {
        const chwila k = mediana_ms(w.klatki), p = mediana_ms(w.podloga);
        std::printf("| %s | %d | %s | %d×%d | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.2f× | %.2f× |\n",
                    bok_do_tekstu(bok).c_str(), w.krok, std::string(w.tryb) == "siatka" ? "mesh" : "fill",
                    w.klient.width(), w.klient.height(), k.procesor, k.sciana, p.procesor, p.sciana,
                    k.procesor / p.procesor, k.sciana / p.sciana);
    }
    const double siatka = static_cast<double>(obiekty::wysokosci.size() * obiekty::wysokosci.liczba_wierszy() * 4);
    std::printf("M| %s | %.1f MiB | %.1f MiB | grid %+.1f MiB |\n", bok_do_tekstu(bok).c_str(), siatka / mib,
                (szczyt_krok_1 - przed) / mib, (szczyt_krok_1 - przed - siatka) / mib);
    std::fflush(stdout);
    std::_Exit(0);  // the window and the GL need no tidying
}

#ifdef MELVAN_GDAL
// A full SRTM 1" tile seen whole: the start view (edge-on) and from above,
// the yaw turning, strides 1, 2 and 6, mesh, both clients; the table's
// rows on the standard output.
int klatki_rastra(int ile, int argc, char** argv)
{
    const std::string folder = plik_tymczasowy("kafel");
    std::filesystem::create_directories(folder);
    const std::string hgt = folder + "/N49E020.hgt";
    zapisz_hgt(hgt, 3601);
    TAplikacja aplikacja(argc, argv); przygotuj_sterte();
    import_rastra::zarejestruj_import_rastrow();
    // Loaded as the program's start loads it.
    TOpenGL okno(QList<QByteArray>{QByteArray(argv[0]), "'" + QByteArray::fromStdString(hgt) + "'"});
    przygotuj_okno(okno);

    std::printf("A 3601² SRTM 1″ tile seen whole: the view turning (the yaw advancing %.0f° a frame from the start "
                "view's distance), edge-on as at start and from above, mesh, band colouring on, light off; median of "
                "%d frames after %d of warm-up, each beside its floor as above.\n\n",
                obrot_na_klatke, ile, klatki_rozgrzewki);
    naglowek_tabeli({"view", "stride", "client", "frame CPU", "frame wall", "floor CPU", "floor wall", "CPU ratio",
                     "wall ratio"});
    std::fflush(stdout);
    double szczyt = 0;
    for (const QSize klient : {QSize(615, 491), QSize(1920, 1080)}) {
        ustaw_rozmiar(okno, klient.width(), klient.height());
        for (const double nachylenie : {0.0, 90.0})
            for (const int krok : {1, 2, 6}) {
                wiersz_klatek w{klient, krok, "siatka", {}, {}};
                obiekty::ustaw_precyzje(krok);
                obiekty::ustaw_tryb_rysowania(w.tryb);
                klatki_i_podloga(okno, ile, w, szczyt, nachylenie);
                const chwila k = mediana_ms(w.klatki), p = mediana_ms(w.podloga);
                std::printf("| %s | %d | %d×%d | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.2f× | %.2f× |\n",
                            nachylenie == 0.0 ? "start (edge-on)" : "from above", krok, klient.width(),
                            klient.height(), k.procesor, k.sciana, p.procesor, p.sciana, k.procesor / p.procesor,
                            k.sciana / p.sciana);
                std::fflush(stdout);
            }
    }
    std::printf("\n");
    std::fflush(stdout);
    std::filesystem::remove_all(folder);
    std::_Exit(0);  // the window and the GL need no tidying
}

// A raster's level of detail: a full tile and a mosaic of nine seen whole
// (the start view, pitched 30°) and zoomed in (twenty presses of "+" from
// it, pitched 30°), the yaw turning, strides 1 and 2, mesh,
// both clients; beside the bundled sample map at stride 1 in the same
// client. The cells drawn are the frame's median; the buffers' memory is
// beside what the same view holds drawn in full.
int klatki_szczegolow(int ile, const char* probka, int argc, char** argv)
{
    const std::string folder = plik_tymczasowy("mozaika");
    std::filesystem::create_directories(folder);
    std::vector<std::string> kafle;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            kafle.push_back(folder + "/N" + std::to_string(49 + r) + "E0" + std::to_string(20 + c) + ".hgt");
            zapisz_hgt(kafle.back(), 3601);
        }
    TAplikacja aplikacja(argc, argv);
    import_rastra::zarejestruj_import_rastrow();
    TOpenGL okno(QList<QByteArray>{QByteArray(argv[0])});
    przygotuj_okno(okno);

    std::printf("Level of detail: the view turning (the yaw advancing %.0f° a frame), pitched 30°, mesh, band "
                "colouring on, light off; median of %d frames after %d of warm-up, each beside its floor as above. "
                "\"whole\" is the start view; \"near\" is twenty presses of \"+\" from it. Cells: the "
                "frame's drawn cells (a coarse tile's lattice cells one each) and the window's pixels per cell; "
                "tiles built: over the timed frames, as the turning view changes their levels. "
                "Sample: the frame over that of the bundled 256² sample map at stride 1 in the same client "
                "(CPU). Buffers: the bytes the last view's tiles hold, built alone, beside the same view drawn in full.\n\n",
                obrot_na_klatke, ile, klatki_rozgrzewki);
    naglowek_tabeli({"map", "view", "stride", "client", "cells", "pixels a cell", "tiles built", "frame CPU",
                     "frame wall", "floor CPU", "CPU ratio", "over sample", "buffers", "in full"});
    std::fflush(stdout);
    struct mapa {
        const char* nazwa;
        QList<QByteArray> pliki;
    };
    std::vector<mapa> mapy{{"sample 256²", {QByteArray(probka)}}, {"tile 3601²", {}}, {"mosaic 10801²", {}}};
    mapy[1].pliki.push_back(QByteArray::fromStdString(kafle[4]));
    for (const std::string& k : kafle)
        mapy[2].pliki.push_back(QByteArray::fromStdString(k));
    std::map<int, double> probki;  // the sample's frame CPU by client width
    for (const mapa& m : mapy) {
        okno.otworz_mapy(m.pliki);
        QApplication::processEvents();
        const bool probka_mapy = &m == &mapy.front();
        for (const QSize klient : {QSize(615, 491), QSize(1920, 1080)}) {
            ustaw_rozmiar(okno, klient.width(), klient.height());
            for (const bool blisko : {false, true}) {
                if (probka_mapy && blisko)
                    continue;
                for (const int krok : {1, 2}) {
                    if (probka_mapy && krok != 1)
                        continue;
                    wiersz_klatek w{klient, krok, "siatka", {}, {}};
                    obiekty::ustaw_precyzje(krok);
                    obiekty::ustaw_tryb_rysowania(w.tryb);
                    // A raster from its start view, near twenty presses of "+"
                    // on; the sample where it starts.
                    okno.widok.Odleglosc = -800;
                    widok_startowy(okno.widok);
                    for (int i = 0; blisko && i < 20; ++i)
                        wpisz_znak(okno.widok, U'+');
                    double szczyt = 0;
                    klatki_i_podloga(okno, ile, w, szczyt);
                    powierzchnia(okno)->makeCurrent();
                    // The last view's buffers alone, and drawn in full.
                    obiekty::zwolnij_bufory();
                    okno.RysujScene();
                    const std::size_t bufory = obiekty::pamiec_buforow();
                    const bool szczegoly = obiekty::poziomy_szczegolow;
                    obiekty::poziomy_szczegolow = false;
                    okno.RysujScene();
                    glFinish();
                    const std::size_t w_pelni = obiekty::pamiec_buforow();
                    obiekty::poziomy_szczegolow = szczegoly;
                    obiekty::zwolnij_bufory();
                    powierzchnia(okno)->doneCurrent();
                    const chwila k = mediana_ms(w.klatki), p = mediana_ms(w.podloga);
                    if (probka_mapy)
                        probki[klient.width()] = k.procesor;
                    const double c = mediana(w.komorki);
                    std::printf("| %s | %s | %d | %d×%d | %.0f | %.1f | %.0f | %.1f ms | %.1f ms | %.1f ms | %.2f× | "
                                "%.2f× | %.1f MiB | %.1f MiB |\n",
                                m.nazwa, blisko ? "near" : "whole", krok, klient.width(), klient.height(), c,
                                static_cast<double>(klient.width()) * klient.height() / std::max(1.0, c),
                                std::accumulate(w.zbudowane.begin(), w.zbudowane.end(), 0.0), k.procesor,
                                k.sciana, p.procesor, k.procesor / p.procesor, k.procesor / probki[klient.width()],
                                static_cast<double>(bufory) / mib, static_cast<double>(w_pelni) / mib);
                    std::fflush(stdout);
                }
            }
        }
    }
    std::printf("\n");
    std::fflush(stdout);
    std::filesystem::remove_all(folder);
    std::_Exit(0);  // the window and the GL need no tidying
}
#endif

// The whole frame as the running window shows it: drawn into the surface's
// own window and presented by the buffer swap, finished with glFinish. Beside
// it the empty frame's floor (a bare clear and swap of the same window, the
// least a shown frame costs) and the scene's floor (its GL commands replayed
// from a display list, no swap). The sample map turning, and the frame with
// nothing to draw ("Teren" off), at both clients.
int klatki_calosci(int ile, const char* probka, int argc, char** argv)
{
    TAplikacja aplikacja(argc, argv); przygotuj_sterte();
    TOpenGL okno(QList<QByteArray>{QByteArray(argv[0]), "'" + QByteArray(probka) + "'"});
    przygotuj_okno(okno);
    std::printf("The whole frame: drawn into the surface's window and presented by its buffer swap, finished "
                "with glFinish, the view turning (pitch %.0f°, the yaw advancing %.0f° a frame), stride 2, mesh, "
                "band colouring on, light off; median of %d frames after %d of warm-up. Bare: a glClear and the "
                "swap of the same window, nothing else (the empty frame's floor). Scene floor: the frame's GL "
                "commands replayed from a display list, no swap, as in the tables above. Empty: \"Teren\" off. "
                "The last column: the frame over its scene floor plus the bare frame.\n\n",
                pochylenie, obrot_na_klatke, ile, klatki_rozgrzewki);
    naglowek_tabeli({"client", "bare CPU", "bare wall", "empty CPU", "empty wall", "empty over bare (CPU)",
                     "sample CPU", "sample wall", "scene floor CPU", "sample over floor + bare (CPU)"});
    std::fflush(stdout);
    obiekty::ustaw_precyzje(2);
    const auto klatki = [&](auto&& klatka) {
        std::vector<chwila> czasy;
        for (int n = -klatki_rozgrzewki; n < ile; ++n) {
            okno.widok.spiny += obrot_na_klatke;
            const chwila start = teraz();
            klatka();
            glFinish();
            if (n >= 0)
                czasy.push_back(teraz() - start);
        }
        return mediana_ms(czasy);
    };
    for (const QSize klient : {QSize(615, 491), QSize(1920, 1080)}) {
        ustaw_rozmiar(okno, klient.width(), klient.height());
        okno.widok.spinx = pochylenie;
        TPowierzchnia& p = *powierzchnia(okno);
        QAction& teren = *skladnik<QAction>(okno, "Teren1");
        p.makeCurrent();
        const chwila nagi = klatki([&] {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            p.context()->swapBuffers(p.context()->surface());
        });
        teren.setChecked(false);
        const chwila pusta = klatki([&] { p.narysuj_klatke(); });
        teren.setChecked(true);
        const chwila probki = klatki([&] { p.narysuj_klatke(); });
        p.makeCurrent();
        wiersz_klatek w{klient, 2, "siatka", {}, {}};
        double szczyt = 0;
        klatki_i_podloga(okno, ile, w, szczyt);
        const chwila podloga = mediana_ms(w.podloga);
        std::printf("| %d×%d | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.2f× | %.1f ms | %.1f ms | %.1f ms | %.2f× |\n",
                    klient.width(), klient.height(), nagi.procesor, nagi.sciana, pusta.procesor, pusta.sciana,
                    pusta.procesor / nagi.procesor, probki.procesor, probki.sciana, podloga.procesor,
                    probki.procesor / (podloga.procesor + nagi.procesor));
        std::fflush(stdout);
    }
    std::printf("\n");
    std::fflush(stdout);
    std::_Exit(0);  // the window and the GL need no tidying
}

// Each map in a process of its own, so that its memory is all its own.
void tabela_klatek(int ile, const std::vector<int>& boki)
{
    std::printf("Frames: the view turning (pitch %.0f°, the yaw advancing %.0f° a frame from the start view's "
                "distance), band colouring on, light off; each frame finished with glFinish; median of %d frames "
                "after %d of warm-up. The floor replays each of the same frames, captured once in a display "
                "list, with nothing else done, right after the frame; the ratio is the frame's over its floor.\n\n",
                pochylenie, obrot_na_klatke, ile, klatki_rozgrzewki);
    naglowek_tabeli({"map", "stride", "mode", "client", "frame CPU", "frame wall", "floor CPU", "floor wall",
                     "CPU ratio", "wall ratio"});
    std::fflush(stdout);
    std::string pamiec, obroty;
    for (const int bok : boki) {
        std::string wyjscie;
        if (!uruchom_siebie({"--map-frames", std::to_string(ile), std::to_string(bok)}, wyjscie)) {
            std::printf("| %s | | | | the run failed | | | | | |\n", bok_do_tekstu(bok).c_str());
            continue;
        }
        std::size_t od = 0;
        for (std::size_t koniec; (koniec = wyjscie.find('\n', od)) != std::string::npos; od = koniec + 1) {
            const std::string linia = wyjscie.substr(od, koniec - od);
            if (linia.rfind("M|", 0) == 0)
                pamiec += linia.substr(1) + "\n";
            else if (linia.rfind("T|", 0) == 0)
                obroty += linia.substr(1) + "\n";
            else if (linia.rfind("| ", 0) == 0)
                std::printf("%s\n", linia.c_str());
        }
        std::fflush(stdout);
    }
    std::printf("\nPeak memory of the frames at stride 1 (both clients, both modes, the floors' lists left out), "
                "over the bare window's, each map in a fresh process:\n\n");
    naglowek_tabeli({"map", "grid", "peak over the bare window", "of it beside the grid"});
    std::printf("%s\n", pamiec.c_str());
    std::printf("Whole turns from no buffers (stride 1, mesh, 615×491, the yaw advancing %.0f° a frame, each "
                "frame beside its floor as above): the first turn builds each tile as it comes into view, the "
                "second finds them built:\n\n",
                obrot_na_klatke);
    naglowek_tabeli({"map", "turn", "frames that built", "turn CPU", "turn wall", "floors CPU", "floors wall",
                     "CPU ratio", "wall ratio", "median frame CPU ratio", "worst frame CPU ratio", "buffers after"});
    std::printf("%s\n", obroty.c_str());
    std::fflush(stdout);
}

