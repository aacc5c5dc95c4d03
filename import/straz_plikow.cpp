// The guard's record of a load and its file systems: every remote or
// streaming virtual file system refused, local files handed to
// pliki_lokalne.cpp.

#include "straz_plikow.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cpl_string.h>
#include <cpl_vsi_virtual.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "obiekty.h"
#include "stan_strazy.h"

namespace import_rastra {

// --- A load's record -------------------------------------------------------

stan_strazy& stan()
{
    static stan_strazy s;
    return s;
}

// Local reads tell the progress hook this often, so that a load spending
// its time inside GDAL (an archive's listing, a stream unpacked) still
// shows the dialog and sees "Anuluj".
constexpr std::uint64_t bajty_miedzy_slowami = std::uint64_t{1} << 20;

void policz_przeczytane(std::size_t n)
{
    stan_strazy& s = stan();
    const std::uint64_t razem = s.przeczytane += n;
    // GDAL decodes a GeoTIFF's blocks on worker threads: only the load's
    // own thread may run the dialog's events.
    if (!s.zagniezdzenie || std::this_thread::get_id() != s.watek ||
        razem - s.przy_ostatnim_slowie < bajty_miedzy_slowami)
        return;
    s.przy_ostatnim_slowie = razem;
    obiekty::postep_trwa();
}

namespace {

// --- Virtual file systems --------------------------------------------------

// Those kept: archives read in memory, memory, and parts of local files,
// each reading its container through the local files handler.
constexpr std::array<std::string_view, 6> dozwolone_wirtualne = {"/vsigzip/",    "/vsimem/", "/vsisparse/",
                                                                 "/vsisubfile/", "/vsitar/", "/vsizip/"};

bool dozwolony_przedrostek(std::string_view nazwa)
{
    return std::any_of(dozwolone_wirtualne.begin(), dozwolone_wirtualne.end(),
                       [&](std::string_view p) { return nazwa.substr(0, p.size()) == p; });
}

// A plugin's callbacks get the name past its prefix (dane): the refusal
// names it whole, as the file named it.
void* zaden_plik(void* dane, const char* nazwa, const char*)
{
    odmow(*static_cast<const std::string*>(dane) + nazwa);
    return nullptr;
}
int zaden_stan(void* dane, const char* nazwa, VSIStatBufL*, int)
{
    odmow(*static_cast<const std::string*>(dane) + nazwa);
    return -1;
}

// Every other virtual file system GDAL has (the network's, object stores,
// standard input and output) and its "?" form finds nothing.
// GDAL keeps the prefix a handler is installed with by its address: each
// stays here, where it never moves, for the process's life.
std::deque<std::string>& odciete()
{
    static std::deque<std::string> p;
    return p;
}

void odetnij(const std::string& przedrostek)
{
    odciete().push_back(przedrostek);
    VSIFilesystemPluginCallbacksStruct* nic = VSIAllocFilesystemPluginCallbacksStruct();
    nic->pUserData = &odciete().back();
    nic->open = &zaden_plik;
    nic->stat = &zaden_stan;
    // GDAL keeps a copy of the callbacks, not the prefix.
    VSIInstallPluginHandler(odciete().back().c_str(), nic);
    VSIFreeFilesystemPluginCallbacksStruct(nic);
}

void odetnij_wirtualne()
{
    const CPLStringList przedrostki(VSIFileManager::GetPrefixes());
    for (int i = 0; i < przedrostki.size(); ++i) {
        const std::string p = przedrostki[i];
        if (p.size() < 2 || dozwolony_przedrostek(p))
            continue;
        odetnij(p);
        if (p.back() == '/')
            odetnij(p.substr(0, p.size() - 1) + "?");
    }
}

}  // namespace

void postaw_straz()
{
    static VSIFilesystemHandler* const lokalne = pliki_lokalne_nad(VSIFileManager::GetHandler("/"));
    // The empty prefix is the handler of every name no other one claims.
    VSIFileManager::InstallHandler("", lokalne);
    odetnij_wirtualne();
    strzez_sterownikow();
}

bool lokalny_obiekt_dozwolony(const std::string& nazwa, bool folder_tez)
{
    const rodzaj_obiektu r = rodzaj(nazwa.c_str());
    return r == rodzaj_obiektu::plik || (folder_tez && r == rodzaj_obiektu::folder);
}

bool istnieje(const std::string& nazwa)
{
    struct stat st {};
    return ::lstat(nazwa.c_str(), &st) == 0;
}

bool dozwolony_wirtualny(std::string_view nazwa)
{
    if (!dozwolony_przedrostek(nazwa))
        return false;
    // An archive's container is a name of its own, maybe a remote one.
    for (std::size_t i = nazwa.find("/vsi", 1); i != std::string_view::npos; i = nazwa.find("/vsi", i + 1)) {
        const std::string_view dalej = nazwa.substr(i);
        for (const std::string& p : odciete())
            if (dalej.substr(0, p.size()) == p)
                return false;
    }
    return true;
}

straz_wczytywania::straz_wczytywania() : zewnetrzna_(stan().zagniezdzenie++ == 0)
{
    if (!zewnetrzna_)
        return;
    stan_strazy& s = stan();
    s.odmowa.reset();
    // The count runs on for the process: a packed map's source outlives the
    // watch it was opened in, and each of its reads opens one of its own.
    s.przy_ostatnim_slowie = s.przeczytane;
    s.watek = std::this_thread::get_id();
}

namespace {

// GDAL keeps what it learnt of the last gzip stream read, whole or not; a
// stream read once through in memory takes its place.
void zapomnij_strumien_gzip()
{
    static const char* const pusty = "/vsimem/melvan3d/pusty.gz";
    static const bool zapisany = [] {
        VSILFILE* f = VSIFOpenL((std::string("/vsigzip/") + pusty).c_str(), "wb");
        if (!f)
            return false;
        const bool zapisano = VSIFWriteL("0", 1, 1, f) == 1;
        return VSIFCloseL(f) == 0 && zapisano;
    }();
    if (!zapisany)
        return;
    if (VSILFILE* f = VSIFOpenL((std::string("/vsigzip/") + pusty).c_str(), "rb")) {
        char bajt = 0;
        while (VSIFReadL(&bajt, 1, 1, f) == 1) {
        }
        VSIFCloseL(f);
    }
}

// A load stopped inside GDAL leaves GDAL's caches as the stop found them.
void zapomnij_przerwane()
{
    // An archive's listing is kept while the archive's time stays the same.
    ++pokolenie_odczytow;
    zapomnij_strumien_gzip();
}

}  // namespace

straz_wczytywania::~straz_wczytywania()
{
    if (--stan().zagniezdzenie == 0 && obiekty::wczytywanie_zatrzymane())
        zapomnij_przerwane();
}

void straz_wczytywania::sprawdz()
{
    stan_strazy& s = stan();
    std::optional<stan_strazy::odmowa_t> odmowa;
    {
        const std::lock_guard<std::mutex> z(s.zamek);
        odmowa = s.odmowa;
    }
    if (odmowa)
        obiekty::zglos_blad(odmowa->kod, odmowa->nazwa);
}

std::uint64_t przeczytane_bajty() { return stan().przeczytane; }

int postep_gdal(double ulamek, const char*, void* zakres)
{
    if (std::this_thread::get_id() != stan().watek)
        return !obiekty::wczytywanie_zatrzymane();
    const auto* z = static_cast<const zakres_postepu*>(zakres);
    if (!z)
        return obiekty::postep_trwa();
    // 1 is the load's end, told by the reader itself.
    const double u = std::min(z->od + std::clamp(ulamek, 0.0, 1.0) * (z->do_ - z->od), std::nextafter(1.0, 0.0));
    return obiekty::postep_trwa(u);
}

void odmow(const std::string& nazwa, int kod)
{
    stan_strazy& s = stan();
    const std::lock_guard<std::mutex> z(s.zamek);
    if (s.zagniezdzenie && !s.odmowa)
        s.odmowa = stan_strazy::odmowa_t{kod, nazwa};
}

}  // namespace import_rastra
