#include "Platforma.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

bool ustawiona(const char* wartosc) { return wartosc && *wartosc; }

// Qt's own -platform option, in either of the forms it reads; only with a
// name after it, as Qt takes it.
bool wybrana_w_argumentach(const std::vector<std::string>& argumenty) {
    for (std::size_t i = 1; i + 1 < argumenty.size(); ++i)
        if (argumenty[i] == "-platform" || argumenty[i] == "--platform")
            return true;
    return false;
}

}  // namespace

std::optional<std::string> wybrana_platforma(const std::function<const char*(const char*)>& zmienna,
                                             const std::vector<std::string>& argumenty_qt,
                                             const std::function<bool(const std::string&)>& osiagalny_x) {
    // An empty QT_QPA_PLATFORM is no choice to Qt either.
    if (ustawiona(zmienna("QT_QPA_PLATFORM")) || wybrana_w_argumentach(argumenty_qt))
        return std::nullopt;
    if (const char* ekran = zmienna("DISPLAY"); ustawiona(ekran) && osiagalny_x(ekran))
        return "xcb";
    if (ustawiona(zmienna("WAYLAND_DISPLAY")))
        return "wayland";
    return std::nullopt;
}

bool ekran_x_osiagalny(const std::string& ekran) {
    xcb_connection_t* polaczenie = xcb_connect(ekran.c_str(), nullptr);
    const bool jest = xcb_connection_has_error(polaczenie) == 0;
    xcb_disconnect(polaczenie);
    return jest;
}

void wybierz_platforme(int argc, char** argv) {
    const std::vector<std::string> argumenty(argv, argv + argc);
    const auto platforma = wybrana_platforma([](const char* nazwa) { return std::getenv(nazwa); }, argumenty,
                                             ekran_x_osiagalny);
    if (platforma)
        ::setenv("QT_QPA_PLATFORM", platforma->c_str(), 0);
}
