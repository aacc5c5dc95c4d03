// The frame benchmark's tables of a raster's frames (a full tile seen whole,
// the level of detail) and of the whole frame of the window, swap included.

#include "tabele_klatek.h"

#include <filesystem>
#include <map>
#include <numeric>

#include "okno_klatek.h"

using namespace lawka_klatek;

// The whole frame as the running window shows it: drawn into the surface's
// own window and presented by the buffer swap, finished with glFinish. Beside
// it the empty frame's floor (a bare clear and swap of the same window, the
// least a shown frame costs) and the scene's floor (its GL commands replayed
// from a display list, no swap). The sample map turning, and the frame with
// nothing to draw ("Teren" off), at both clients.
int klatki_calosci(int ile, const char* probka, int argc, char** argv)
{
    TAplikacja aplikacja(argc, argv);
    przygotuj_sterte();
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
    TAplikacja aplikacja(argc, argv);
    przygotuj_sterte();
    import_rastra::zarejestruj_import_rastrow();
    // Loaded as the program's start loads it.
    TOpenGL okno(QList<QByteArray>{QByteArray(argv[0]), "'" + QByteArray::fromStdString(hgt) + "'"});
    przygotuj_okno(okno);

    std::printf("A 3601² SRTM 1″ tile seen whole: the view turning (the yaw advancing %.0f° a frame from the start "
                "view's distance), edge-on as at start and from above, mesh, band colouring on, light off; median of "
                "%d frames after %d of warm-up, each beside its floor as above.\n\n",
                obrot_na_klatke, ile, klatki_rozgrzewki);
    naglowek_tabeli(
        {"view", "stride", "client", "frame CPU", "frame wall", "floor CPU", "floor wall", "CPU ratio", "wall ratio"});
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
                            nachylenie == 0.0 ? "start (edge-on)" : "from above", krok, klient.width(), klient.height(),
                            k.procesor, k.sciana, p.procesor, p.sciana, k.procesor / p.procesor, k.sciana / p.sciana);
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

    std::printf(
        "Level of detail: the view turning (the yaw advancing %.0f° a frame), pitched 30°, mesh, band "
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
                                std::accumulate(w.zbudowane.begin(), w.zbudowane.end(), 0.0), k.procesor, k.sciana,
                                p.procesor, k.procesor / p.procesor, k.procesor / probki[klient.width()],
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
