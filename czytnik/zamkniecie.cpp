#include "zamkniecie.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstddef>
#include <cstdio>

// The system's headers are older than the kernels the reader meets: the
// Landlock rights and flags of later ABIs, by their kernel values.
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)
#endif
#ifndef LANDLOCK_ACCESS_NET_BIND_TCP
#define LANDLOCK_ACCESS_NET_BIND_TCP (1ULL << 0)
#endif
#ifndef LANDLOCK_ACCESS_NET_CONNECT_TCP
#define LANDLOCK_ACCESS_NET_CONNECT_TCP (1ULL << 1)
#endif
#ifndef LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET
#define LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET (1ULL << 0)
#endif
#ifndef LANDLOCK_SCOPE_SIGNAL
#define LANDLOCK_SCOPE_SIGNAL (1ULL << 1)
#endif
#ifndef LANDLOCK_RESTRICT_SELF_TSYNC
#define LANDLOCK_RESTRICT_SELF_TSYNC (1U << 3)
#endif

namespace czytnik {

namespace {

// The ruleset's attributes as the newest ABI here lays them out; a kernel
// is handed only the part its ABI knows (it refuses a longer one).
struct atrybuty_zbioru {
    __u64 handled_access_fs;
    __u64 handled_access_net;
    __u64 scoped;
};

constexpr std::size_t rozmiar_dla(int abi)
{
    if (abi >= 6)
        return sizeof(atrybuty_zbioru);
    if (abi >= 4)
        return offsetof(atrybuty_zbioru, scoped);
    return offsetof(atrybuty_zbioru, handled_access_net);
}

// Every file system right the ABI has, of those known here (through ABI
// 7): a right left unhandled would be allowed everywhere.
constexpr __u64 prawa_plikow(int abi)
{
    __u64 prawa = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
                  LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
                  LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                  LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
                  LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2)
        prawa |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        prawa |= LANDLOCK_ACCESS_FS_TRUNCATE;
    if (abi >= 5)
        prawa |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
    return prawa;
}

int wersja_landlock()
{
    const long wersja = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    // ENOSYS: built without it; EOPNOTSUPP: disabled at boot.
    return wersja > 0 ? static_cast<int>(wersja) : 0;
}

// The process's threads, from /proc; 0 where it cannot be read.
int liczba_watkow()
{
    std::FILE* plik = std::fopen("/proc/self/status", "re");
    if (!plik)
        return 0;
    int watki = 0;
    char wiersz[256];
    while (std::fgets(wiersz, sizeof wiersz, plik))
        if (std::sscanf(wiersz, "Threads: %d", &watki) == 1)
            break;
    std::fclose(plik);
    return watki;
}

class deskryptor {
public:
    explicit deskryptor(long fd) : fd_(static_cast<int>(fd)) {}
    ~deskryptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    deskryptor(const deskryptor&) = delete;
    deskryptor& operator=(const deskryptor&) = delete;
    int operator*() const { return fd_; }

private:
    int fd_;
};

void naloz_landlock(stan_zamkniecia& s)
{
    const int abi = wersja_landlock();
    s.landlock_abi = abi;
    if (abi == 0)
        return;

    atrybuty_zbioru atrybuty{};
    atrybuty.handled_access_fs = prawa_plikow(abi);
    // TCP handled with no rule for any port: no bind, no connect.
    if (abi >= 4)
        atrybuty.handled_access_net = LANDLOCK_ACCESS_NET_BIND_TCP | LANDLOCK_ACCESS_NET_CONNECT_TCP;
    if (abi >= 6)
        atrybuty.scoped = LANDLOCK_SCOPE_ABSTRACT_UNIX_SOCKET | LANDLOCK_SCOPE_SIGNAL;
    const deskryptor zbior(::syscall(SYS_landlock_create_ruleset, &atrybuty, rozmiar_dla(abi), 0));
    if (*zbior < 0)
        return;

    const deskryptor korzen(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (*korzen < 0)
        return;
    landlock_path_beneath_attr regula{};
    regula.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
    regula.parent_fd = *korzen;
    if (::syscall(SYS_landlock_add_rule, *zbior, LANDLOCK_RULE_PATH_BENEATH, &regula, 0) != 0)
        return;

    // Landlock binds the calling thread only (and the threads it starts
    // later); from ABI 8 the kernel puts the process's other threads under
    // the same domain too. Counted before: while the caller is alone, no
    // other thread can start one.
    const bool sam = liczba_watkow() == 1;
    if (abi >= 8 && ::syscall(SYS_landlock_restrict_self, *zbior, LANDLOCK_RESTRICT_SELF_TSYNC) == 0)
        s.landlock_wszystkie_watki = true;
    else if (::syscall(SYS_landlock_restrict_self, *zbior, 0) == 0)
        s.landlock_wszystkie_watki = sam;
    else
        return;
    s.landlock = true;
    s.landlock_siec = abi >= 4;
    s.landlock_zakresy = abi >= 6;
}

// A call by its name; numer is its x86-64 number, for calls newer than
// the installed libseccomp (-1: none). A call neither knows is left out.
int numer_wywolania(const char* nazwa, int numer)
{
    const int znany = seccomp_syscall_resolve_name(nazwa);
    if (znany != __NR_SCMP_ERROR)
        return znany;
#if defined(__x86_64__) && !defined(__ILP32__)
    return numer;
#else
    (void)numer;
    return -1;
#endif
}

struct wywolanie {
    const char* nazwa;
    int numer;
};

// Refused outright with EPERM.
constexpr wywolanie odmowy[] = {
    // The network: the reader talks to the viewer over the socket it got.
    {"socket", -1},
    {"socketpair", -1},
    {"connect", -1},
    {"bind", -1},
    {"listen", -1},
    {"accept", -1},
    {"accept4", -1},
    // Other processes' memory and descriptors.
    {"ptrace", -1},
    {"process_vm_readv", -1},
    {"process_vm_writev", -1},
    {"pidfd_getfd", -1},
    // Programs.
    {"execve", -1},
    {"execveat", -1},
    // Mounts and namespaces; the new mount calls reach what mount does.
    {"mount", -1},
    {"umount2", -1},
    {"pivot_root", -1},
    {"chroot", -1},
    {"unshare", -1},
    {"setns", -1},
    {"fsopen", -1},
    {"fsconfig", -1},
    {"fsmount", -1},
    {"fspick", -1},
    {"move_mount", -1},
    {"open_tree", -1},
    {"open_tree_attr", 467},
    {"mount_setattr", -1},
    // The kernel's wider surfaces.
    {"bpf", -1},
    {"perf_event_open", -1},
    {"keyctl", -1},
    {"add_key", -1},
    {"request_key", -1},
    {"userfaultfd", -1},
    {"io_uring_setup", -1},
    {"io_uring_enter", -1},
    {"io_uring_register", -1},
    {"kexec_load", -1},
    {"kexec_file_load", -1},
    {"init_module", -1},
    {"finit_module", -1},
    {"delete_module", -1},
    {"open_by_handle_at", -1},
    {"name_to_handle_at", -1},
    // Writes of metadata, which Landlock does not handle: modes (set-user-ID
    // bits), owners, extended attributes (file capabilities), times.
    {"chmod", -1},
    {"fchmod", -1},
    {"fchmodat", -1},
    {"fchmodat2", 452},
    {"chown", -1},
    {"fchown", -1},
    {"lchown", -1},
    {"fchownat", -1},
    {"setxattr", -1},
    {"lsetxattr", -1},
    {"fsetxattr", -1},
    {"setxattrat", 463},
    {"removexattr", -1},
    {"lremovexattr", -1},
    {"fremovexattr", -1},
    {"removexattrat", 466},
    {"utime", -1},
    {"utimes", -1},
    {"futimesat", -1},
    {"utimensat", -1},
    // Truncation by name: Landlock handles it only from ABI 3, and Debian
    // 12's own kernel has ABI 2.
    {"truncate", -1},
    {"creat", -1},
};

// New namespaces by clone; unshare and setns are refused whole.
constexpr std::uint64_t nowe_przestrzenie[] = {CLONE_NEWUSER, CLONE_NEWNS,  CLONE_NEWNET,   CLONE_NEWPID,
                                               CLONE_NEWIPC,  CLONE_NEWUTS, CLONE_NEWCGROUP};

bool dodaj(scmp_filter_ctx filtr, std::uint32_t akcja, int numer, unsigned ile = 0,
           const scmp_arg_cmp* warunki = nullptr)
{
    if (numer == -1)
        return true;
    return seccomp_rule_add_array(filtr, akcja, numer, ile, warunki) == 0;
}

bool warunkowo(scmp_filter_ctx filtr, std::uint32_t akcja, int numer, unsigned argument, std::uint64_t maska,
               std::uint64_t wartosc)
{
    scmp_arg_cmp warunek{};
    warunek.arg = argument;
    warunek.op = SCMP_CMP_MASKED_EQ;
    warunek.datum_a = maska;
    warunek.datum_b = wartosc;
    return dodaj(filtr, akcja, numer, 1, &warunek);
}

bool wgraj_filtr()
{
    scmp_filter_ctx filtr = seccomp_init(SCMP_ACT_ALLOW);
    if (!filtr)
        return false;
    struct zwolnij {
        scmp_filter_ctx f;
        ~zwolnij() { seccomp_release(f); }
    } const zwolnienie{filtr};

    // A call of another ABI than the native one (x32 numbers, i386 through
    // int 0x80) never comes from the reader's libraries: only injected code
    // makes one, to slip past rules written for the native numbers. There
    // is no library to tell, so the process dies (SIGSYS), which the viewer
    // sees as the reader's death.
    bool dobrze = seccomp_attr_set(filtr, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) == 0;
    // The filter goes on every thread, libraries' threads started before too.
    dobrze = dobrze && seccomp_attr_set(filtr, SCMP_FLTATR_CTL_TSYNC, 1) == 0;

    const std::uint32_t odmowa = SCMP_ACT_ERRNO(EPERM);
    for (const wywolanie& w : odmowy)
        dobrze = dobrze && dodaj(filtr, odmowa, numer_wywolania(w.nazwa, w.numer));

        // s390 takes the stack before the flags.
#if defined(__s390__) || defined(__s390x__)
    constexpr unsigned flagi_clone = 1;
#else
    constexpr unsigned flagi_clone = 0;
#endif
    for (const std::uint64_t flaga : nowe_przestrzenie)
        dobrze = dobrze && warunkowo(filtr, odmowa, SCMP_SYS(clone), flagi_clone, flaga, flaga);

    // clone3 and openat2 keep their flags in memory, which the filter cannot
    // read; ENOSYS sends glibc and most libraries to clone and openat.
    dobrze = dobrze && dodaj(filtr, SCMP_ACT_ERRNO(ENOSYS), numer_wywolania("clone3", 435));
    dobrze = dobrze && dodaj(filtr, SCMP_ACT_ERRNO(ENOSYS), numer_wywolania("openat2", 437));

    // Truncating opens, for kernels below Landlock ABI 3.
    dobrze = dobrze && warunkowo(filtr, odmowa, numer_wywolania("open", -1), 1, O_TRUNC, O_TRUNC);
    dobrze = dobrze && warunkowo(filtr, odmowa, SCMP_SYS(openat), 2, O_TRUNC, O_TRUNC);

    // A TCP Fast Open send connects as connect() does, on a socket made
    // before; Landlock below ABI 4 does not see it.
    constexpr std::uint64_t szybkie_otwarcie = MSG_FASTOPEN;
    dobrze = dobrze && warunkowo(filtr, odmowa, SCMP_SYS(sendto), 3, szybkie_otwarcie, szybkie_otwarcie);
    dobrze = dobrze && warunkowo(filtr, odmowa, SCMP_SYS(sendmsg), 2, szybkie_otwarcie, szybkie_otwarcie);
    dobrze = dobrze && warunkowo(filtr, odmowa, SCMP_SYS(sendmmsg), 3, szybkie_otwarcie, szybkie_otwarcie);

    // Typing into, or driving, a terminal the reader inherited reaches the
    // shell that started the viewer. The command is an int: its upper half
    // is whatever the caller left there.
    constexpr unsigned long terminal[] = {TIOCSTI, TIOCLINUX};
    for (const unsigned long polecenie : terminal)
        dobrze = dobrze && warunkowo(filtr, odmowa, SCMP_SYS(ioctl), 1, 0xffffffffu, polecenie);

    return dobrze && seccomp_load(filtr) == 0;
}

using zasob_t = decltype(RLIMIT_AS);

bool obniz(zasob_t zasob, std::size_t wartosc)
{
    if (wartosc == 0)
        return true;
    rlimit granica{};
    if (::getrlimit(zasob, &granica) != 0)
        return false;
    rlim_t nowa = static_cast<rlim_t>(wartosc);
    if (granica.rlim_max != RLIM_INFINITY && nowa > granica.rlim_max)
        nowa = granica.rlim_max;
    granica.rlim_cur = granica.rlim_max = nowa;
    return ::setrlimit(zasob, &granica) == 0;
}

}  // namespace

bool ustaw_granice(const granice_czytnika& g)
{
    const bool adresy = obniz(RLIMIT_AS, g.pamiec_adresow);
    const bool dane = obniz(RLIMIT_DATA, g.pamiec_danych);
    const bool pliki = obniz(RLIMIT_NOFILE, g.pliki);
    return adresy && dane && pliki;
}

namespace warstwy {

void odbierz_uprawnienia(stan_zamkniecia& s)
{
    // Landlock and a filter without CAP_SYS_ADMIN need it; it also keeps
    // set-user-ID programs from gaining anything should exec get through.
    s.bez_nowych_uprawnien = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
    // No core file of a file's bytes, and no one of the same user reads or
    // traces the process.
    const rlimit bez_rdzenia{0, 0};
    const bool niezrzucalny = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    s.bez_zrzutu = niezrzucalny && ::setrlimit(RLIMIT_CORE, &bez_rdzenia) == 0;
}

void zamknij_landlock(stan_zamkniecia& s) { naloz_landlock(s); }

void zaladuj_filtr(stan_zamkniecia& s) { s.seccomp = wgraj_filtr(); }

}  // namespace warstwy

stan_zamkniecia zamknij_proces()
{
    stan_zamkniecia s;
    warstwy::odbierz_uprawnienia(s);
    warstwy::zamknij_landlock(s);
    warstwy::zaladuj_filtr(s);
    return s;
}

}  // namespace czytnik
