#include "Platforma.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

namespace {

bool ustawiona(const char* wartosc) { return wartosc && *wartosc; }

// Qt's own -platform option, in either of the forms it reads; only with a
// name after it, as Qt takes it.
bool wybrana_w_argumentach(const std::vector<std::string>& argumenty)
{
    for (std::size_t i = 1; i + 1 < argumenty.size(); ++i)
        if (argumenty[i] == "-platform" || argumenty[i] == "--platform")
            return true;
    return false;
}

// The platforms the user chose, in Qt's order: QT_QPA_PLATFORM's list
// (names apart by ';', options after ':'), else -platform's name; empty
// where there is no choice.
std::vector<std::string> wybrane_platformy(const std::function<const char*(const char*)>& zmienna,
                                           const std::vector<std::string>& argumenty)
{
    std::string lista;
    if (const char* z = zmienna("QT_QPA_PLATFORM"); ustawiona(z))
        lista = z;
    else
        for (std::size_t i = 1; i + 1 < argumenty.size(); ++i)
            if (argumenty[i] == "-platform" || argumenty[i] == "--platform")
                lista = argumenty[i + 1];
    std::vector<std::string> nazwy;
    std::istringstream wejscie(lista);
    for (std::string nazwa; std::getline(wejscie, nazwa, ';');)
        if (!nazwa.empty())
            nazwy.push_back(nazwa.substr(0, nazwa.find(':')));
    return nazwy;
}

// Where a client of libwayland looks for the compositor: an absolute name
// as it is, any other in XDG_RUNTIME_DIR.
std::string sciezka_wayland(const std::function<const char*(const char*)>& zmienna, const std::string& nazwa)
{
    if (!nazwa.empty() && nazwa.front() == '/')
        return nazwa;
    const char* katalog = zmienna("XDG_RUNTIME_DIR");
    return ustawiona(katalog) ? std::string(katalog) + '/' + nazwa : std::string();
}

}  // namespace

std::optional<std::string> wybrana_platforma(const std::function<const char*(const char*)>& zmienna,
                                             const std::vector<std::string>& argumenty_qt,
                                             const std::function<bool(const std::string&)>& osiagalny_x)
{
    // An empty QT_QPA_PLATFORM is no choice to Qt either.
    if (ustawiona(zmienna("QT_QPA_PLATFORM")) || wybrana_w_argumentach(argumenty_qt))
        return std::nullopt;
    if (const char* ekran = zmienna("DISPLAY"); ustawiona(ekran) && osiagalny_x(ekran))
        return "xcb";
    if (ustawiona(zmienna("WAYLAND_DISPLAY")))
        return "wayland";
    return std::nullopt;
}

bool ekran_x_osiagalny(const std::string& ekran)
{
    xcb_connection_t* polaczenie = xcb_connect(ekran.c_str(), nullptr);
    const bool jest = xcb_connection_has_error(polaczenie) == 0;
    xcb_disconnect(polaczenie);
    return jest;
}

std::optional<std::string> brak_ekranu(const std::function<const char*(const char*)>& zmienna,
                                       const std::vector<std::string>& argumenty_qt,
                                       const std::function<bool(const std::string&)>& osiagalny_x,
                                       const std::function<bool(const std::string&)>& osiagalny_wayland)
{
    std::vector<std::string> platformy = wybrane_platformy(zmienna, argumenty_qt);
    const bool wybrane = !platformy.empty();
    for (const std::string& p : platformy)
        if (p != "xcb" && p.rfind("wayland", 0) != 0)
            return std::nullopt;
    if (!wybrane)
        platformy = {"xcb", "wayland"};
    std::string opis;
    bool x_sprawdzony = false, wayland_sprawdzony = false;
    const auto dodaj = [&](const std::string& s) { opis += (opis.empty() ? "" : ", ") + s; };
    for (const std::string& p : platformy) {
        if (p == "xcb") {
            if (std::exchange(x_sprawdzony, true))
                continue;
            const char* ekran = zmienna("DISPLAY");
            if (!ustawiona(ekran)) {
                dodaj("ekran X: brak DISPLAY");
                continue;
            }
            if (osiagalny_x(ekran))
                return std::nullopt;
            dodaj(std::string("ekran X ") + ekran + " nie odpowiada");
        } else {
            if (std::exchange(wayland_sprawdzony, true))
                continue;
            // Without a choice Wayland is taken only where it is named (as
            // wybrana_platforma takes it); a choice of it looks where
            // libwayland does, wayland-0 where none is named.
            const char* z = zmienna("WAYLAND_DISPLAY");
            if (!wybrane && !ustawiona(z)) {
                dodaj("Wayland: brak WAYLAND_DISPLAY");
                continue;
            }
            const std::string nazwa = ustawiona(z) ? z : "wayland-0";
            const std::string sciezka = sciezka_wayland(zmienna, nazwa);
            if (!sciezka.empty() && osiagalny_wayland(sciezka))
                return std::nullopt;
            if (!ustawiona(z) && sciezka.empty())
                dodaj("Wayland: brak WAYLAND_DISPLAY");
            else
                dodaj("gniazdo Wayland " + (sciezka.empty() ? nazwa : sciezka) + " nie odpowiada");
        }
    }
    return opis;
}

bool gniazdo_wayland_osiagalne(const std::string& sciezka)
{
    sockaddr_un adres{};
    adres.sun_family = AF_UNIX;
    if (sciezka.size() >= sizeof(adres.sun_path))
        return false;
    std::memcpy(adres.sun_path, sciezka.c_str(), sciezka.size() + 1);
    const int gniazdo = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (gniazdo < 0)
        return false;
    const bool jest = ::connect(gniazdo, reinterpret_cast<const sockaddr*>(&adres), sizeof(adres)) == 0;
    ::close(gniazdo);
    return jest;
}

std::optional<std::string> brak_ekranu(int argc, char** argv)
{
    return brak_ekranu([](const char* nazwa) { return std::getenv(nazwa); },
                       std::vector<std::string>(argv, argv + argc), ekran_x_osiagalny, gniazdo_wayland_osiagalne);
}

void wybierz_platforme(int argc, char** argv)
{
    const std::vector<std::string> argumenty(argv, argv + argc);
    const auto platforma =
        wybrana_platforma([](const char* nazwa) { return std::getenv(nazwa); }, argumenty, ekran_x_osiagalny);
    if (platforma)
        ::setenv("QT_QPA_PLATFORM", platforma->c_str(), 0);
}
