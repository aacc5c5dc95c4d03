// The frame benchmark's table of streamed rasters: the first picture as the
// user's start shows it, then the running window's view taken to the four
// corners and the middle, the viewer's peak memory over it all, the frames
// while blocks stream beside the same views once they have arrived, and how
// long each view waits for its full detail.

#include "tabele_klatek.h"

#include <cmath>
#include <optional>

#include "klient.h"
#include "okno_klatek.h"
#include "rastry_strumienia.h"

using namespace lawka_klatek;

namespace {

constexpr int klatki_ruchu = 40;      // a move's frames, its last at rest
constexpr int klatki_spoczynku = 10;  // a view's frames once whole, or when nothing streams
constexpr double obrot_ruchu = 72.0;  // the yaw a move turns, degrees
constexpr double pochylenie_celu = 45.0;
constexpr double komorek_celu = 1500.0;  // the file's cells the eye is away from a view's point
constexpr int klient_szer = 1920, klient_wys = 1080;

bool doczytuje()
{
    const obiekty::stan_doczytywania s = obiekty::doczytywanie_teraz();
    return s.w_drodze > 0 || s.czekajacych_platow > 0;
}

struct ustawienie {
    punkt_sceny cel;
    double odleglosc, spinx, spiny;
};

ustawienie ustawienie_widoku(const stan_widoku& w) { return {w.cel, w.odleglosc_celu, w.spinx, w.spiny}; }

void ustaw(stan_widoku& w, const ustawienie& u)
{
    w.cel = u.cel;
    w.odleglosc_celu = u.odleglosc;
    w.spinx = u.spinx;
    w.spiny = u.spiny;
}

// Step k of the move from a to b (k from 1; klatki_ruchu - 1 is b itself):
// the point and the pitch straight, the distance by equal ratios.
ustawienie w_drodze(const ustawienie& a, const ustawienie& b, int k)
{
    const double s = static_cast<double>(k) / (klatki_ruchu - 1);
    const auto miedzy = [s](double x, double y) { return x + (y - x) * s; };
    return {{miedzy(a.cel.x, b.cel.x), miedzy(a.cel.y, b.cel.y), miedzy(a.cel.z, b.cel.z)},
            a.odleglosc * std::pow(b.odleglosc / a.odleglosc, s),
            miedzy(a.spinx, b.spinx),
            miedzy(a.spiny, b.spiny)};
}

// The view's run, a step each frame shown: every frame's cost is the
// viewer's CPU and wall from the swap before it to its own.
class przejazd : public QObject {
public:
    przejazd(TOpenGL& okno, int bok, double sekundy) : okno_(okno), bok_(bok), sekundy_(sekundy) {}

    // The window drew its first picture: the run begins from its view.
    void zacznij()
    {
        ustaw_rozmiar(okno_, klient_szer, klient_wys);
        if (!okno_.widok.teren_rastra) {
            std::fprintf(stderr, "the window shows no raster\n");
            std::_Exit(1);
        }
        const teren_widoku& t = *okno_.widok.teren_rastra;
        const double szer = t.x_do - t.x_od, gleb = t.z_do - t.z_od;
        const double odleglosc = std::max(szer, gleb) * komorek_celu / bok_;
        double spiny = okno_.widok.spiny;
        for (const auto& [u, v] : {std::pair{0.02, 0.02}, {0.98, 0.02}, {0.98, 0.98}, {0.02, 0.98}, {0.5, 0.5}}) {
            const double x = t.x_od + u * szer, z = t.z_od + v * gleb, y = t.wysokosc(x, z);
            spiny += obrot_ruchu;
            cele_.push_back({{x, std::isfinite(y) ? y : (t.y_od + t.y_do) / 2, z}, odleglosc, pochylenie_celu, spiny});
        }
        strumieniowy_ = obiekty::doczytywanie_teraz().blokow > 0;
        QObject::connect(powierzchnia(okno_), &TPowierzchnia::klatka_pokazana, this, &przejazd::pokazana);
        poprzednia_ = teraz();
        nastepny_cel();
    }

private:
    enum class faza { ruch, spoczynek, powtorka };

