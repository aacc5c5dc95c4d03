// The guard's file systems: local files read only where they are regular
// files, every remote or streaming virtual file system refused.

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

namespace import_rastra {

namespace {

// --- A load's record -------------------------------------------------------

struct stan_strazy {
    int zagniezdzenie = 0;
    struct odmowa_t {
        int kod;
        std::string nazwa;
    };
    std::optional<odmowa_t> odmowa;
    std::mutex zamek;
    std::atomic<std::uint64_t> przeczytane{0};
    std::uint64_t przy_ostatnim_slowie = 0;
    std::thread::id watek;
};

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

// --- Local files -----------------------------------------------------------

// File systems whose "regular files" are the kernel's: reading one may
// block for ever or tell what no map holds.
bool system_specjalny(const struct statfs& s)
{
    static constexpr std::array<unsigned long, 12> specjalne = {
        PROC_SUPER_MAGIC,    SYSFS_MAGIC,        DEBUGFS_MAGIC, TRACEFS_MAGIC, SECURITYFS_MAGIC, CGROUP_SUPER_MAGIC,
        CGROUP2_SUPER_MAGIC, DEVPTS_SUPER_MAGIC, SELINUX_MAGIC, BPF_FS_MAGIC,  PSTOREFS_MAGIC,   EFIVARFS_MAGIC};
    return std::find(specjalne.begin(), specjalne.end(), static_cast<unsigned long>(s.f_type)) != specjalne.end();
}

enum class rodzaj_obiektu { brak, plik, folder, zabroniony };

rodzaj_obiektu rodzaj(const struct stat& st, const struct statfs& sf)
{
    if (system_specjalny(sf))
        return rodzaj_obiektu::zabroniony;
    if (S_ISREG(st.st_mode))
        return rodzaj_obiektu::plik;
    if (S_ISDIR(st.st_mode))
        return rodzaj_obiektu::folder;
    return rodzaj_obiektu::zabroniony;
}

// What the name is after links, without opening it: a FIFO is only
// looked at.
rodzaj_obiektu rodzaj(const char* nazwa)
{
    struct stat st{};
    struct statfs sf{};
    if (::stat(nazwa, &st) != 0 || ::statfs(nazwa, &sf) != 0)
        return rodzaj_obiektu::brak;
    return rodzaj(st, sf);
}

// A regular local file, read with pread: no buffer of its own to share
// between the worker threads GDAL reads a file's blocks on.
class plik_lokalny final : public VSIVirtualHandle {
public:
    explicit plik_lokalny(int fd) : fd_(fd) {}
    ~plik_lokalny() override { Close(); }
    plik_lokalny(const plik_lokalny&) = delete;
    plik_lokalny& operator=(const plik_lokalny&) = delete;

