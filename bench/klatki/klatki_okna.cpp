// The frame benchmark's tables of generated maps: the real main window
// drawing them while the view turns, each frame beside its floor, and whole
// turns.

#include "tabele_klatek.h"

#include <numeric>

#include "okno_klatek.h"

using namespace lawka_klatek;

namespace {

// Whole turns of the view from no buffers at all, at the first row's
// client, stride and mode: the frames that build tiles as they come into
// view beside their floors, then the same turn again with every tile
// built. One line a turn after "T", on the standard output.
void pelne_obroty(TOpenGL& okno, int bok)
{
    // Two turns: the first starts with every buffer freed, so it builds tiles as they come into
    // view, and the second finds them already built.
    constexpr int obrotow = 2;
    // Frames in one turn, truncated toward zero; for example, a step of 5° would give 72 frames.
    const int klatek = static_cast<int>(360.0 / obrot_na_klatke);
    powierzchnia(okno)->makeCurrent();
    // Freed with the surface's context current, which stays current until the turns are done.
    obiekty::zwolnij_bufory();
    // Every turn starts from the same pitch and a yaw of 0, so both turns pass through the same
    // headings.
    okno.widok.spinx = pochylenie;
    okno.widok.spiny = 0;
    // The peak carries across every frame of both turns through klatka_i_podloga; nothing here
    // prints it.
    double szczyt = 0;
    for (int o = 1; o <= obrotow; ++o) {
        // The sums, the worst ratio and the count of building frames start again at zero for each
        // turn.
        chwila razem{}, razem_podlogi{};
        double najgorszy = 0;
        std::vector<double> stosunki;
        int budujacych = 0;
        for (int n = 0; n < klatek; ++n) {
            okno.widok.spiny += obrot_na_klatke;
            const std::size_t bufory = obiekty::pamiec_buforow();
            chwila klatka, podloga;
            klatka_i_podloga(okno, klatka, podloga, szczyt);
            // A frame counts as building only if buffer memory grew during it; the bool adds 0 or
            // 1.
            budujacych += obiekty::pamiec_buforow() > bufory;
            razem = {razem.sciana + klatka.sciana, razem.procesor + klatka.procesor};
            razem_podlogi = {razem_podlogi.sciana + podloga.sciana, razem_podlogi.procesor + podloga.procesor};
            // The CPU ratio of each frame over its own floor feeds the median and the worst
            // column.
            stosunki.push_back(klatka.procesor / podloga.procesor);
            najgorszy = std::max(najgorszy, stosunki.back());
        }
        // The "T" prefix lets tabela_klatek pick these lines out of the child's output for the
        // turns table.
        std::printf(
            "T| %s | %d | %d | %.2f s | %.2f s | %.2f s | %.2f s | %.2f× | %.2f× | %.2f× | %.2f× | %.0f MiB |\n",
            bok_do_tekstu(bok).c_str(), o, budujacych, razem.procesor, razem.sciana, razem_podlogi.procesor,
            razem_podlogi.sciana, razem.procesor / razem_podlogi.procesor, razem.sciana / razem_podlogi.sciana,
            mediana(stosunki), najgorszy, static_cast<double>(obiekty::pamiec_buforow()) / mib);
    }
    powierzchnia(okno)->doneCurrent();
}

}  // namespace

// One map's rows, and its line of the memory table after "M", on the
// standard output.
int klatki_mapy(int ile, int bok, int argc, char** argv)
{
    TAplikacja aplikacja(argc, argv);
    przygotuj_sterte();
    TOpenGL okno(QStringList{QString::fromLocal8Bit(argv[0])});
    przygotuj_okno(okno);

    const std::string mapa = plik_tymczasowy(std::to_string(bok) + ".ckrv");
    usun_przy_wyjsciu sprzatanie;
    sprzatanie.sciezki.push_back(mapa);
    zapisz_mape(mapa, bok);
    // Resident size with the map written but not loaded; the M line's peaks are measured over
    // this.
    const double przed = pamiec_procesu("VmRSS");
    // Resets the high-water mark, so the stride peaks cover only the load and the frames.
    wyzeruj_szczyt_pamieci();
    okno.nazwa_pliku(QString::fromStdString(mapa));

    std::vector<wiersz_klatek> wiersze;
    // Eight rows: two clients × two strides × two modes, with the client outermost, so only two
    // resizes happen.
    for (const QSize klient : {QSize(615, 491), QSize(1920, 1080)})
        for (const int krok : {1, 2})
            for (const char* tryb : {"siatka", "wypelnienie"})
                wiersze.push_back({klient, krok, tryb, {}, {}});
    // Stride 1 and stride 2 keep separate peaks; only stride 1's reaches the M line.
    double szczyt_krok_1 = 0, szczyt_krok_2 = 0;
    for (wiersz_klatek& w : wiersze) {
        if (powierzchnia(okno)->size() != w.klient)
            ustaw_rozmiar(okno, w.klient.width(), w.klient.height());
        obiekty::ustaw_precyzje(w.krok);
        obiekty::ustaw_tryb_rysowania(w.tryb);
        klatki_i_podloga(okno, ile, w, w.krok == 1 ? szczyt_krok_1 : szczyt_krok_2);
    }
    // Puts back the first row's client, stride and mode (615×491, 1, mesh), which the turns table
    // states.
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
    // Four bytes for each of size() × liczba_wierszy() heights, taken as the grid's share of the
    // peak.
    const double siatka = static_cast<double>(obiekty::wysokosci.size() * obiekty::wysokosci.liczba_wierszy() * 4);
    std::printf("M| %s | %.1f MiB | %.1f MiB | grid %+.1f MiB |\n", bok_do_tekstu(bok).c_str(), siatka / mib,
                (szczyt_krok_1 - przed) / mib, (szczyt_krok_1 - przed - siatka) / mib);
    // std::_Exit does not flush stdio, so the parent would otherwise lose the buffered lines.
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
        // Runs this program again in a fresh process for one map and collects its standard output;
        // if the run fails, the row says so.
        if (!uruchom_siebie({"--map-frames", std::to_string(ile), std::to_string(bok)}, wyjscie)) {
            std::printf("| %s | | | | the run failed | | | | | |\n", bok_do_tekstu(bok).c_str());
            continue;
        }
        std::size_t od = 0;
        // Splits the output at '\n'; a last line without a newline is dropped.
        for (std::size_t koniec; (koniec = wyjscie.find('\n', od)) != std::string::npos; od = koniec + 1) {
            const std::string linia = wyjscie.substr(od, koniec - od);
            // "M|" and "T|" lines keep their leading "|" and wait for the later tables; "| " rows
            // print now; anything else is dropped.
            if (linia.rfind("M|", 0) == 0)
                pamiec += linia.substr(1) + "\n";
            else if (linia.rfind("T|", 0) == 0)
                obroty += linia.substr(1) + "\n";
            else if (linia.rfind("| ", 0) == 0)
                std::printf("%s\n", linia.c_str());
        }
        std::fflush(stdout);
    }
    // Printed after every map has run, from the lines gathered above.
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