    void nastepny_cel()
    {
        if (++cel_ == static_cast<int>(cele_.size()))
            koniec();
        poczatek_ = ustawienie_widoku(okno_.widok);
        strumien_.clear();
        powtorki_.clear();
        faza_ = faza::ruch;
        krok_ = 1;
        ustaw(okno_.widok, w_drodze(poczatek_, cele_[cel_], krok_));
    }

    // A move's frames on the way, then the view at rest: the move's last
    // frame comes to rest at the point.
    void ustaw_krok()
    {
        if (krok_ < klatki_ruchu - 1)
            ustaw(okno_.widok, w_drodze(poczatek_, cele_[cel_], krok_));
        else
            ustaw(okno_.widok, cele_[cel_]);
        if (krok_ == klatki_ruchu - 1 && faza_ == faza::ruch)
            spoczynek_od_ = teraz().sciana;
    }

    void pokazana()
    {
        const chwila t = teraz(), klatka = t - poprzednia_;
        poprzednia_ = t;
        const bool w_toku = doczytuje();
        switch (faza_) {
        case faza::ruch:
        case faza::spoczynek:
            if (w_toku)
                strumien_.push_back({std::min(krok_, klatki_ruchu - 1), klatka});
            if (krok_ < klatki_ruchu - 1) {
                ++krok_;
                break;
            }
            faza_ = faza::spoczynek;
            if (!strumieniowy_) {
                if (++krok_ < klatki_ruchu - 1 + klatki_spoczynku)
                    break;
                nastepny_cel();
                return;
            }
            if (w_toku && t.sciana - spoczynek_od_ < sekundy_) {
                ++krok_;
                break;
            }
            do_szczegolow_.push_back(w_toku ? -1.0 : t.sciana - spoczynek_od_);
            // The same views again, every block of them here now.
            faza_ = faza::powtorka;
            krok_ = 1;
            break;
        case faza::powtorka:
            powtorki_.push_back(klatka);
            if (krok_++ < klatki_ruchu - 1 + klatki_spoczynku)
                break;
            porownaj();
            nastepny_cel();
            return;
        }
        ustaw_krok();
    }

    // Each streaming frame beside the same view's frame once every block
    // was in (a view at rest beside the median of its frames at rest).
    void porownaj()
    {
        std::vector<chwila> spoczynek(powtorki_.begin() + klatki_ruchu - 2, powtorki_.end());
        const chwila u_celu = mediana_ms(spoczynek);
        for (const auto& [k, klatka] : strumien_) {
            strumien_ms_.push_back({klatka.sciana * 1e3, klatka.procesor * 1e3});
            po_ms_.push_back(
                k < klatki_ruchu - 1 ? chwila{powtorki_[k - 1].sciana * 1e3, powtorki_[k - 1].procesor * 1e3} : u_celu);
        }
    }

    // The peak, what streamed and the five waits on one line; the process
    // ends there.
    [[noreturn]] void koniec()
    {
        const obiekty::stan_doczytywania s = obiekty::doczytywanie_teraz();
        const auto mediana_z = [](const std::vector<chwila>& v, bool procesor) {
            std::vector<double> x;
            for (const chwila& c : v)
                x.push_back(procesor ? c.procesor : c.sciana);
            return x.empty() ? 0.0 : mediana(x);
        };
        std::printf("%.0f %zu %zu %zu %zu %.3f %.3f %.3f %.3f", pamiec_procesu("VmHWM"), s.blokow, s.wczytanych,
                    s.okien_wczytanych, strumien_ms_.size(), mediana_z(strumien_ms_, true), mediana_z(po_ms_, true),
                    mediana_z(strumien_ms_, false), mediana_z(po_ms_, false));
        for (const double d : do_szczegolow_)
            std::printf(" %.3f", d);
        std::printf("\n");
        std::fflush(stdout);
        std::_Exit(0);
    }

