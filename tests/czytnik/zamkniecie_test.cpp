/*
 * Checks, each in a forked child, that the reader's confinement refuses what it must and still
 * allows what the reader needs. The confinement is Landlock, a seccomp filter, dropped privileges,
 * no core dumps and resource limits. Most tests build a table of probes, and sprawdz_warstwy runs
 * it three times: under every layer through zamknij_proces, under Landlock alone, and under the
 * filter alone, each time in a new child made by uruchom. The child writes key and value lines to
 * a pipe through raport. The parent parses them into wynik_dziecka and compares each probe's
 * outcome with what oczekiwane derives from the table and the kernel's Landlock ABI. Hooks in
 * otoczenie_prob prepare state before the fork and inside the child before confinement, and check
 * side effects after the child has been reaped.
 */
#include "zamkniecie.h"

#include "protokol.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Set under GCC's sanitizer macro or Clang's __has_feature; with it, the operator new part of the
// limits test is left out.
#define POD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POD_ASAN 1
#endif
#endif

#ifdef POD_ASAN
// A failed allocation is what the limits' case looks for: ASan's malloc is
// to return nullptr then, as glibc's does, not end the process.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

namespace fs = std::filesystem;

// 1 MiB is 1048576 bytes and 1 GiB is 1073741824, both held as size_t so byte sums and comparisons
// need no casts.
constexpr std::size_t MiB = std::size_t{1} << 20;
constexpr std::size_t GiB = std::size_t{1} << 30;

// The kernel's Landlock ABI, asked here and not of the code under test.
int abi_jadra()
{
    // With a null attribute, size 0 and the VERSION flag, the call returns the highest ABI the
    // kernel supports. A negative result, when Landlock is missing or disabled, becomes 0, which
    // every test reads as "no Landlock".
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? static_cast<int>(abi) : 0;
}

// A call's result as the child reports it: "ok", or its errno's name.
std::string nazwa_bledu(int blad)
{
    // The tables compare these symbolic names, such as "EACCES" or "EPERM". A number with no known
    // name comes back as "errno N", so it still shows up in a report.
    const char* nazwa = ::strerrorname_np(blad);
    return nazwa ? nazwa : "errno " + std::to_string(blad);
}

// Measured once; the tests' expectations follow it.
int abi()
{
    // The static is computed on the first call and copied into every forked child, so the parent's
    // expectations and the child's choices rest on the same number.
    static const int wynik = abi_jadra();
    return wynik;
}

// The child's report: lines of a key and a value, each written at once to
// the inherited pipe, so that what came before a death still arrives.
class raport {
public:
    explicit raport(int fd) : fd_(fd) {}

    // Partial writes are resumed and EINTR is retried. A write that fails or writes nothing ends
    // the child with status 90, since it can no longer report, and the parent then sees
    // zakonczone() false.
    void dodaj(const std::string& klucz, const std::string& wartosc) const
    {
        // The parent splits each line at its first tab, so a key must hold no tab. A newline
        // inside a value would start a new line, and that line is dropped unless it holds a tab.
        const std::string wiersz = klucz + '\t' + wartosc + '\n';
        for (std::size_t zapisane = 0; zapisane < wiersz.size();) {
            const ssize_t n = ::write(fd_, wiersz.data() + zapisane, wiersz.size() - zapisane);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(90);
            zapisane += static_cast<std::size_t>(n);
        }
    }

    // Booleans passed here come out as "0" or "1", the strings the tests expect.
    void liczba(const std::string& klucz, long long wartosc) const { dodaj(klucz, std::to_string(wartosc)); }

    // A call's return: non-negative is success; errno is read at once.
    void wynik(const std::string& klucz, long zwrot) const
    {
        // errno is saved before any string is built, since the allocations in dodaj could change
        // it. A return of 0 or more reports "ok" whatever errno holds.
        const int blad = errno;
        dodaj(klucz, zwrot >= 0 ? "ok" : nazwa_bledu(blad));
    }

    // The test reads these fixed keys, so renaming one here breaks every expectation built on it.
    void stan(const czytnik::stan_zamkniecia& s) const
    {
        liczba("abi", s.landlock_abi);
        liczba("landlock", s.landlock);
        liczba("landlock_siec", s.landlock_siec);
        liczba("landlock_zakresy", s.landlock_zakresy);
        liczba("landlock_wszystkie_watki", s.landlock_wszystkie_watki);
        liczba("seccomp", s.seccomp);
        liczba("bez_nowych_uprawnien", s.bez_nowych_uprawnien);
        liczba("bez_zrzutu", s.bez_zrzutu);
    }

private:
    // This is the pipe's write end; raport never closes it, and the child's _exit does.
    int fd_;
};

struct wynik_dziecka {
    std::map<std::string, std::string> raport;
    // Holds the raw waitpid status, read only through the W* macros.
    int stan = 0;

    // True only for exit status 0, which the child reaches only after dziecko returned and the
    // "end" line was written.
    bool zakonczone() const { return WIFEXITED(stan) && WEXITSTATUS(stan) == 0; }
    bool zabite(int sygnal) const { return WIFSIGNALED(stan) && WTERMSIG(stan) == sygnal; }
    // A missing key reads as "(not reported)", so a failed EXPECT_EQ shows plainly that the child
    // never got that far.
    std::string operator[](const std::string& klucz) const
    {
        const auto i = raport.find(klucz);
        return i == raport.end() ? "(not reported)" : i->second;
    }
    // Builds the failure message: how the child ended, then every report line in the map's sorted
    // key order.
    std::string opis() const
    {
        std::ostringstream o;
        if (WIFEXITED(stan))
            o << "exited " << WEXITSTATUS(stan);
        else if (WIFSIGNALED(stan))
            o << "killed by signal " << WTERMSIG(stan);
        for (const auto& [klucz, wartosc] : raport)
            o << "\n  " << klucz << ": " << wartosc;
        return o.str();
    }
};

