// The guard's local files: in place of GDAL's own handler of plain paths
// during a load, only regular files off the special file systems are
// opened, nothing is written, and every byte read is counted.

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "obiekty.h"
#include "stan_strazy.h"
#include "straz_plikow.h"

namespace import_rastra {

std::atomic<long> pokolenie_odczytow{0};

namespace {

// File systems whose "regular files" are the kernel's: reading one may
// block for ever or tell what no map holds.
bool system_specjalny(const struct statfs& s)
{
    static constexpr std::array<unsigned long, 12> specjalne = {
        PROC_SUPER_MAGIC,    SYSFS_MAGIC,        DEBUGFS_MAGIC, TRACEFS_MAGIC, SECURITYFS_MAGIC, CGROUP_SUPER_MAGIC,
        CGROUP2_SUPER_MAGIC, DEVPTS_SUPER_MAGIC, SELINUX_MAGIC, BPF_FS_MAGIC,  PSTOREFS_MAGIC,   EFIVARFS_MAGIC};
    return std::find(specjalne.begin(), specjalne.end(), static_cast<unsigned long>(s.f_type)) != specjalne.end();
}

rodzaj_obiektu rodzaj_z_opisu(const struct stat& st, const struct statfs& sf)
{
    if (system_specjalny(sf))
        return rodzaj_obiektu::zabroniony;
    if (S_ISREG(st.st_mode))
        return rodzaj_obiektu::plik;
    if (S_ISDIR(st.st_mode))
        return rodzaj_obiektu::folder;
    return rodzaj_obiektu::zabroniony;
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
            struct stat st {};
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
        // Not blocking: a FIFO opens at once, to be refused. The system
        // call itself: in the reader process the C library's open is one
        // that lets through only what this lets through.
        const int fd =
            static_cast<int>(::syscall(SYS_openat, AT_FDCWD, nazwa, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (fd < 0)
            return nullptr;
        struct stat st {};
        struct statfs sf {};
        const rodzaj_obiektu r =
            ::fstat(fd, &st) == 0 && ::fstatfs(fd, &sf) == 0 ? rodzaj_z_opisu(st, sf) : rodzaj_obiektu::zabroniony;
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
        if (plik_przepuszczony)
            plik_przepuszczony(nazwa);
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

}  // namespace

// What the name is after links, without opening it: a FIFO is only
// looked at.
rodzaj_obiektu rodzaj(const char* nazwa)
{
    struct stat st {};
    struct statfs sf {};
    if (::stat(nazwa, &st) != 0 || ::statfs(nazwa, &sf) != 0)
        return rodzaj_obiektu::brak;
    return rodzaj_z_opisu(st, sf);
}

void (*plik_przepuszczony)(const char* nazwa) = nullptr;

VSIFilesystemHandler* pliki_lokalne_nad(VSIFilesystemHandler* oryginal)
{
    static pliki_lokalne lokalne(oryginal);
    return &lokalne;
}

}  // namespace import_rastra