    TOpenGL& okno_;
    const int bok_;
    const double sekundy_;
    std::vector<ustawienie> cele_;
    bool strumieniowy_ = false;
    int cel_ = -1, krok_ = 0;
    faza faza_ = faza::ruch;
    ustawienie poczatek_{};
    chwila poprzednia_;
    double spoczynek_od_ = 0;
    std::vector<std::pair<int, chwila>> strumien_;  // this move's streaming frames: step, cost
    std::vector<chwila> powtorki_;                  // this move's views again
    std::vector<chwila> strumien_ms_, po_ms_;       // every move's, paired
    std::vector<double> do_szczegolow_;             // seconds, -1 past the limit
};

std::string sekundy_tekstem(double s) { return s < 0 ? "—" : (std::to_string(std::lround(s * 1e3)) + " ms"); }

}  // namespace

int widoki_strumienia(const char* raster, int bok, double sekundy, int argc, char** argv)
{
    nic_na_dysku();
    TAplikacja aplikacja(argc, argv);
    przygotuj_sterte();
    // As main does: the raster reader, started ahead.
    czytnik::zarejestruj_czytnik(MELVAN_CZYTNIK);
    czytnik::przygotuj_czytnik();
    TOpenGL okno(QList<QByteArray>{QByteArray(argv[0]), "'" + QByteArray(raster) + "'"});
    TOprogzie oprogzie(&okno);
    okno.Oprogzie = &oprogzie;
    // The client's size is the run's own, not the maximised window's.
    skladnik<QTimer>(okno, "AutoRun")->stop();
    przejazd p(okno, bok, sekundy);
    const QAction* const teren = skladnik<QAction>(okno, "Teren1");
    QMetaObject::Connection pierwsza;
    pierwsza = QObject::connect(powierzchnia(okno), &TPowierzchnia::klatka_pokazana, [&] {
        if (!teren->isChecked())
            return;
        QObject::disconnect(pierwsza);
        QTimer::singleShot(0, [&] { p.zacznij(); });
    });
    // A run that never shows the terrain, or hangs, fails rather than
    // holding the table up.
    QTimer::singleShot(static_cast<int>((5 * (sekundy + 60) + 180) * 1e3), [] { std::_Exit(1); });
    okno.show();
    return aplikacja.exec();
}