    int Seek(vsi_l_offset pozycja, int skad) override
    {
        if (skad == SEEK_SET) {
            pozycja_ = pozycja;
        } else if (skad == SEEK_CUR) {
            pozycja_ += pozycja;
        } else if (skad == SEEK_END) {
            struct stat st{};
            if (::fstat(fd_, &st) != 0)
                return -1;
            pozycja_ = static_cast<vsi_l_offset>(st.st_size) + pozycja;
        } else {
            errno = EINVAL;
            return -1;
        }
        koniec_ = false;
        return 0;
    }
    vsi_l_offset Tell() override { return pozycja_; }
    std::size_t Read(void* bufor, std::size_t rozmiar, std::size_t ile) override
    {
        if (rozmiar == 0 || ile == 0)
            return 0;
        const std::size_t chciane = rozmiar * ile;
        const std::size_t n = czytaj(static_cast<unsigned char*>(bufor), chciane);
        pozycja_ += n;
        koniec_ = n < chciane;
        return n / rozmiar;
    }
    // Nothing is ever written: the viewer leaves the user's files as they
    // are.
    std::size_t Write(const void*, std::size_t, std::size_t) override
    {
        errno = EBADF;
        return 0;
    }
    int Eof() override { return koniec_; }
    int Close() override
    {
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
        return 0;
    }
    bool HasPRead() const override { return true; }
    // A load the user stopped reads nothing more: GDAL's work fails where
    // it is and the load ends as stopped.
    std::size_t PRead(void* bufor, std::size_t n, vsi_l_offset od) const override
    {
        auto* cel = static_cast<unsigned char*>(bufor);
        std::size_t razem = 0;
        while (razem < n && !obiekty::wczytywanie_zatrzymane()) {
            const ssize_t r = ::pread(fd_, cel + razem, n - razem, static_cast<off_t>(od + razem));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            razem += static_cast<std::size_t>(r);
            policz_przeczytane(static_cast<std::size_t>(r));
        }
        return razem;
    }

private:
    // Text formats read a line or a few bytes at a time: those reads come
    // from a buffer of the bytes that follow, not one system call each.
    std::size_t czytaj(unsigned char* cel, std::size_t n)
    {
        if (n >= rozmiar_zapasu)
            return PRead(cel, n, pozycja_);
        if (pozycja_ < zapas_od_ || pozycja_ + n > zapas_od_ + zapas_n_) {
            zapas_.resize(rozmiar_zapasu);
            zapas_od_ = pozycja_;
            zapas_n_ = PRead(zapas_.data(), rozmiar_zapasu, pozycja_);
        }
        const std::size_t od = static_cast<std::size_t>(pozycja_ - zapas_od_);
        const std::size_t m = od < zapas_n_ ? std::min(n, zapas_n_ - od) : 0;
        std::memcpy(cel, zapas_.data() + od, m);
        return m;
    }

    static constexpr std::size_t rozmiar_zapasu = 64 * 1024;
    int fd_;
    vsi_l_offset pozycja_ = 0;
    bool koniec_ = false;
    std::vector<unsigned char> zapas_;
    vsi_l_offset zapas_od_ = 0;
    std::size_t zapas_n_ = 0;
};

// Counts the loads stopped inside GDAL.
std::atomic<long> pokolenie_odczytow{0};

bool na_strazy() { return stan().zagniezdzenie > 0 || obiekty::trwa_wczytywanie; }

int odmowa_zapisu()
{
    errno = EACCES;
    return -1;
}

// In place of GDAL's own handler of plain paths, during a load: opens only
// regular files off the special file systems, writes nothing, and shows
// what it refuses as absent; listings are the original's.
class pliki_lokalne final : public VSIFilesystemHandler {
public:
    explicit pliki_lokalne(VSIFilesystemHandler* oryginal) : oryginal_(oryginal) {}

