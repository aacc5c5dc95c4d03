// The map's memory budget: what the process may really take, so that a map
// too large for a memory cgroup or an rlimit is refused as "Out of memory"
// before the kernel kills the process for it.

#include "budzet_pamieci.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "bufory_terenu.h"
#include "obiekty.h"

namespace obiekty {

namespace {

// Plain descriptors, no streams: the budget is read as every load starts,
// also in a process that has run out of descriptors, where a stream's
// failure to open trips the sanitizers' check of its virtual table.
std::optional<std::string> tresc_pliku(const std::filesystem::path& sciezka)
{
    const int fd = ::open(sciezka.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string tresc;
    char bufor[4096];
    for (;;) {
        const ssize_t n = ::read(fd, bufor, sizeof bufor);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        tresc.append(bufor, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return tresc;
}

// A whole decimal number, the file's line end allowed; nothing for "max",
// for garbage and for a number past what size_t holds (which bounds
// nothing either).
std::optional<std::size_t> liczba(std::string_view s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    std::size_t n = 0;
    const auto [koniec, blad] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || blad != std::errc{} || koniec != s.data() + s.size())
        return std::nullopt;
    return n;
}

std::optional<std::size_t> liczba_z_pliku(const std::filesystem::path& sciezka)
{
    const auto tresc = tresc_pliku(sciezka);
    return tresc ? liczba(*tresc) : std::nullopt;
}

// The lines of a file's text, their ends cut off (no streams, as above).
std::vector<std::string_view> linie(std::string_view tresc)
{
    std::vector<std::string_view> w;
    while (!tresc.empty()) {
        const auto i = tresc.find('\n');
        w.push_back(tresc.substr(0, i));
        tresc = i == std::string_view::npos ? std::string_view{} : tresc.substr(i + 1);
    }
    return w;
}

// The value of klucz in a file of "key value" lines (memory.stat).
std::optional<std::size_t> pole(const std::string& tresc, std::string_view klucz)
{
    for (const std::string_view l : linie(tresc)) {
        if (l.size() > klucz.size() && l.substr(0, klucz.size()) == klucz && l[klucz.size()] == ' ')
            return liczba(l.substr(klucz.size() + 1));
    }
    return std::nullopt;
}

// The text up to the first znak, cut off s with the znak.
std::string_view odetnij(std::string_view& s, char znak)
{
    const auto i = s.find(znak);
    const std::string_view przed = s.substr(0, i);
    s = i == std::string_view::npos ? std::string_view{} : s.substr(i + 1);
    return przed;
}

std::size_t reszta(std::size_t limit, std::size_t zajete) { return limit - std::min(limit, zajete); }

// One way a cgroup tree bounds memory: the file names of one version.
struct pliki_grupy {
    const char* limit;
    const char* zajete;
    const char* pamiec_plikow;  // memory.stat's key for the inactive file cache, the tree below counted
};
constexpr pliki_grupy grupa_v2{"memory.max", "memory.current", "inactive_file"};
constexpr pliki_grupy grupa_v1{"memory.limit_in_bytes", "memory.usage_in_bytes", "total_inactive_file"};

// The tightest room the cgroup at sciezka (as /proc/self/cgroup gives it)
// and its ancestors up to gora leave the map. Every ancestor is looked at,
// as a parent's limit binds its children. Where the tree is mounted from
// the process's own cgroup down (a container without a cgroup namespace),
// the path's upper part is missing there: the directories that exist
// still give their limits, the mount's top among them.
std::size_t miejsce_w_grupie(const std::filesystem::path& gora, std::string_view sciezka, const pliki_grupy& pliki,
                             std::size_t mapy)
{
    std::vector<std::filesystem::path> katalogi{gora};
    while (!sciezka.empty()) {
        const std::string_view czlon = odetnij(sciezka, '/');
        if (czlon.empty())
            continue;
        if (czlon == "." || czlon == "..")
            break;
        katalogi.push_back(katalogi.back() / czlon);
    }
    std::size_t miejsce = bez_granicy;
    for (const auto& k : katalogi) {
        const auto limit = liczba_z_pliku(k / pliki.limit);
        if (!limit)
            continue;
        std::size_t zajete = liczba_z_pliku(k / pliki.zajete).value_or(0);
        if (const auto stat = tresc_pliku(k / "memory.stat"))
            zajete -= std::min(zajete, pole(*stat, pliki.pamiec_plikow).value_or(0));
        miejsce = std::min(miejsce, reszta(*limit, reszta(zajete, mapy)));
    }
    return miejsce;
}

std::size_t pamiec_fizyczna()
{
    const long strony = ::sysconf(_SC_PHYS_PAGES);
    const long strona = ::sysconf(_SC_PAGE_SIZE);
    if (strony <= 0 || strona <= 0)
        return bez_granicy;
    return static_cast<std::size_t>(strony) * static_cast<std::size_t>(strona);
}

std::size_t limit_zasobu(int zasob)
{
    rlimit r{};
    // Fails only for a resource the system does not know.
    if (::getrlimit(zasob, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
        return bez_granicy;
    return static_cast<std::size_t>(r.rlim_cur);
}

// A line "klucz:   n kB" of /proc/self/status, in bytes.
std::size_t ze_statusu(const std::string& status, std::string_view klucz)
{
    for (const std::string_view l : linie(status)) {
        if (l.substr(0, klucz.size()) != klucz)
            continue;
        const auto od = l.find_first_not_of(" \t", klucz.size());
        const auto do_ = l.find_first_of(' ', od);
        if (od == std::string_view::npos || l.substr(do_ == std::string_view::npos ? l.size() : do_) != " kB")
            return 0;
        const auto n = liczba(l.substr(od, do_ - od));
        return n && *n <= bez_granicy / 1024 ? *n * 1024 : 0;
    }
    return 0;
}

std::size_t pamiec_mapy()
{
    const siatka_wysokosci& siatka = mapa_w_pamieci().wysokosci;
    return siatka.size() * siatka.liczba_wierszy() * sizeof(std::int32_t) + pamiec_buforow();
}

// What the process maps beside the map under an address space limit: the
// stacks of the threads the GL driver and Qt start as they draw, the
// driver's code and the window's frame buffers. A map and its buffers that
// took every byte left would leave a thread no room to start, and the
// window waiting on it for good.
constexpr std::size_t zapas_adresow = std::size_t{512} << 20;

using zegar = std::chrono::steady_clock;

// Beside a load, which reads anew, frames take a reading up to this old:
// what the rest of the process holds moves slowly next to a map's grid,
// and the drawing's buffers, the map's own, are counted as they stand.
constexpr auto najstarszy_odczyt = std::chrono::seconds(1);

struct odczyt {
    std::size_t budzet;
    zegar::time_point kiedy;
};
std::optional<odczyt> ostatni;

}  // namespace

std::size_t budzet_z_granic(const granice_procesu& g)
{
    std::size_t budzet = g.fizyczna / 2;
    for (const std::string_view l : linie(g.grupy)) {
        // "id:controllers:path"; v2's line has id 0 and no controllers.
        const auto a = l.find(':');
        const auto b = a == std::string_view::npos ? a : l.find(':', a + 1);
        if (b == std::string_view::npos)
            continue;
        const std::string_view id = l.substr(0, a), kontrolery = l.substr(a + 1, b - a - 1), sciezka = l.substr(b + 1);
        if (id == "0" && kontrolery.empty()) {
            budzet = std::min(budzet, miejsce_w_grupie(g.korzen_grup, sciezka, grupa_v2, g.mapy));
            continue;
        }
        for (std::string_view lista = kontrolery; !lista.empty();)
            if (odetnij(lista, ',') == "memory") {
                budzet = std::min(budzet, miejsce_w_grupie(g.korzen_grup / "memory", sciezka, grupa_v1, g.mapy));
                break;
            }
    }
    budzet = std::min(budzet, reszta(g.limit_adresow, reszta(g.zajete_adresy, g.mapy) + zapas_adresow));
    budzet = std::min(budzet, reszta(g.limit_danych, reszta(g.zajete_dane, g.mapy)));
    return budzet;
}

granice_procesu granice_teraz()
{
    granice_procesu g;
    g.fizyczna = pamiec_fizyczna();
    g.grupy = tresc_pliku("/proc/self/cgroup").value_or("");
    g.korzen_grup = "/sys/fs/cgroup";
    g.limit_adresow = limit_zasobu(RLIMIT_AS);
    g.limit_danych = limit_zasobu(RLIMIT_DATA);
    // The usage is read only where a limit makes it matter.
    if (g.limit_adresow != bez_granicy || g.limit_danych != bez_granicy) {
        const std::string status = tresc_pliku("/proc/self/status").value_or("");
        g.zajete_adresy = ze_statusu(status, "VmSize:");
        g.zajete_dane = ze_statusu(status, "VmData:");
    }
    return g;
}

void odswiez_budzet_pamieci() noexcept
{
    // Nothing to read while a fixed limit stands in; once it is lifted the
    // next use reads anew.
    if (limit_pamieci_mapy) {
        ostatni.reset();
        return;
    }
    try {
        granice_procesu g = granice_teraz();
        g.mapy = pamiec_mapy();
        ostatni = odczyt{budzet_z_granic(g), zegar::now()};
    } catch (const std::bad_alloc&) {
        // Not even the few bytes of the reading: there is no room, and a
        // load is refused as out of memory.
        ostatni = odczyt{0, zegar::now()};
    }
}

std::size_t limit_pamieci_mapy = 0;

std::size_t budzet_pamieci_mapy()
{
    if (limit_pamieci_mapy)
        return limit_pamieci_mapy;
    if (!ostatni || zegar::now() - ostatni->kiedy > najstarszy_odczyt)
        odswiez_budzet_pamieci();
    return ostatni->budzet;
}

}  // namespace obiekty