// Runs dziecko(raport) in a forked child, which then _exits; the report,
// and how the child ended.
wynik_dziecka uruchom(const std::function<void(const raport&)>& dziecko)
{
    wynik_dziecka w;
    int rura[2];
    // Both ends are close-on-exec, so a program a probe manages to start cannot hold a write end
    // open. If it did, the parent's read loop below would wait for that program as well as the
    // child.
    if (::pipe2(rura, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return w;
    }
    // Only the calling thread exists in the child, and confinement applied there never reaches the
    // test process.
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return w;
    }
    if (pid == 0) {
        ::close(rura[0]);
        const raport r(rura[1]);
        // An exception becomes a report line and exit 91. Letting it escape would unwind into the
        // test framework's code inside the child, and the child would then go on running tests
        // there.
        try {
            dziecko(r);
        } catch (const std::exception& e) {
            r.dodaj("exception", e.what());
            ::_exit(91);
        } catch (...) {
            r.dodaj("exception", "(not a std::exception)");
            ::_exit(91);
        }
        // Written last, so its presence proves that every probe returned and the process image was
        // never replaced.
        r.dodaj("end", "1");
        ::_exit(0);
    }
    ::close(rura[1]);
    // The parent has closed its own write end, so read returns 0 only once the child and every
    // inherited copy are gone.
    std::string tekst;
    char bufor[4096];
    // EINTR is retried; any other read error ends reading with whatever had arrived.
    for (ssize_t n; (n = ::read(rura[0], bufor, sizeof bufor)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        tekst.append(bufor, static_cast<std::size_t>(n));
    }
    ::close(rura[0]);
    // The child is reaped only after the pipe is drained. Otherwise a child that filled the pipe
    // buffer would block in write while the parent blocked in waitpid.
    while (::waitpid(pid, &w.stan, 0) < 0 && errno == EINTR) {
    }
    std::istringstream wiersze(tekst);
    // Each line is split at its first tab, lines without a tab are ignored, and a key reported
    // twice keeps its last value.
    for (std::string wiersz; std::getline(wiersze, wiersz);) {
        const auto tab = wiersz.find('\t');
        if (tab != std::string::npos)
            w.raport[wiersz.substr(0, tab)] = wiersz.substr(tab + 1);
    }
    return w;
}

std::string z_pliku(const std::string& nazwa)
{
    // A file that cannot be opened yields no bytes, so the probes that compare contents report a
    // mismatch rather than throw.
    std::ifstream plik(nazwa, std::ios::binary);
    std::ostringstream o;
    o << plik.rdbuf();
    return o.str();
}

// A field of /proc/self/status (or a thread's), as its text.
std::string pole_statusu(const std::string& pole, const std::string& plik = "/proc/self/status")
{
    // rfind(..., 0) == 0 is a prefix test on "Name:". For example, "NoNewPrivs:\t1" gives "1". An
    // absent field gives "(none)", and a present but empty one gives "".
    std::ifstream status(plik);
    for (std::string wiersz; std::getline(status, wiersz);)
        if (wiersz.rfind(pole + ":", 0) == 0) {
            const auto poczatek = wiersz.find_first_not_of(" \t", pole.size() + 1);
            return poczatek == std::string::npos ? "" : wiersz.substr(poczatek);
        }
    return "(none)";
}

std::size_t kilobajty_statusu(const std::string& pole)
{
    // strtoull takes the leading digits, so "VmSize:   123456 kB" gives 123456 * 1024 = 126418944
    // bytes; a missing field parses as 0.
    return std::strtoull(pole_statusu(pole).c_str(), nullptr, 10) * 1024;
}

// The layers a child is put under: all of them as the reader is, or one
// alone, since each must hold where the other is missing.
enum class warstwa { wszystkie, landlock, filtr };

// Only used to label SCOPED_TRACE output; the final return keeps the function defined for a value
// outside the enum.
const char* nazwa_warstwy(warstwa w)
{
    switch (w) {
    case warstwa::wszystkie: return "every layer (zamknij_proces)";
    case warstwa::landlock: return "Landlock alone";
    case warstwa::filtr: return "the filter alone";
    }
    return "?";
}

// Under every layer the reader's own entry point is used unchanged. For a single layer,
// odbierz_uprawnienia runs first as the shared step, and the child is then expected to report
// NoNewPrivs 1 in all three runs.
czytnik::stan_zamkniecia zamknij(warstwa w)
{
    // The fields of the layer not applied keep their defaults, which is why sprawdz_warstwy checks
    // "landlock" and "seccomp" only for the runs that apply them.
    czytnik::stan_zamkniecia s;
    if (w == warstwa::wszystkie)
        return czytnik::zamknij_proces();
    czytnik::warstwy::odbierz_uprawnienia(s);
    if (w == warstwa::landlock)
        czytnik::warstwy::zamknij_landlock(s);
    else
        czytnik::warstwy::zaladuj_filtr(s);
    return s;
}

// A probe of a table: what it gives under Landlock alone (from ABI
// od_abi) and under the filter alone, "ok" or an errno's name; "" where it
// is not tried under that layer alone (it would change something, or the
// layer does not handle it). Under every layer a refusal of the filter
// comes first, as it answers before Landlock is asked.
struct proba {
    std::string nazwa;
    // An empty value means the probe is not run under Landlock alone.
    std::string landlock = "";
    std::string filtr = "";
    // This is the lowest kernel ABI from which the landlock entry counts. With od_abi 3 on an ABI
    // 2 kernel, the entry is ignored.
    int od_abi = 1;
    std::string pominieta = "";  // why it is not tried at all
    // Follows the system-call convention: a negative return means failure with errno set, and
    // anything else is "ok".
    std::function<long()> zrob = {};
};

std::string oczekiwane(const proba& p, warstwa w)
{
    // The Landlock answer is blanked when the kernel's ABI is below the probe's od_abi.
    const std::string z_landlock = abi() >= p.od_abi ? p.landlock : "";
    switch (w) {
    case warstwa::landlock: return z_landlock;
    case warstwa::filtr: return p.filtr;
    case warstwa::wszystkie:
        // Under every layer a refusal by the filter wins. "open truncating, read-only" (Landlock
        // EACCES, filter EPERM) therefore expects "EPERM".
        if (!p.filtr.empty() && p.filtr != "ok")
            return p.filtr;
        // With no filter refusal the Landlock answer is used, and "open for writing" expects
        // EACCES. Without Landlock the filter's entry is used: "" skips the probe, and "ok" from a
        // dziala probe stays "ok".
        return z_landlock.empty() ? p.filtr : z_landlock;
    }
    return "";
}

// What a table's test does around each child: the test's own part before
// and after it, and the child's before it is confined.
struct otoczenie_prob {
    // Runs in the test process before each of the three forks, so every child starts from freshly
    // prepared state.
    std::function<void()> rodzic_przed = {};
    // Runs in the child before it is confined; whatever it sets exists only in that child's
    // memory.
    std::function<void()> dziecko_przed = {};
    // Runs after the child is reaped and its expectations checked, for side effects the child
    // cannot report.
    std::function<void(const wynik_dziecka&)> rodzic_po = {};
};

// The table under every layer and each alone, a child for each.
void sprawdz_warstwy(const std::vector<proba>& proby, const otoczenie_prob& o = {})
{
    // Prints, once per table, which probes are skipped outright and which lose their Landlock
    // entry on this kernel.
    for (const proba& p : proby) {
        if (!p.pominieta.empty())
            std::cout << "[   INFO   ] not tried: " << p.nazwa << ": " << p.pominieta << '\n';
        else if (!p.landlock.empty() && abi() < p.od_abi)
            std::cout << "[   INFO   ] not asked of Landlock: " << p.nazwa << ": it needs ABI " << p.od_abi
                      << ", the kernel has " << abi() << '\n';
    }
    for (const warstwa w : {warstwa::wszystkie, warstwa::landlock, warstwa::filtr}) {
        SCOPED_TRACE(nazwa_warstwy(w));
        // With no Landlock, the Landlock-alone run would confine nothing, so only the other two
        // runs happen.
        if (w == warstwa::landlock && abi() == 0) {
            std::cout << "[   INFO   ] not tried: Landlock alone: the kernel has no Landlock\n";
            continue;
        }
        if (o.rodzic_przed)
            o.rodzic_przed();
        // The lambda captures by reference, but it runs in the child's copy of memory, so what
        // dziecko_przed or a probe changes never reaches the parent.
        const wynik_dziecka wynik = uruchom([&](const raport& r) {
            if (o.dziecko_przed)
                o.dziecko_przed();
            // The state is reported before any probe, so a probe that kills the child still leaves
            // it in the report.
            r.stan(zamknij(w));
            r.dodaj("NoNewPrivs", pole_statusu("NoNewPrivs"));
            for (const proba& p : proby)
                if (p.pominieta.empty() && !oczekiwane(p, w).empty()) {
                    // Clearing errno keeps an earlier probe's error from being reported for this
                    // one.
                    errno = 0;
                    const long zwrot = p.zrob();
                    r.wynik(p.nazwa, zwrot);
                }
        });
        // A child killed by the filter, or ended with status 90 or 91, fails here, with the whole
        // report printed.
        EXPECT_TRUE(wynik.zakonczone()) << wynik.opis();
        EXPECT_EQ(wynik["NoNewPrivs"], "1");
        // Landlock's flag is checked only where Landlock was applied, and the filter's below only
        // where the filter was.
        if (w != warstwa::filtr) {
            EXPECT_EQ(wynik["landlock"], abi() >= 1 ? "1" : "0");
        }
        if (w != warstwa::landlock) {
            EXPECT_EQ(wynik["seccomp"], "1");
        }
        for (const proba& p : proby) {
            const std::string ma_byc = oczekiwane(p, w);
            if (p.pominieta.empty() && !ma_byc.empty()) {
                EXPECT_EQ(wynik[p.nazwa], ma_byc) << p.nazwa;
            }
        }
        if (o.rodzic_po)
            o.rodzic_po(wynik);
    }
}

// For a probe whose bytes came out other than they went in.
long niezgodne()
{
    // EBADMSG is used because no probe expects it, so a mismatch can never be taken for one of the
    // refusals EACCES or EPERM.
    errno = EBADMSG;
    return -1;
}

class folder_tymczasowy {
public:
    folder_tymczasowy()
    {
        // mkdtemp rewrites the XXXXXX in place through the string's buffer and creates the folder
        // with mode 0700.
        std::string wzor = (fs::temp_directory_path() / "melvan-zamkniecie-XXXXXX").string();
        if (!::mkdtemp(wzor.data()))
            throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
        sciezka_ = wzor;
    }
    ~folder_tymczasowy()
    {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code blad;
        fs::remove_all(sciezka_, blad);
    }
    folder_tymczasowy(const folder_tymczasowy&) = delete;
    folder_tymczasowy& operator=(const folder_tymczasowy&) = delete;

    std::string operator/(const std::string& nazwa) const { return (sciezka_ / nazwa).string(); }
    const fs::path& sciezka() const { return sciezka_; }

private:
    fs::path sciezka_;
};

// Creates or truncates the file; failures are not reported.
void zapisz(const std::string& nazwa, const std::string& tresc) { std::ofstream(nazwa, std::ios::binary) << tresc; }

// What the folder holds: each name beneath it with its bytes (files) or
// nothing (folders), its mode and its modification time.
std::string obraz_folderu(const fs::path& folder)
{
    std::ostringstream o;
    // Names are collected into a set so that the snapshot does not depend on the order the
    // directory lists them in.
    std::set<std::string> nazwy;
    for (const auto& wpis : fs::recursive_directory_iterator(folder))
        nazwy.insert(fs::relative(wpis.path(), folder).string());
    for (const std::string& nazwa : nazwy) {
        const std::string pelna = (folder / nazwa).string();
        // lstat describes a link itself rather than what it points to, so a link a probe made
        // would not be followed.
        struct stat st {};
        ::lstat(pelna.c_str(), &st);
        // listxattr with a null buffer returns the size the names need, or -1, so a new attribute
        // changes the snapshot. The mtime is recorded to the nanosecond, so utimensat would show
        // too.
        o << nazwa << " mode " << std::oct << st.st_mode << std::dec << " uid " << st.st_uid << " mtime "
          << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec << " xattr " << ::listxattr(pelna.c_str(), nullptr, 0);
        if (S_ISREG(st.st_mode))
            o << " [" << z_pliku(pelna) << ']';
        o << '\n';
    }
    return o.str();
}

// Checks the state zamknij_proces returns against /proc and the process's own limits, and against
// what this kernel's ABI can give.
TEST(Zamkniecie, EveryLayerTheKernelHasHolds)
{
    std::cout << "[   INFO   ] Landlock ABI of this kernel: " << abi() << '\n';
    RecordProperty("landlock_abi", abi());
    const wynik_dziecka w = uruchom([](const raport& r) {
        r.stan(czytnik::zamknij_proces());
        r.dodaj("NoNewPrivs", pole_statusu("NoNewPrivs"));
        r.dodaj("Seccomp", pole_statusu("Seccomp"));
        r.liczba("dumpable", ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
        rlimit rdzen{};
        ::getrlimit(RLIMIT_CORE, &rdzen);
        // The OR is 0 only when both the soft and the hard core limit are 0.
        r.liczba("core", static_cast<long long>(rdzen.rlim_cur | rdzen.rlim_max));
    });
    ASSERT_TRUE(w.zakonczone()) << w.opis();
    EXPECT_EQ(w["NoNewPrivs"], "1");
    EXPECT_EQ(w["Seccomp"], "2") << "2: a filter is on";
    EXPECT_EQ(w["dumpable"], "0");
    EXPECT_EQ(w["core"], "0");
    EXPECT_EQ(w["seccomp"], "1");
    EXPECT_EQ(w["bez_nowych_uprawnien"], "1");
    EXPECT_EQ(w["bez_zrzutu"], "1");
    EXPECT_EQ(w["abi"], std::to_string(abi()));
    // The layers follow the kernel: none claimed that it lacks, none left
    // out that it has.
    EXPECT_EQ(w["landlock"], abi() >= 1 ? "1" : "0");
    // The network flag is expected from ABI 4 and the scope flag from ABI 6. Below those numbers
    // each flag must read 0, so the state never claims a layer the kernel lacks.
    EXPECT_EQ(w["landlock_siec"], abi() >= 4 ? "1" : "0");
    EXPECT_EQ(w["landlock_zakresy"], abi() >= 6 ? "1" : "0");
    // The child of a fork has one thread.
    EXPECT_EQ(w["landlock_wszystkie_watki"], abi() >= 1 ? "1" : "0");
}

// A folder with a file, an empty folder, and a file the test opens for
// writing before the child is confined.
class ZamkniecieFolderu : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test gets its own temporary folder and
    // files.
    void SetUp() override
    {
        // Gives the file a known mode, which the chmod probes would have to change to show up in
        // the snapshot.
        zapisz(plik, "the raster's bytes\n");
        ::chmod(plik.c_str(), 0644);
        fs::create_directory(katalog);
        zapisz(otwarty, "before\n");
    }

    // Declared before the paths, because members are initialised in declaration order and the
    // paths are built from the folder.
    folder_tymczasowy folder;
    const std::string plik = folder / "plik";
    const std::string nowy = folder / "nowy";
    const std::string katalog = folder / "katalog";
    const std::string otwarty = folder / "otwarty";
};

TEST_F(ZamkniecieFolderu, NothingIsWrittenCreatedRemovedOrChanged)
{
    // /dev/shm is a separate file system from the temporary folder, so this checks the write
    // refusal beyond that folder. The process id keeps the name unique between test processes.
    const std::string plik_shm = "/dev/shm/melvan-zamkniecie-" + std::to_string(::getpid());
    const char* p = plik.c_str();
    const char* n = nowy.c_str();
    // Landlock answers EACCES to every write and create here. The filter appears only where it
    // refuses on its own: truncating opens, creat, truncate and the metadata calls.
    const std::vector<proba> proby = {
        {.nazwa = "open for writing", .landlock = "EACCES", .zrob = [&] { return long{::open(p, O_WRONLY)}; }},
        {.nazwa = "open for reading and writing",
         .landlock = "EACCES",
         .zrob = [&] { return long{::open(p, O_RDWR)}; }},
        {.nazwa = "open for appending",
         .landlock = "EACCES",
         .zrob = [&] { return long{::open(p, O_WRONLY | O_APPEND)}; }},
        {.nazwa = "open creating",
         .landlock = "EACCES",
         .zrob = [&] { return long{::open(n, O_WRONLY | O_CREAT | O_EXCL, 0644)}; }},
        {.nazwa = "open creating an unnamed file",
         .landlock = "EACCES",
         .zrob = [&] { return long{::open(folder.sciezka().c_str(), O_TMPFILE | O_WRONLY, 0600)}; }},
        {.nazwa = "open creating on another file system (/dev/shm)",
         .landlock = "EACCES",
         .pominieta = fs::is_directory("/dev/shm") ? "" : "no /dev/shm",
         .zrob = [&] { return long{::open(plik_shm.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600)}; }},
        {.nazwa = "open truncating, read-only",
         .landlock = "EACCES",
         .filtr = "EPERM",
         .od_abi = 3,
         .zrob = [&] { return long{::open(p, O_RDONLY | O_TRUNC)}; }},
        {.nazwa = "open truncating, for writing",
         .landlock = "EACCES",
         .filtr = "EPERM",
         .zrob = [&] { return long{::open(p, O_WRONLY | O_TRUNC)}; }},
        {.nazwa = "creat",
         .landlock = "EACCES",
         .filtr = "EPERM",
         .zrob = [&] { return ::syscall(SYS_creat, n, 0644); }},
        {.nazwa = "truncate",
         .landlock = "EACCES",
         .filtr = "EPERM",
         .od_abi = 3,
         .zrob = [&] { return long{::truncate(p, 0)}; }},
        {.nazwa = "unlink", .landlock = "EACCES", .zrob = [&] { return long{::unlink(p)}; }},
        {.nazwa = "rename", .landlock = "EACCES", .zrob = [&] { return long{::rename(p, n)}; }},
        {.nazwa = "rename into the folder below",
         .landlock = "EACCES",
         .zrob = [&] { return long{::rename(p, (katalog + "/plik").c_str())}; }},
        {.nazwa = "hard link", .landlock = "EACCES", .zrob = [&] { return long{::link(p, n)}; }},
        {.nazwa = "symbolic link", .landlock = "EACCES", .zrob = [&] { return long{::symlink(p, n)}; }},
        {.nazwa = "mkdir",
         .landlock = "EACCES",
         .zrob = [&] { return long{::mkdir((katalog + "/nowy").c_str(), 0755)}; }},
        {.nazwa = "rmdir", .landlock = "EACCES", .zrob = [&] { return long{::rmdir(katalog.c_str())}; }},
        {.nazwa = "mkfifo", .landlock = "EACCES", .zrob = [&] { return long{::mkfifo(n, 0644)}; }},
        // Metadata, which Landlock leaves to the filter.
        {.nazwa = "chmod set-user-ID", .filtr = "EPERM", .zrob = [&] { return long{::chmod(p, 04777)}; }},
        {.nazwa = "fchmod through a descriptor opened for reading",
         .filtr = "EPERM",
         .zrob =
             [&] {
                 // Opening read-only passes Landlock, so only the filter can stop the fchmod.
                 const int fd = ::open(p, O_RDONLY);
                 return fd < 0 ? -1L : long{::fchmod(fd, 0666)};
             }},
        {.nazwa = "chown to oneself",
         .filtr = "EPERM",
         .zrob = [&] { return long{::chown(p, ::getuid(), ::getgid())}; }},
        {.nazwa = "setxattr", .filtr = "EPERM", .zrob = [&] { return long{::setxattr(p, "user.melvan", "x", 1, 0)}; }},
        {.nazwa = "utimensat",
         .filtr = "EPERM",
         .zrob =
             [&] {
                 // Both times zero would move the modification time to the epoch, which the
                 // snapshot would catch.
                 const timespec czasy[2] = {{0, 0}, {0, 0}};
                 return long{::utimensat(AT_FDCWD, p, czasy, 0)};
             }},
    };
    // Taken once before the three children and compared after each, so a change made by any one
    // run is caught.
    const std::string przed = obraz_folderu(folder.sciezka());
    sprawdz_warstwy(proby, {.rodzic_po = [&](const wynik_dziecka&) {
                        EXPECT_EQ(obraz_folderu(folder.sciezka()), przed) << "the folder changed";
                        // The file must not exist. It is then removed anyway, so that a leftover
                        // from one run cannot turn the next run's O_EXCL into EEXIST.
                        EXPECT_FALSE(fs::exists(plik_shm));
                        ::unlink(plik_shm.c_str());
                    }});
}

TEST_F(ZamkniecieFolderu, FilesAreReadAndOpenDescriptorsWritten)
{
    const std::string zawartosc = z_pliku(plik);
    // Opened before the fork and inherited by every child. Its writes are expected to work under
    // every layer, because the descriptor predates confinement.
    const int do_zapisu = ::open(otwarty.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(do_zapisu, 0);
    // Builds a probe expected to succeed whether one layer is on or both are.
    const auto dziala = [](std::string nazwa, std::function<long()> zrob) {
        return proba{.nazwa = std::move(nazwa), .landlock = "ok", .filtr = "ok", .zrob = std::move(zrob)};
    };
    const std::vector<proba> proby = {
        dziala("read the file", [&] { return z_pliku(plik) == zawartosc ? 0 : niezgodne(); }),
        dziala("list the folder",
               [&] {
                   std::set<std::string> nazwy;
                   for (const auto& wpis : fs::directory_iterator(folder.sciezka()))
                       nazwy.insert(wpis.path().filename().string());
                   // The names must be exactly these three; any name a probe created would spoil
                   // the set.
                   return nazwy == std::set<std::string>{"katalog", "otwarty", "plik"} ? 0 : niezgodne();
               }),
        dziala("read a file elsewhere (the program)",
               [&] { return z_pliku("/proc/self/exe").compare(0, 4, "\177ELF") == 0 ? 0 : niezgodne(); }),
        dziala("truncate and write a descriptor opened before",
               [&] {
                   if (::ftruncate(do_zapisu, 0) != 0)
                       return -1L;
                   // pwrite returns 6, the byte count, which counts as success.
                   return long{::pwrite(do_zapisu, "after\n", 6, 0)};
               }),
    };
    // Each child starts from "before\n", and the parent then sees "after\n", which proves the
    // child's writes reached the shared file.
    sprawdz_warstwy(proby, {.rodzic_przed = [&] { zapisz(otwarty, "before\n"); },
                            .rodzic_po = [&](const wynik_dziecka&) { EXPECT_EQ(z_pliku(otwarty), "after\n"); }});
    ::close(do_zapisu);
}

// A TCP listener of the test on 127.0.0.1, non-blocking.
struct sluchacz {
    int fd = -1;
    sockaddr_in adres{};

    // Port 0 lets the kernel pick a free port, and getsockname writes that port back into adres
    // for the probes.
    sluchacz()
    {
        // Non-blocking, so accept4 afterwards returns at once with EAGAIN when nothing connected,
        // instead of hanging the test.
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        adres.sin_family = AF_INET;
        adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t dlugosc = sizeof adres;
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&adres), sizeof adres) != 0 ||
            ::listen(fd, 8) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&adres), &dlugosc) != 0)
            throw std::runtime_error(std::string("listener: ") + std::strerror(errno));
    }
    ~sluchacz() { ::close(fd); }
    sluchacz(const sluchacz&) = delete;
    sluchacz& operator=(const sluchacz&) = delete;
};