void tabela_strumienia(double sekundy)
{
    const std::vector<raster_strumienia> rastry = przygotuj_rastry_strumienia();
    std::printf("Streamed rasters, generated once into %s (reused while whole):\n\n",
                folder_rastrow_strumienia().c_str());
    for (const raster_strumienia& r : rastry)
        std::printf("- %s: %.0f MB, %s %.1f s\n", r.opis.c_str(), r.bajtow / 1e6,
                    r.z_pamieci ? "from the cache, written before in" : "written now in", r.sekundy);
    std::printf(
        "\nFirst picture: from the spawn of the program, run as the user runs it, to the first buffer swap with the "
        "terrain in it (one start, after one to bring the file into the page cache); CPU is the viewer's over all "
        "its threads plus its raster reader's by then; the ratios are to the first row. Then the running window, "
        "its client %d×%d, takes its view from there to each corner and the middle in turn (%d frames a move, "
        "turning %.0f°, pitched %.0f°, ending %.0f of the file's cells from the point): the viewer's peak resident "
        "memory (VmHWM) over the whole run; the grid's blocks read of all, and the windows of the file's own cells "
        "read, by the run's end; the frames drawn while blocks or windows stream (blocks on their way, or tiles drawn "
        "coarser than wanted) and the same views once every block and window is in, median CPU (and wall) a frame, "
        "each from "
        "the swap before it to its own; the time from the view coming to rest to its full detail (nothing on its "
        "way, no tile waiting), median and worst of the five views, \"—\" past %.0f s.\n\n",
        klient_szer, klient_wys, klatki_ruchu, obrot_ruchu, pochylenie_celu, komorek_celu, sekundy);
    naglowek_tabeli({"raster", "first picture wall", "CPU viewer + reader", "wall / first", "CPU / first",
                     "viewer peak", "blocks read, windows read", "frames streaming", "their CPU (wall)",
                     "settled CPU (wall)", "CPU ratio", "to full detail, median / worst"});
    std::fflush(stdout);
    std::optional<pierwszy_obraz> wzor;
    for (const raster_strumienia& r : rastry) {
        std::printf("| %s |", r.opis.c_str());
        pierwszy_obraz p;
        if (!zmierz_pierwszy_obraz(r.sciezka, p) || !zmierz_pierwszy_obraz(r.sciezka, p)) {
            std::printf(" the start failed | | | | | | | | | | |\n");
            std::fflush(stdout);
            continue;
        }
        if (!wzor)
            wzor = p;
        const double cpu = p.procesor + p.czytnik, cpu_wzoru = wzor->procesor + wzor->czytnik;
        std::printf(" %.0f ms | %.0f + %.0f ms | %.2f× | %.2f× |", p.sciana, p.procesor, p.czytnik,
                    p.sciana / wzor->sciana, cpu / cpu_wzoru);
        std::string wyjscie;
        const bool dobrze =
            uruchom_siebie({"--streamed-views", r.sciezka, std::to_string(r.bok), std::to_string(sekundy)}, wyjscie);
        double szczyt = 0, cpu_s = 0, cpu_po = 0, sciana_s = 0, sciana_po = 0;
        std::size_t blokow = 0, wczytanych = 0, okien = 0, klatek = 0;
        int n = 0;
        const int pol = dobrze ? std::sscanf(wyjscie.c_str(), "%lf %zu %zu %zu %zu %lf %lf %lf %lf%n", &szczyt, &blokow,
                                             &wczytanych, &okien, &klatek, &cpu_s, &cpu_po, &sciana_s, &sciana_po, &n)
                               : 0;
        if (pol != 9) {
            std::printf(" the run of views failed | | | | | |\n");
            std::fflush(stdout);
            continue;
        }
        std::printf(" %.0f MiB |", szczyt / mib);
        if (blokow == 0) {
            std::printf(" nothing streamed | | | | | |\n");
            std::fflush(stdout);
            continue;
        }
        std::vector<double> czekania;
        for (const char* c = wyjscie.c_str() + n; *c && *c != '\n';) {
            char* dalej = nullptr;
            const double d = std::strtod(c, &dalej);
            if (dalej == c)
                break;
            czekania.push_back(d < 0 ? 1e300 : d);
            c = dalej;
        }
        const double najgorsze = czekania.empty() ? -1 : *std::max_element(czekania.begin(), czekania.end());
        const double srodkowe = czekania.empty() ? -1 : mediana(czekania);
        const auto do_tekstu = [](double d) { return sekundy_tekstem(d >= 1e300 ? -1 : d); };
        char stosunek[32] = "—";
        if (klatek && cpu_po > 0)
            std::snprintf(stosunek, sizeof stosunek, "%.2f×", cpu_s / cpu_po);
        std::printf(" %zu of %zu, %zu | %zu | %.1f (%.1f) ms | %.1f (%.1f) ms | %s | %s / %s |\n", wczytanych, blokow,
                    okien, klatek, cpu_s, sciana_s, cpu_po, sciana_po, stosunek, do_tekstu(srodkowe).c_str(),
                    do_tekstu(najgorsze).c_str());
        std::fflush(stdout);
    }
    std::printf("\n");
    std::fflush(stdout);
}