    VSIVirtualHandle* Open(const char* nazwa, const char* dostep, bool blad, CSLConstList opcje) override
    {
        // Outside a load GDAL is the program's own (the tests make their
        // rasters with it).
        if (!na_strazy())
            return oryginal_->Open(nazwa, dostep, blad, opcje);
        if (std::strpbrk(dostep, "wa+")) {
            errno = EACCES;
            return nullptr;
        }
        // Not blocking: a FIFO opens at once, to be refused.
        const int fd = ::open(nazwa, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return nullptr;
        struct stat st{};
        struct statfs sf{};
        const rodzaj_obiektu r =
            ::fstat(fd, &st) == 0 && ::fstatfs(fd, &sf) == 0 ? rodzaj(st, sf) : rodzaj_obiektu::zabroniony;
        if (r != rodzaj_obiektu::plik) {
            ::close(fd);
            if (r == rodzaj_obiektu::folder) {
                errno = EISDIR;
            } else {
                odmow(nazwa);
                errno = EACCES;
            }
            return nullptr;
        }
        return new plik_lokalny(fd);
    }
    int Stat(const char* nazwa, VSIStatBufL* wynik, int flagi) override
    {
        if (!na_strazy())
            return oryginal_->Stat(nazwa, wynik, flagi);
        const rodzaj_obiektu r = rodzaj(nazwa);
        if (r == rodzaj_obiektu::zabroniony)
            odmow(nazwa);
        if (r == rodzaj_obiektu::zabroniony || r == rodzaj_obiektu::brak) {
            errno = ENOENT;
            return -1;
        }
        const int w = oryginal_->Stat(nazwa, wynik, flagi);
        // A listing cut short by a stop must not be taken for whole.
        if (w == 0)
            wynik->st_mtime += pokolenie_odczytow;
        return w;
    }
    char** ReadDirEx(const char* folder, int najwiecej) override { return oryginal_->ReadDirEx(folder, najwiecej); }
    char** SiblingFiles(const char* nazwa) override { return oryginal_->SiblingFiles(nazwa); }
    int IsCaseSensitive(const char* nazwa) override { return oryginal_->IsCaseSensitive(nazwa); }
    int Unlink(const char* nazwa) override { return na_strazy() ? odmowa_zapisu() : oryginal_->Unlink(nazwa); }
    int Mkdir(const char* nazwa, long tryb) override
    {
        return na_strazy() ? odmowa_zapisu() : oryginal_->Mkdir(nazwa, tryb);
    }
    int Rmdir(const char* nazwa) override { return na_strazy() ? odmowa_zapisu() : oryginal_->Rmdir(nazwa); }
    int Rename(const char* z, const char* na) override
    {
        return na_strazy() ? odmowa_zapisu() : oryginal_->Rename(z, na);
    }
    bool IsLocal(const char*) override { return true; }
    bool SupportsSequentialWrite(const char* nazwa, bool dozwolone) override
    {
        return !na_strazy() && oryginal_->SupportsSequentialWrite(nazwa, dozwolone);
    }
    bool SupportsRandomWrite(const char* nazwa, bool dozwolone) override
    {
        return !na_strazy() && oryginal_->SupportsRandomWrite(nazwa, dozwolone);
    }

private:
    VSIFilesystemHandler* oryginal_;
};

// --- Virtual file systems --------------------------------------------------

// Those kept: archives read in memory, memory, and parts of local files,
// each reading its container through the handler above.
constexpr std::array<std::string_view, 6> dozwolone_wirtualne = {"/vsigzip/", "/vsimem/",  "/vsisparse/",
                                                                   "/vsisubfile/", "/vsitar/", "/vsizip/"};

bool dozwolony_przedrostek(std::string_view nazwa)
{
    return std::any_of(dozwolone_wirtualne.begin(), dozwolone_wirtualne.end(),
                       [&](std::string_view p) { return nazwa.substr(0, p.size()) == p; });
}

void* zaden_plik(void*, const char* nazwa, const char*)
{
    odmow(nazwa);
    return nullptr;
}
int zaden_stan(void*, const char* nazwa, VSIStatBufL*, int)
{
    odmow(nazwa);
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

void odetnij_wirtualne()
{
    static VSIFilesystemPluginCallbacksStruct* const nic = [] {
        VSIFilesystemPluginCallbacksStruct* c = VSIAllocFilesystemPluginCallbacksStruct();
        c->open = &zaden_plik;
        c->stat = &zaden_stan;
        return c;
    }();
    const CPLStringList przedrostki(VSIFileManager::GetPrefixes());
    for (int i = 0; i < przedrostki.size(); ++i) {
        const std::string p = przedrostki[i];
        if (p.size() < 2 || dozwolony_przedrostek(p))
            continue;
        odciete().push_back(p);
        VSIInstallPluginHandler(odciete().back().c_str(), nic);
        if (p.back() == '/') {
            odciete().push_back(p.substr(0, p.size() - 1) + "?");
            VSIInstallPluginHandler(odciete().back().c_str(), nic);
        }
    }
}

}  // namespace

void postaw_straz()
{
    static VSIFilesystemHandler* const oryginal = VSIFileManager::GetHandler("/");
    static pliki_lokalne lokalne(oryginal);
    // The empty prefix is the handler of every name no other one claims.
    VSIFileManager::InstallHandler("", &lokalne);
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
    struct stat st{};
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