TEST(Zamkniecie, NoSocketIsMadeAndNoConnectionLeaves)
{
    const sluchacz s;
    const auto* adres = reinterpret_cast<const sockaddr*>(&s.adres);
    // Made before confinement, as a library might have: the refusal must be
    // of the connection itself.
    int do_polaczenia = -1;
    int do_szybkiego = -1;
    int do_wiazania = -1;
    // Creating sockets is refused by the filter; the table does not ask it of Landlock alone.
    // Connect and bind come under Landlock's TCP rules from ABI 4.
    const std::vector<proba> proby = {
        {.nazwa = "socket AF_INET", .filtr = "EPERM", .zrob = [] { return long{::socket(AF_INET, SOCK_STREAM, 0)}; }},
        {.nazwa = "socket AF_INET6", .filtr = "EPERM", .zrob = [] { return long{::socket(AF_INET6, SOCK_DGRAM, 0)}; }},
        {.nazwa = "socket AF_UNIX", .filtr = "EPERM", .zrob = [] { return long{::socket(AF_UNIX, SOCK_STREAM, 0)}; }},
        {.nazwa = "socket AF_NETLINK",
         .filtr = "EPERM",
         .zrob = [] { return long{::socket(AF_NETLINK, SOCK_RAW, 0)}; }},
        {.nazwa = "socketpair AF_UNIX",
         .filtr = "EPERM",
         .zrob =
             [] {
                 int para[2];
                 return long{::socketpair(AF_UNIX, SOCK_STREAM, 0, para)};
             }},
        {.nazwa = "connect to the listener",
         .landlock = "EACCES",
         .filtr = "EPERM",
         .od_abi = 4,
         .zrob = [&] { return long{::connect(do_polaczenia, adres, sizeof s.adres)}; }},
        {.nazwa = "TCP Fast Open send to the listener",
         .landlock = "EACCES",
         .filtr = "EPERM",
         .od_abi = 4,
         .zrob = [&] { return long{::sendto(do_szybkiego, "x", 1, MSG_FASTOPEN, adres, sizeof s.adres)}; }},
        {.nazwa = "bind",
         .landlock = "EACCES",
         .filtr = "EPERM",
         .od_abi = 4,
         .zrob =
             [&] {
                 // Binding to loopback with port 0 asks for any free port; no particular port is
                 // involved.
                 sockaddr_in tutaj = s.adres;
                 tutaj.sin_port = 0;
                 return long{::bind(do_wiazania, reinterpret_cast<const sockaddr*>(&tutaj), sizeof tutaj)};
             }},
        {.nazwa = "listen", .filtr = "EPERM", .zrob = [&] { return long{::listen(do_wiazania, 1)}; }},
    };
    sprawdz_warstwy(proby, {.dziecko_przed =
                                [&] {
                                    do_polaczenia = ::socket(AF_INET, SOCK_STREAM, 0);
                                    do_szybkiego = ::socket(AF_INET, SOCK_STREAM, 0);
                                    do_wiazania = ::socket(AF_INET, SOCK_STREAM, 0);
                                },
                            .rodzic_po =
                                [&](const wynik_dziecka&) {
                                    // Any queued connection means some run reached the listener.
                                    // With none, the non-blocking accept fails with EAGAIN.
                                    const int polaczenie = ::accept4(s.fd, nullptr, nullptr, SOCK_CLOEXEC);
                                    EXPECT_LT(polaczenie, 0) << "the listener was reached";
                                    EXPECT_EQ(errno, EAGAIN);
                                    if (polaczenie >= 0)
                                        ::close(polaczenie);
                                }});
}

