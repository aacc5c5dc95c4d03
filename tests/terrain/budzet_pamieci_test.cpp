// The map's memory budget is what the process may really take: the
// tightest of half the physical memory, the memory cgroups it runs in and
// its rlimits, each less what the process already uses beside the map.
// A map past it is refused as out of memory rather than killed.

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "budzet_pamieci.h"
#include "model_testowy.h"

using namespace obiekty;

namespace {

// Binary units; every size below is in bytes.
constexpr std::size_t K = 1024, M = K * K, G = M * K;
// Physical memory in each case unless it gives its own, so half of it, 8 GiB, is the budget when
// nothing else bounds it, as in the max everywhere and no cgroup files rows.
constexpr std::size_t fizyczna_w_przypadkach = 16 * G;

// A size written as a cgroup file holds it: the decimal number and a newline.
std::string n(std::size_t bajtow) { return std::to_string(bajtow) + "\n"; }

class BudzetPamieci : public testy::ModelTerenu {};

// One set of process bounds and the budget budzet_z_granic must make of it; fields left out mean
// no rlimit, nothing mapped and no map loaded.
struct przypadek {
    const char* opis;
    std::string grupy;                                       // /proc/self/cgroup
    std::vector<std::pair<std::string, std::string>> pliki;  // under the fake /sys/fs/cgroup
    std::size_t oczekiwany;
    std::size_t fizyczna = fizyczna_w_przypadkach;
    std::size_t limit_adresow = bez_granicy, zajete_adresy = 0;
    std::size_t limit_danych = bez_granicy, zajete_dane = 0;
    // Bytes the loaded map already holds; they come out of the cgroup usage, so 700 MiB used with
    // a 400 MiB map leaves 300 MiB beside it and a budget of G - 300 MiB, while a 2 GiB map
    // against 300 MiB used leaves the whole limit.
    std::size_t mapy = 0;
};

TEST_F(BudzetPamieci, TheTightestOfTheCgroupTreesRlimitsAndPhysicalMemoryWins)
{
    const std::size_t polowa = fizyczna_w_przypadkach / 2;
    // The rows that use this no-limit value get their bound from the parent instead: 2 GiB allowed
    // less 1 GiB used is G.
    const std::string v1_bez_limitu = "9223372036854771712\n";  // the root's, page-rounded LONG_MAX
    // Worked rows: a parent with 1536 MiB allowed and 1236 MiB used leaves 300 MiB, less than the
    // own 1 GiB less 100 MiB; inactive file cache comes off usage, 900 - 800 = 100 MiB used;
    // RLIMIT_AS keeps 512 MiB back, 2 GiB - 500 MiB - 512 MiB, while RLIMIT_DATA does not, G -
    // (300 - 200) MiB; and in the address-space row of all at once, 2048 - 512 - 512 MiB = 1 GiB
    // beats v1's 2048 - 800, RLIMIT_DATA's 2048 - 900 and v2's 2048 - 512 MiB.
    const przypadek przypadki[] = {
        // cgroup v2
        {"v2: the own cgroup's limit less its usage",
         "0::/app.slice/melvan.scope\n",
         {{"app.slice/melvan.scope/memory.max", n(G)}, {"app.slice/melvan.scope/memory.current", n(100 * M)}},
         G - 100 * M},
        {"v2: only a parent limits",
         "0::/a/b\n",
         {{"a/memory.max", n(2 * G)},
          {"a/memory.current", n(500 * M)},
          {"a/b/memory.max", "max\n"},
          {"a/b/memory.current", n(100 * M)}},
         2 * G - 500 * M},
        {"v2: a parent leaves less room than the own limit",
         "0::/a/b\n",
         {{"a/memory.max", n(1536 * M)},
          {"a/memory.current", n(1236 * M)},
          {"a/b/memory.max", n(G)},
          {"a/b/memory.current", n(100 * M)}},
         300 * M},
        {"v2: max everywhere",
         "0::/a/b\n",
         {{"a/memory.max", "max\n"}, {"a/b/memory.max", "max\n"}, {"a/b/memory.current", n(100 * M)}},
         polowa},
        {"v2: usage a page short of the limit",
         "0::/a\n",
         {{"a/memory.max", n(G)}, {"a/memory.current", n(G - 4 * K)}},
         4 * K},
        {"v2: usage past the limit", "0::/a\n", {{"a/memory.max", n(G)}, {"a/memory.current", n(G + M)}}, 0},
        {"v2: the inactive file cache is reclaimed, not counted",
         "0::/a\n",
         {{"a/memory.max", n(G)},
          {"a/memory.current", n(900 * M)},
          {"a/memory.stat", "anon 104857600\nactive_file 4096\ninactive_file " + n(800 * M) + "shmem 0\n"}},
         G - 100 * M},
        {"v2: no cgroup files at all", "0::/a/b\n", {}, polowa},
        {"v2: a limit with no usage file", "0::/a\n", {{"a/memory.max", n(G)}}, G},
        {"v2: a limit with a unit is no number", "0::/a\n", {{"a/memory.max", "1G\n"}}, polowa},
        {"v2: an empty limit", "0::/a\n", {{"a/memory.max", ""}}, polowa},
        {"v2: a negative limit", "0::/a\n", {{"a/memory.max", "-5\n"}}, polowa},
        {"v2: a limit past 64 bits", "0::/a\n", {{"a/memory.max", "18446744073709551616\n"}}, polowa},
        {"v2: garbage for the usage leaves the limit",
         "0::/a\n",
         {{"a/memory.max", n(G)}, {"a/memory.current", "lots\n"}},
         G},
        {"v2: garbage in memory.stat leaves the usage whole",
         "0::/a\n",
         {{"a/memory.max", n(G)}, {"a/memory.current", n(900 * M)}, {"a/memory.stat", "inactive_file many\n"}},
         G - 900 * M},
        {"v2: the map's own memory is within the budget, not beside it",
         "0::/a\n",
         {{"a/memory.max", n(G)}, {"a/memory.current", n(700 * M)}},
         G - 300 * M,
         fizyczna_w_przypadkach,
         bez_granicy,
         0,
         bez_granicy,
         0,
         400 * M},
        {"v2: a map larger than the usage, its cells not yet written",
         "0::/a\n",
         {{"a/memory.max", n(G)}, {"a/memory.current", n(300 * M)}},
         G,
         fizyczna_w_przypadkach,
         bez_granicy,
         0,
         bez_granicy,
         0,
         2 * G},
        {"v2: the tree mounted from the own cgroup down",
         "0::/docker/abc\n",
         {{"memory.max", n(512 * M)}, {"memory.current", n(100 * M)}},
         412 * M},
        {"v2: a path climbing out of the tree stops there",
         "0::/../a\n",
         {{"memory.max", n(512 * M)}, {"a/memory.max", n(M)}},
         512 * M},

        // cgroup v1
        {"v1: the own cgroup's limit less its usage",
         "4:memory:/grupa/ja\n0::/\n",
         {{"memory/grupa/ja/memory.limit_in_bytes", n(G)}, {"memory/grupa/ja/memory.usage_in_bytes", n(200 * M)}},
         G - 200 * M},
        {"v1: only a parent limits; no limit is a huge number",
         "5:memory:/grupa/ja\n",
         {{"memory/memory.limit_in_bytes", v1_bez_limitu},
          {"memory/memory.usage_in_bytes", n(3 * G)},
          {"memory/grupa/memory.limit_in_bytes", n(2 * G)},
          {"memory/grupa/memory.usage_in_bytes", n(G)},
          {"memory/grupa/ja/memory.limit_in_bytes", v1_bez_limitu},
          {"memory/grupa/ja/memory.usage_in_bytes", n(100 * M)}},
         G},
        {"v1: memory among other controllers",
         "3:cpuacct,memory:/x\n",
         {{"memory/x/memory.limit_in_bytes", n(G)}, {"memory/x/memory.usage_in_bytes", n(0)}},
         G},
        {"v1: another hierarchy's line bounds nothing",
         "1:name=systemd:/x\n",
         {{"memory/x/memory.limit_in_bytes", n(M)}, {"memory/x/memory.usage_in_bytes", n(0)}},
         polowa},
        {"v1: the tree's inactive file cache is left out, not the cgroup's own",
         "4:memory:/x\n",
         {{"memory/x/memory.limit_in_bytes", n(G)},
          {"memory/x/memory.usage_in_bytes", n(900 * M)},
          {"memory/x/memory.stat", "inactive_file 0\nactive_file 0\ntotal_inactive_file " + n(400 * M)}},
         G - 500 * M},
        {"v1: a limit past 64 bits",
         "4:memory:/x\n",
         {{"memory/x/memory.limit_in_bytes", "99999999999999999999999\n"}},
         polowa},
        {"v1: a v2 file in a v1 tree bounds nothing", "4:memory:/x\n", {{"memory/x/memory.max", n(M)}}, polowa},
        {"v1 and v2 both limit",
         "4:memory:/v1\n0::/v2\n",
         {{"v2/memory.max", n(G)}, {"memory/v1/memory.limit_in_bytes", n(768 * M)}},
         768 * M},

        // rlimits
        // Half a GiB kept for the threads and the GL driver beside the map.
        {"RLIMIT_AS less the address space mapped and the process's own",
         "",
         {},
         2 * G - 500 * M - 512 * M,
         fizyczna_w_przypadkach,
         2 * G,
         500 * M},
        {"RLIMIT_DATA less the data mapped beside the map",
         "",
         {},
         G - 100 * M,
         fizyczna_w_przypadkach,
         bez_granicy,
         0,
         G,
         300 * M,
         200 * M},
        {"an rlimit already used up", "", {}, 0, fizyczna_w_przypadkach, G, 2 * G},
        {"half the physical memory", "", {}, 512 * M, G},

        // all at once
        {"the smallest wins: the address space",
         "4:memory:/v1\n0::/v2\n",
         {{"v2/memory.max", n(2 * G)},
          {"v2/memory.current", n(512 * M)},
          {"memory/v1/memory.limit_in_bytes", n(2 * G)},
          {"memory/v1/memory.usage_in_bytes", n(800 * M)}},
         G,
         4 * G,
         2048 * M,
         512 * M,
         2 * G,
         900 * M},
        {"the smallest wins: the v1 cgroup",
         "4:memory:/v1\n0::/v2\n",
         {{"v2/memory.max", n(2 * G)},
          {"v2/memory.current", n(512 * M)},
          {"memory/v1/memory.limit_in_bytes", n(2 * G)},
          {"memory/v1/memory.usage_in_bytes", n(1100 * M)}},
         948 * M,
         4 * G,
         2048 * M,
         512 * M,
         2 * G,
         900 * M},
        {"the smallest wins: half the physical memory",
         "4:memory:/v1\n0::/v2\n",
         {{"v2/memory.max", n(2 * G)}, {"memory/v1/memory.limit_in_bytes", n(2 * G)}},
         512 * M,
         G,
         2 * G,
         0,
         2 * G,
         0},
    };
    // Each case writes its files under its own numbered folder, so one case's cgroup files never
    // show in the next.
    int nr = 0;
    for (const przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        const auto korzen = pliki.folder() / ("grupy" + std::to_string(nr++));
        std::filesystem::create_directories(korzen);
        for (const auto& [sciezka, tresc] : p.pliki) {
            std::filesystem::create_directories((korzen / sciezka).parent_path());
            // Written in binary so the content reaches the file byte for byte; an empty string
            // leaves an empty file, as the empty limit row needs.
            std::ofstream(korzen / sciezka, std::ios::binary) << tresc;
        }
        // The bounds come from the case, not from the running system, so budzet_z_granic is
        // checked alone against each row.
        granice_procesu g;
        g.fizyczna = p.fizyczna;
        g.grupy = p.grupy;
        g.korzen_grup = korzen;
        g.limit_adresow = p.limit_adresow;
        g.zajete_adresy = p.zajete_adresy;
        g.limit_danych = p.limit_danych;
        g.zajete_dane = p.zajete_dane;
        g.mapy = p.mapy;
        EXPECT_EQ(budzet_z_granic(g), p.oczekiwany);
    }
}

TEST_F(BudzetPamieci, AFixedLimitStandsInForTheSystemsBounds)
{
    // A nonzero limit_pamieci_mapy is returned as the budget as it stands; 0 hands the budget back
    // to the process's real bounds.
    limit_pamieci_mapy = 3 * M;
    EXPECT_EQ(budzet_pamieci_mapy(), 3 * M);
    limit_pamieci_mapy = 0;
    EXPECT_GT(budzet_pamieci_mapy(), 3 * M) << "no machine that runs the tests is this small";
}

// What a load did in a child process under a lowered RLIMIT_AS, and the
// budget it saw.
struct wynik_w_dziecku {
    bool zakonczone = false;  // exited by itself, not killed
    std::string wiadomosc;    // the load's error, or "loaded C x R"
    std::size_t przed = 0;    // the budget read before the load
    std::size_t po = 0;       // the budget after it, as the load left it
    std::size_t teraz = 0;    // the budget read afresh after it
};

// Loads plik in a child whose address space may grow by miejsce past what
// it maps now, after it took zabrane more of it once the budget was read.
wynik_w_dziecku wczytaj_pod_limitem(const std::string& plik, std::size_t miejsce, std::size_t zabrane)
{
    wynik_w_dziecku w;
    // The child's only way back: it writes its three budgets and its message into rura[1], and the
    // parent reads rura[0].
    int rura[2];
    if (::pipe(rura) != 0) {
        w.wiadomosc = std::string("pipe: ") + std::strerror(errno);
        return w;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        w.wiadomosc = std::string("fork: ") + std::strerror(errno);
        return w;
    }
    if (pid == 0) {
        ::close(rura[0]);
        // 0 makes the budget come from the process's bounds, so the RLIMIT_AS set below is what
        // counts.
        limit_pamieci_mapy = 0;
        rlimit r{};
        // The soft limit is what the child maps now plus miejsce, so the room left does not depend
        // on what the test binary maps; the hard limit is asked to be unbounded, and if setrlimit
        // refuses, its error becomes the message.
        r.rlim_cur = static_cast<rlim_t>(testy::pamiec_procesu("VmSize")) + miejsce;
        r.rlim_max = RLIM_INFINITY;
        std::size_t przed = 0, po = 0, teraz = 0;
        if (::setrlimit(RLIMIT_AS, &r) != 0) {
            w.wiadomosc = std::string("setrlimit: ") + std::strerror(errno);
        } else {
            // Read under the new limit, whatever the parent last read; the
            // load must not trust this reading.
            odswiez_budzet_pamieci();
            przed = budzet_pamieci_mapy();
            // A PROT_NONE, MAP_NORESERVE mapping takes zabrane bytes of address space, which
            // RLIMIT_AS counts, without touching memory; it stays mapped until the child exits, so
            // the load meets a room already shrunk since przed was read.
            if (zabrane &&
                ::mmap(nullptr, zabrane, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0) == MAP_FAILED) {
                w.wiadomosc = std::string("mmap: ") + std::strerror(errno);
            } else {
                // Other exceptions are kept with an other: prefix so the test sees them rather
                // than the child dying on them.
                try {
                    wczytaj_mape(plik);
                    w.wiadomosc = "loaded " + std::to_string(kolumny) + " x " + std::to_string(wiersze);
                } catch (const blad_mapy& b) {
                    w.wiadomosc = b.what();
                } catch (const std::exception& b) {
                    w.wiadomosc = std::string("other: ") + b.what();
                }
                // po is the budget as the load left it; teraz is read after a refresh, so the two
                // show whether the load updated the budget itself.
                po = budzet_pamieci_mapy();
                odswiez_budzet_pamieci();
                teraz = budzet_pamieci_mapy();
            }
        }
        // Three numbers, a space, then the message as the rest of the line; the parent parses it
        // in that order.
        const std::string tekst =
            std::to_string(przed) + " " + std::to_string(po) + " " + std::to_string(teraz) + " " + w.wiadomosc;
        // The exit status is 0 only if the whole text went into the pipe; _exit skips the atexit
        // handlers and stream flushing of the forked copy of the test process.
        const bool zapisane = ::write(rura[1], tekst.data(), tekst.size()) == static_cast<ssize_t>(tekst.size());
        ::_exit(zapisane ? 0 : 1);
    }
    ::close(rura[1]);
    std::string tekst;
    char bufor[256];
    // read returns 0 only once every write end is closed, the parent's just above and the child's
    // at its exit; EINTR retries, and any other error ends the loop with its text appended.
    for (ssize_t przeczytane; (przeczytane = ::read(rura[0], bufor, sizeof bufor)) != 0;) {
        if (przeczytane < 0 && errno == EINTR)
            continue;
        if (przeczytane < 0) {
            tekst += std::string(" read: ") + std::strerror(errno);
            break;
        }
        tekst.append(bufor, static_cast<std::size_t>(przeczytane));
    }
    ::close(rura[0]);
    std::istringstream czytaj(tekst);
    czytaj >> w.przed >> w.po >> w.teraz;
    czytaj.get();
    std::getline(czytaj, w.wiadomosc);
    // When the numbers could not be parsed the message stays empty, so the raw text is kept whole
    // for the failure output.
    if (!czytaj && w.wiadomosc.empty())
        w.wiadomosc = tekst;
    int stan = 0;
    // Reaps the child, retrying when a signal interrupts the wait.
    while (::waitpid(pid, &stan, 0) < 0) {
        if (errno != EINTR) {
            w.wiadomosc += std::string(" waitpid: ") + std::strerror(errno);
            return w;
        }
    }
    if (WIFSIGNALED(stan))
        w.wiadomosc += " (killed by signal " + std::to_string(WTERMSIG(stan)) + ")";
    // Only a normal exit with status 0, which means the pipe got everything, counts as finished.
    w.zakonczone = WIFEXITED(stan) && WEXITSTATUS(stan) == 0;
    return w;
}

TEST_F(BudzetPamieci, AGridPastTheAddressSpaceLimitIsRefusedNotKilled)
{
    // A memory cgroup of its own needs a systemd to run a scope in, which a
    // container lacks; RLIMIT_AS bounds a child the same way, as far as the
    // budget goes.
    if (testy::pod_sanitizerem)
        GTEST_SKIP() << "the sanitizers' shadow takes terabytes of address space";
    // Headers alone: 3.4 GiB and 645 MiB of cells never written.
    const std::string za_duza = testy::dane("terrain/dane/naglowek_30000.ckrv");
    // At four bytes a cell, 13000 x 13000 cells are 676,000,000 bytes, about 645 MiB: within 1 GiB
    // but past 512 MiB.
    const std::string miesci_sie =
        pliki.zapisz("naglowek_13000.ckrv", testy::mapa(13000, 13000, "1", {-100, 0, 0, 100, 100, 200, 200, 300}, {}));
    // What the process maps beside while it reads the budget and loads.
    constexpr std::size_t zapas = 16 * M;
    // plik refers to the two strings above, which outlive the loop.
    struct wiersz {
        const char* opis;
        const std::string& plik;
        std::size_t zabrane;
        const char* wiadomosc;
        std::size_t po, teraz;  // the budgets expected after the load, up to zapas less
    };
    for (const auto& p : {
             wiersz{"a grid far past 1 GiB", za_duza, 0, "Out of memory", G, G},
             wiersz{"a grid within 1 GiB, half of it taken since the budget was read", miesci_sie, 512 * M,
                    "Out of memory", 512 * M, 512 * M},
             // The map's own cells stay within the budget, not beside it.
             wiersz{"a grid within 1 GiB", miesci_sie, 0, "loaded 13000 x 13000", G, G},
         }) {
        SCOPED_TRACE(p.opis);
        // Room for 1 GiB of map beside the half GiB the process keeps.
        const wynik_w_dziecku w = wczytaj_pod_limitem(p.plik, G + 512 * M, p.zabrane);
        EXPECT_TRUE(w.zakonczone) << w.wiadomosc;
        EXPECT_EQ(w.wiadomosc, p.wiadomosc);
        // Each budget may fall short of the expected value by at most zapas, what the child maps
        // beside while reading and loading, and never exceed it.
        for (const auto& [nazwa, budzet, oczekiwany] :
             {std::tuple{"before the load", w.przed, G}, std::tuple{"after it", w.po, p.po},
              std::tuple{"read afresh after it", w.teraz, p.teraz}}) {
            SCOPED_TRACE(nazwa);
            EXPECT_LE(budzet, oczekiwany);
            EXPECT_GE(budzet, oczekiwany - zapas);
        }
    }
}

}  // namespace