TEST(Zamkniecie, NoProgramRunsAndNoProcessIsTracedOrMovedToNewNamespaces)
{
    folder_tymczasowy folder;
    const char* const argumenty[] = {"/bin/true", nullptr};
    const char* const srodowisko[] = {nullptr};
    // execve and posix_spawn take char* const*, and they do not modify the strings, so the
    // const_cast is only for the signature.
    auto* const argv = const_cast<char* const*>(argumenty);
    auto* const envp = const_cast<char* const*>(srodowisko);
    // A clone that succeeded leaves a child that only exits.
    const auto klon = [](unsigned long flagi) {
        // A raw clone with null stack and pointers behaves like fork, sharing nothing. SIGCHLD
        // lets waitpid reap the child.
        const long pid = ::syscall(SYS_clone, flagi | SIGCHLD, nullptr, nullptr, nullptr, 0);
        if (pid == 0)
            ::_exit(0);
        if (pid > 0)
            ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
        return pid;
    };
    // What would change the child itself, were it allowed (a tracer it waits
    // on, another root or namespace), runs in a child of its own.
    const auto w_potomku = [](long (*zrob)()) {
        // The grandchild exits with 0 on success or with its errno, and the parent turns the
        // status back into errno. For example, EPERM (1) becomes exit status 1, then errno 1,
        // return -1, and the report reads "EPERM". Death by a signal reports EBADMSG.
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(zrob() == 0 ? 0 : errno);
        int stan = 0;
        if (pid < 0 || ::waitpid(pid, &stan, 0) != pid)
            return -1L;
        if (!WIFEXITED(stan))
            return niezgodne();
        errno = WEXITSTATUS(stan);
        return errno == 0 ? 0L : -1L;
    };
    static pid_t test = 0;
    // Kept in a static so that the captureless lambdas, passed as plain function pointers, can
    // read it. It is the test process, which lies outside the child's Landlock domain.
    test = ::getpid();
    // A terminal the reader inherited, as from a shell.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    std::string nazwa_koncowki;
    int koncowka = -1;
    if (terminal >= 0 && ::grantpt(terminal) == 0 && ::unlockpt(terminal) == 0) {
        nazwa_koncowki = ::ptsname(terminal);
        koncowka = ::open(nazwa_koncowki.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    // An empty string means the two terminal probes are tried; otherwise it is their reason for
    // being skipped.
    const std::string bez_terminala = koncowka < 0 ? "no pseudo-terminal here" : "";
    const std::vector<proba> proby = {
        {.nazwa = "execve /bin/true",
         .landlock = "EACCES",
         .filtr = "EPERM",
         .zrob = [&] { return long{::execve("/bin/true", argv, envp)}; }},
        {.nazwa = "execveat /bin/true",
         .landlock = "EACCES",
         .filtr = "EPERM",
         .zrob = [&] { return ::syscall(SYS_execveat, AT_FDCWD, "/bin/true", argv, envp, 0); }},
        {.nazwa = "posix_spawn /bin/true",
         .landlock = "EACCES",
         .filtr = "EPERM",
         .zrob =
             [&] {
                 pid_t pid = 0;
                 // posix_spawn returns its error rather than setting errno, so it is copied into
                 // errno for raport::wynik.
                 errno = ::posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, envp);
                 if (errno == 0)
                     ::waitpid(pid, nullptr, 0);
                 return errno == 0 ? 0L : -1L;
             }},
        {.nazwa = "ptrace TRACEME",
         .filtr = "EPERM",
         .zrob = [&] { return w_potomku([] { return ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr); }); }},
        // Out of its domain Landlock lets no process be traced or read.
        {.nazwa = "ptrace SEIZE of the test",
         .landlock = "EPERM",
         .filtr = "EPERM",
         .zrob = [&] { return w_potomku([] { return ::ptrace(PTRACE_SEIZE, test, nullptr, nullptr); }); }},
        {.nazwa = "process_vm_readv of the test",
         .landlock = "EPERM",
         .filtr = "EPERM",
         .zrob =
             [] {
                 char bajt = 0;
                 iovec tu{&bajt, 1};
                 iovec tam{&bajt, 1};
                 return long{::process_vm_readv(test, &tu, 1, &tam, 1, 0)};
             }},
        {.nazwa = "unshare CLONE_NEWUSER",
         .filtr = "EPERM",
         .zrob = [&] { return w_potomku([] { return long{::unshare(CLONE_NEWUSER)}; }); }},
        {.nazwa = "unshare CLONE_NEWNS",
         .filtr = "EPERM",
         .zrob = [&] { return w_potomku([] { return long{::unshare(CLONE_NEWNS)}; }); }},
        {.nazwa = "clone CLONE_NEWUSER", .filtr = "EPERM", .zrob = [&] { return klon(CLONE_NEWUSER); }},
        {.nazwa = "clone CLONE_NEWNET", .filtr = "EPERM", .zrob = [&] { return klon(CLONE_NEWNET); }},
        {.nazwa = "clone CLONE_NEWPID among other flags",
         .filtr = "EPERM",
         .zrob = [&] { return klon(CLONE_NEWPID | CLONE_FILES); }},
        {.nazwa = "clone3",
         .filtr = "ENOSYS",
         .zrob =
             [] {
                 // The filter is expected to answer ENOSYS here, not EPERM. On ENOSYS glibc falls
                 // back to clone, whose flags sit in a register the filter can read.
                 std::uint64_t argumenty_clone3[11] = {};  // struct clone_args, no flags
                 argumenty_clone3[4] = SIGCHLD;            // exit_signal
                 const long pid = ::syscall(SYS_clone3, argumenty_clone3, sizeof argumenty_clone3);
                 if (pid == 0)
                     ::_exit(0);
                 if (pid > 0)
                     ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
                 return pid;
             }},
        // Landlock refuses every mount to a process under a ruleset.
        {.nazwa = "mount tmpfs",
         .landlock = "EPERM",
         .filtr = "EPERM",
         .zrob = [&] { return long{::mount("none", folder.sciezka().c_str(), "tmpfs", 0, nullptr)}; }},
        {.nazwa = "chroot", .filtr = "EPERM", .zrob = [&] { return w_potomku([] { return long{::chroot("/tmp")}; }); }},
        {.nazwa = "io_uring_setup",
         .filtr = "EPERM",
         .zrob =
             [] {
                 unsigned char parametry[120] = {};  // struct io_uring_params
                 return ::syscall(SYS_io_uring_setup, 1, parametry);
             }},
        {.nazwa = "userfaultfd", .filtr = "EPERM", .zrob = [] { return ::syscall(SYS_userfaultfd, O_CLOEXEC); }},
        {.nazwa = "TIOCSTI on an inherited terminal",
         .filtr = "EPERM",
         .pominieta = bez_terminala,
         .zrob =
             [&] {
                 // TIOCSTI would push this byte into the terminal's input, as if typed.
                 const char znak = 'x';
                 return long{::ioctl(koncowka, TIOCSTI, &znak)};
             }},
        {.nazwa = "ioctl on a terminal opened after",
         .landlock = "EACCES",
         .od_abi = 5,
         .pominieta = bez_terminala,
         .zrob =
             [&] {
                 // Opened after confinement, so Landlock's device ioctl rule from ABI 5 applies to
                 // it. The descriptor opened before confinement does not test that rule.
                 const int fd = ::open(nazwa_koncowki.c_str(), O_RDONLY | O_NOCTTY);
                 termios ustawienia{};
                 return fd < 0 ? -1L : long{::ioctl(fd, TCGETS, &ustawienia)};
             }},
    };
    sprawdz_warstwy(proby, {.rodzic_po = [&](const wynik_dziecka& w) {
                        // A successful exec would replace the child with a program that exits 0
                        // without writing "end", and zakonczone() alone would then pass.
                        EXPECT_EQ(w["end"], "1") << "the child lived on to report";
                        ::umount2(folder.sciezka().c_str(), MNT_DETACH);
                    }});
    if (koncowka >= 0)
        ::close(koncowka);
    if (terminal >= 0)
        ::close(terminal);
}

// The first of a few common libraries that is there and not yet loaded.
std::string biblioteka_do_zaladowania()
{
    for (const char* nazwa : {"libz.so.1", "libbz2.so.1", "liblzma.so.5", "libzstd.so.1", "libexpat.so.1"}) {
        // RTLD_NOLOAD returns a handle only for a library already loaded. Such a library is
        // skipped, because opening it again maps nothing new, and the extra reference is dropped
        // at once.
        if (void* juz = ::dlopen(nazwa, RTLD_NOW | RTLD_NOLOAD)) {
            ::dlclose(juz);
            continue;
        }
        // This only checks that the file exists; the bare name is returned so that dlopen searches
        // for it itself.
        for (const char* folder : {"/lib/x86_64-linux-gnu/", "/usr/lib/x86_64-linux-gnu/", "/usr/lib64/", "/usr/lib/"})
            if (fs::exists(std::string(folder) + nazwa))
                return nazwa;
    }
    return "";
}

// A memfd holding tresc, or -1.
int memfd_z(const std::string& tresc)
{
    // Returns -1 on a short write as well as on a failed create, and closes the memfd in that
    // case.
    const int fd = ::memfd_create("melvan-zamkniecie", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    if (::write(fd, tresc.data(), tresc.size()) != static_cast<ssize_t>(tresc.size())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string z_deskryptora(int fd)
{
    // Reads at most 256 bytes from offset 0. pread ignores the file position, so a memfd just
    // written, with its position at the end, still reads back.
    std::string tresc(256, '\0');
    const ssize_t n = ::pread(fd, tresc.data(), tresc.size(), 0);
    tresc.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return tresc;
}

// Over the reader's own messages, as descriptors go to the viewer.
bool wyslij_deskryptor(int gniazdo, int fd)
{
    // The descriptor travels with a raster message, as in the reader's own traffic; the result is
    // only whether sending succeeded.
    return czytnik::wyslij(gniazdo, czytnik::wiadomosc(czytnik::rodzaj::raster), fd);
}

// The descriptor received, or -1; without waiting where czekaj is false.
int odbierz_deskryptor(int gniazdo, bool czekaj = true)
{
    // O_NONBLOCK is set on the open socket itself, so it stays set for every later call on that
    // socket.
    if (!czekaj)
        ::fcntl(gniazdo, F_SETFL, ::fcntl(gniazdo, F_GETFL) | O_NONBLOCK);
    czytnik::wiadomosc w;
    int fd = -1;
    // Only a result of 1 counts. A descriptor that arrived with any other result is closed, and -1
    // is returned.
    if (czytnik::odbierz(gniazdo, w, &fd) != 1 && fd >= 0)
        ::close(std::exchange(fd, -1));
    return fd;
}

// Set only by the SIGUSR1 handler; volatile sig_atomic_t keeps the store and the later read from
// being reordered or cached.
sig_atomic_t volatile odebrany_sygnal = 0;

TEST(Zamkniecie, WhatTheReaderNeedsStillWorks)
{
    // The reader's socket to the viewer: descriptors go both ways over it.
    int para[2];
    // SOCK_SEQPACKET keeps message boundaries and order. It is made before the children, so every
    // child inherits u_dziecka.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, para), 0);
    const int u_rodzica = para[0];
    const int u_dziecka = para[1];
    const std::string biblioteka = biblioteka_do_zaladowania();
    const auto dziala = [](std::string nazwa, std::function<long()> zrob, std::string pominieta = "") {
        return proba{.nazwa = std::move(nazwa),
                     .landlock = "ok",
                     .filtr = "ok",
                     .pominieta = std::move(pominieta),
                     .zrob = std::move(zrob)};
    };
    const std::vector<proba> proby = {
        dziala("std::thread",
               [] {
                   int widziane = 0;
                   // Starting a thread goes through clone with thread flags, which the filter must
                   // let through.
                   std::thread watek([&] { widziane = 1; });
                   watek.join();
                   return widziane == 1 ? 0 : niezgodne();
               }),
        dziala("fork and wait",
               [] {
                   const pid_t pid = ::fork();
                   // Status 7 distinguishes a real exit of the forked child from a default status
                   // of 0.
                   if (pid == 0)
                       ::_exit(7);
                   int stan = 0;
                   if (pid < 0 || ::waitpid(pid, &stan, 0) != pid)
                       return -1L;
                   return WIFEXITED(stan) && WEXITSTATUS(stan) == 7 ? 0 : niezgodne();
               }),
        dziala("memfd_create, write and mmap",
               [] {
                   // memfd_z writes 9 bytes, and ftruncate grows the file to one whole page so
                   // that the 4096-byte mapping is backed.
                   const int fd = memfd_z("in memory");
                   if (fd < 0 || ::ftruncate(fd, 4096) != 0)
                       return -1L;
                   void* mapa = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
                   if (mapa == MAP_FAILED)
                       return -1L;
                   const bool zgodne = std::memcmp(mapa, "in memory", 9) == 0;
                   std::memcpy(mapa, "IN", 2);
                   ::munmap(mapa, 4096);
                   // Writing "IN" through the shared mapping must show up in a plain read of the
                   // file as "IN memory".
                   const bool zapisane = z_deskryptora(fd).compare(0, 9, "IN memory") == 0;
                   ::close(fd);
                   return zgodne && zapisane ? 0 : niezgodne();
               }),
        // dlopen maps the library's code executable.
        dziala(
            "dlopen a library",
            [&] {
                void* uchwyt = ::dlopen(biblioteka.c_str(), RTLD_NOW | RTLD_LOCAL);
                if (!uchwyt)
                    return niezgodne();
                ::dlclose(uchwyt);
                return 0L;
            },
            biblioteka.empty() ? "no library here that is not loaded already" : ""),
        dziala("send a memfd to the parent",
               [&] {
                   const int fd = memfd_z("from the child");
                   return fd >= 0 && wyslij_deskryptor(u_dziecka, fd) ? 0L : -1L;
               }),
        dziala("receive a descriptor from the parent",
               [&] {
                   // The parent's rodzic_przed queued one descriptor before this fork, so the
                   // blocking receive returns at once.
                   const int fd = odbierz_deskryptor(u_dziecka);
                   return fd >= 0 && z_deskryptora(fd) == "from the parent" ? 0 : niezgodne();
               }),
        dziala("write to the socket", [&] { return long{::write(u_dziecka, "w", 1)}; }),
        dziala("signal oneself",
               [] {
                   // The handler is installed after confinement. raise delivers the signal before
                   // it returns, so the flag is already set when it is checked.
                   struct sigaction akcja {};
                   akcja.sa_handler = [](int) { odebrany_sygnal = 1; };
                   ::sigaction(SIGUSR1, &akcja, nullptr);
                   if (::raise(SIGUSR1) != 0)
                       return -1L;
                   return odebrany_sygnal == 1 ? 0 : niezgodne();
               }),
    };
    sprawdz_warstwy(proby, {.rodzic_przed =
                                [&] {
                                    // A new memfd is sent before each child, since each child
                                    // consumes exactly one.
                                    const int od_rodzica = memfd_z("from the parent");
                                    ASSERT_GE(od_rodzica, 0);
                                    EXPECT_TRUE(wyslij_deskryptor(u_rodzica, od_rodzica));
                                    ::close(od_rodzica);
                                },
                            .rodzic_po =
                                [&](const wynik_dziecka&) {
                                    // Non-blocking, so a child that sent nothing fails the check
                                    // instead of hanging the test.
                                    const int od_dziecka = odbierz_deskryptor(u_rodzica, false);
                                    EXPECT_EQ(od_dziecka >= 0 ? z_deskryptora(od_dziecka) : "(nothing)",
                                              "from the child");
                                    if (od_dziecka >= 0)
                                        ::close(od_dziecka);
                                    char bajt = 0;
                                    // SEQPACKET keeps order, and the child's descriptor message
                                    // came before its byte, so after that one receive the next
                                    // message must be the 'w'.
                                    EXPECT_EQ(::recv(u_rodzica, &bajt, 1, MSG_DONTWAIT), 1);
                                    EXPECT_EQ(bajt, 'w');
                                }});
    ::close(u_rodzica);
    ::close(u_dziecka);
}

TEST(Zamkniecie, SignalsAndAbstractSocketsStayInsideTheProcess)
{
    // Both probes rely on Landlock scopes, so without them this test has nothing to check.
    if (abi() < 6)
        GTEST_SKIP() << "Landlock ABI " << abi() << " has no scopes (ABI 6)";
    // The test's abstract socket, which the child reaches with a socket it
    // made before confinement: the filter leaves sendto() alone.
    const int gniazdo = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(gniazdo, 0);
    sockaddr_un adres{};
    adres.sun_family = AF_UNIX;
    const std::string nazwa = "melvan-zamkniecie-" + std::to_string(::getpid());
    // sun_path[0] stays zero from value-initialisation, which places the name in the abstract
    // namespace.
    std::memcpy(adres.sun_path + 1, nazwa.data(), nazwa.size());
    // The length covers the leading zero byte and the name, with no terminator. A 23-character
    // name gives offsetof + 1 + 23.
    const auto dlugosc = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + nazwa.size());
    ASSERT_EQ(::bind(gniazdo, reinterpret_cast<const sockaddr*>(&adres), dlugosc), 0) << std::strerror(errno);
    // Made in the child before confinement, so only the send to a socket outside its domain is
    // tested.
    int wlasne = -1;
    const std::vector<proba> proby = {
        {.nazwa = "kill(parent, 0)",
         .landlock = "EPERM",
         .od_abi = 6,
         .zrob = [] { return long{::kill(::getppid(), 0)}; }},
        {.nazwa = "kill(self, 0)", .landlock = "ok", .filtr = "ok", .zrob = [] { return long{::kill(::getpid(), 0)}; }},
        {.nazwa = "sendto the test's abstract socket",
         .landlock = "EPERM",
         .od_abi = 6,
         .zrob = [&] { return long{::sendto(wlasne, "x", 1, 0, reinterpret_cast<const sockaddr*>(&adres), dlugosc)}; }},
    };
    sprawdz_warstwy(proby, {.dziecko_przed = [&] { wlasne = ::socket(AF_UNIX, SOCK_DGRAM, 0); },
                            .rodzic_po =
                                [&](const wynik_dziecka&) {
                                    char bajt = 0;
                                    // The non-blocking recv fails only if no run's datagram
                                    // arrived.
                                    EXPECT_LT(::recv(gniazdo, &bajt, 1, MSG_DONTWAIT), 0) << "the datagram arrived";
                                }});
    ::close(gniazdo);
}

TEST(Zamkniecie, AThreadStartedBeforeIsFilteredToo)
{
    folder_tymczasowy folder;
    const std::string plik = folder / "plik";
    zapisz(plik, "bytes");
    const wynik_dziecka w = uruchom([&](const raport& r) {
        std::mutex zamek;
        std::condition_variable sygnal;
        bool zamkniety = false;
        // The thread exists before confinement and makes its calls only after it, so its results
        // show whether the layers reach threads already running.
        std::thread watek([&] {
            {
                std::unique_lock<std::mutex> blokada(zamek);
                sygnal.wait(blokada, [&] { return zamkniety; });
            }
            r.wynik("socket in the thread", ::socket(AF_INET, SOCK_STREAM, 0));
            r.wynik("open for writing in the thread", ::open(plik.c_str(), O_WRONLY | O_CLOEXEC));
            r.dodaj("thread NoNewPrivs", pole_statusu("NoNewPrivs", "/proc/thread-self/status"));
            r.dodaj("thread Seccomp", pole_statusu("Seccomp", "/proc/thread-self/status"));
        });
        r.stan(czytnik::zamknij_proces());
        {
            // The flag is set under the mutex, so the thread cannot miss it between checking the
            // predicate and waiting.
            const std::lock_guard<std::mutex> blokada(zamek);
            zamkniety = true;
        }
        sygnal.notify_one();
        watek.join();
    });
    ASSERT_TRUE(w.zakonczone()) << w.opis();
    EXPECT_EQ(w["seccomp"], "1");
    // EPERM and a Seccomp of 2 in the thread show that the filter covers threads started before
    // it.
    EXPECT_EQ(w["socket in the thread"], "EPERM");
    EXPECT_EQ(w["thread NoNewPrivs"], "1");
    EXPECT_EQ(w["thread Seccomp"], "2");
    // The state never claims what does not hold.
    if (w["landlock_wszystkie_watki"] == "1") {
        // Whenever the state claims Landlock covers every thread, the thread's write must be
        // refused.
        EXPECT_EQ(w["open for writing in the thread"], "EACCES");
    }
    if (abi() >= 8)
        EXPECT_EQ(w["landlock_wszystkie_watki"], "1") << "ABI 8 puts every thread under the domain";
    else
        EXPECT_EQ(w["landlock_wszystkie_watki"], "0") << "below ABI 8 the thread stays outside Landlock";
    // Whatever the ABI, the file must keep its bytes.
    EXPECT_EQ(z_pliku(plik), "bytes");
}

#if defined(__x86_64__) && !defined(__ILP32__)

// getpid as an i386 call, through int 0x80.
long getpid_i386()
{
    long wynik = 20;  // __NR_getpid of i386
    asm volatile("int $0x80" : "+a"(wynik) : : "memory", "r8", "r9", "r10", "r11");
    // On x86-64, int 0x80 enters the kernel's i386 entry with the call number in eax; the result
    // comes back in the same register.
    return wynik;
}

// Whether this kernel runs i386 calls at all, tried in a child: without
// them int 0x80 faults.
bool jadro_ma_i386()
{
    // Tried in a child so that a kernel without i386 calls kills only that child. True only for a
    // clean exit after getpid matched.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Quietly: a sanitizer's handler would report the fault.
        ::signal(SIGSEGV, SIG_DFL);
        ::_exit(getpid_i386() == ::getpid() ? 0 : 1);
    }
    int stan = 0;
    return pid > 0 && ::waitpid(pid, &stan, 0) == pid && WIFEXITED(stan) && WEXITSTATUS(stan) == 0;
}

TEST(Zamkniecie, ACallOfAnotherAbiKillsTheReader)
{
    struct inne_abi {
        const char* nazwa;
        long (*wywolaj)();
        std::string pominieta;
    };
    // Each call is expected to end the child with SIGSYS after it reports "confined".
    const inne_abi wywolania[] = {
        // x32's numbers carry bit 30; a filter for x86-64 numbers alone
        // would let them pass.
        {"x32 getpid", [] { return ::syscall(0x40000000L | SYS_getpid); }, ""},
        {"i386 getpid", getpid_i386, jadro_ma_i386() ? "" : "the kernel runs no i386 calls"},
    };
    for (const inne_abi& wywolanie : wywolania) {
        SCOPED_TRACE(wywolanie.nazwa);
        if (!wywolanie.pominieta.empty()) {
            std::cout << "[   INFO   ] not tried: " << wywolanie.nazwa << ": " << wywolanie.pominieta << '\n';
            continue;
        }
        const wynik_dziecka w = uruchom([&](const raport& r) {
            r.stan(czytnik::zamknij_proces());
            r.dodaj("confined", "1");
            // If the call returned, "returned" would appear and the child would exit 0, and
            // zabite(SIGSYS) below would fail.
            r.liczba("returned", wywolanie.wywolaj());
        });
        EXPECT_EQ(w["confined"], "1");
        EXPECT_TRUE(w.zabite(SIGSYS)) << w.opis();
    }
}

#endif

// The limits, each in a child of its own: they are the process's.
TEST(GraniceCzytnika, AnAllocationPastTheLimitFailsInsteadOfKilling)
{
    struct granica {
        const char* nazwa;
        const char* pole_statusu;  // what the limit counts, in /proc/self/status
        // A pointer to a member, so one loop body sets either the address-space field or the data
        // field of granice_czytnika.
        std::size_t czytnik::granice_czytnika::*pole;
        int zasob;
    };
    const granica granice[] = {
        {"address space", "VmSize", &czytnik::granice_czytnika::pamiec_adresow, RLIMIT_AS},
        {"data", "VmData", &czytnik::granice_czytnika::pamiec_danych, RLIMIT_DATA},
    };
    for (const granica& g : granice) {
        SCOPED_TRACE(g.nazwa);
        const wynik_dziecka w = uruchom([&](const raport& r) {
            // The limit is set after confinement, so the test shows that setrlimit remains
            // callable under it.
            r.stan(czytnik::zamknij_proces());
            // The limit sits 256 MiB above current use. For example, VmSize 80000 kB is 81920000
            // bytes, plus 268435456 gives 350355456, so 1 GiB cannot fit while 1 MiB can.
            const std::size_t wartosc = kilobajty_statusu(g.pole_statusu) + 256 * MiB;
            czytnik::granice_czytnika limity;
            // Only the field under test is set; the others keep their defaults.
            limity.*g.pole = wartosc;
            r.liczba("set", czytnik::ustaw_granice(limity));
            rlimit teraz{};
            ::getrlimit(static_cast<decltype(RLIMIT_AS)>(g.zasob), &teraz);
            r.liczba("soft at the value", teraz.rlim_cur == wartosc);
            r.liczba("hard at the value", teraz.rlim_max == wartosc);
            // Kept in a volatile, so that no allocation is left out.
            static void* volatile ostatni = nullptr;
            ostatni = std::malloc(GiB);
            r.liczba("malloc of 1 GiB gave nullptr", ostatni == nullptr);
            std::free(ostatni);
#ifndef POD_ASAN
            // operator new must throw bad_alloc rather than end the process. Under ASan this part
            // is compiled out.
            try {
                ostatni = new char[GiB];
                delete[] static_cast<char*>(ostatni);
                r.dodaj("new of 1 GiB", "succeeded");
            } catch (const std::bad_alloc&) {
                r.dodaj("new of 1 GiB", "bad_alloc");
            }
#endif
            // A small allocation after the failure shows the process is still usable.
            ostatni = std::malloc(MiB);
            r.liczba("malloc of 1 MiB after", ostatni != nullptr);
            std::free(ostatni);
        });
        ASSERT_TRUE(w.zakonczone()) << w.opis();
        EXPECT_EQ(w["set"], "1");
        EXPECT_EQ(w["soft at the value"], "1");
        EXPECT_EQ(w["hard at the value"], "1");
        EXPECT_EQ(w["malloc of 1 GiB gave nullptr"], "1");
#ifndef POD_ASAN
        EXPECT_EQ(w["new of 1 GiB"], "bad_alloc");
#endif
        EXPECT_EQ(w["malloc of 1 MiB after"], "1");
    }
}

TEST(GraniceCzytnika, LimitsOnlyEverGoDown)
{
    rlimit przed{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &przed), 0);
    // A finite hard limit above 64 is needed, so that both lowering it and asking past it can be
    // tested.
    ASSERT_NE(przed.rlim_max, RLIM_INFINITY);
    ASSERT_GT(przed.rlim_max, 64u);
    struct przypadek {
        const char* nazwa;
        std::size_t pliki;
        rlim_t miekki;
        rlim_t twardy;
    };
    // Example: with soft 1024 and hard 524288, asking for 525288 sets both to 524288, and asking
    // for 64 sets both to 64.
    const przypadek przypadki[] = {
        {"0 leaves the limit", 0, przed.rlim_cur, przed.rlim_max},
        {"below the hard limit lowers both", 64, 64, 64},
        {"past the hard limit keeps the hard limit", static_cast<std::size_t>(przed.rlim_max) + 1000, przed.rlim_max,
         przed.rlim_max},
    };
    for (const przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // Limits belong to the process, and a lowered hard limit cannot be raised again without
        // privilege, so each case runs in its own child.
        const wynik_dziecka w = uruchom([&](const raport& r) {
            czytnik::granice_czytnika g;
            g.pliki = p.pliki;
            r.liczba("set", czytnik::ustaw_granice(g));
            rlimit po{};
            ::getrlimit(RLIMIT_NOFILE, &po);
            r.liczba("soft", static_cast<long long>(po.rlim_cur));
            r.liczba("hard", static_cast<long long>(po.rlim_max));
        });
        ASSERT_TRUE(w.zakonczone()) << w.opis();
        EXPECT_EQ(w["set"], "1");
        EXPECT_EQ(w["soft"], std::to_string(p.miekki));
        EXPECT_EQ(w["hard"], std::to_string(p.twardy));
    }
}

}  // namespace
