#pragma once

// The confinement of the reader process, which opens raster files for the
// viewer: whatever a hostile file makes of the reader's libraries, the
// process may read files and talk over the descriptors it already holds,
// and nothing more.
//
// Three layers, each on its own where the kernel has it:
// - no new privileges, no core dumps, not dumpable;
// - Landlock: the file system is read-only, no TCP, and (ABI 6+) no
//   abstract UNIX sockets or signals out of the process;
// - a seccomp filter that refuses, with an error a library can report, the
//   calls that reach past the process: sockets, exec, ptrace, namespaces,
//   mounts, kernel modules and keys, io_uring, metadata writes and
//   truncation (which Landlock leaves open or has only from ABI 3).

#include <cstddef>

namespace czytnik {

// What holds in the process after zamknij_proces.
struct stan_zamkniecia {
    int landlock_abi = 0;           // the kernel's Landlock ABI, 0 where it has none
    bool landlock = false;          // read-only file system ruleset enforced
    bool landlock_siec = false;     // ABI 4+: no TCP bind/connect
    bool landlock_zakresy = false;  // ABI 6+: no abstract UNIX sockets, no signals out of the domain
    bool seccomp = false;           // the system call filter is installed
    // Landlock holds on every thread: the process had only the caller, or
    // the kernel (ABI 8+) put the other threads under it too. Where false,
    // threads started before the call still write files; the filter and
    // no new privileges hold on all of them regardless.
    bool landlock_wszystkie_watki = false;
    bool bez_nowych_uprawnien = false;  // PR_SET_NO_NEW_PRIVS holds
    bool bez_zrzutu = false;            // not dumpable, RLIMIT_CORE 0
};

// Resource limits of the reader; 0 leaves a limit as it is. Only ever
// lowers (never above the current hard limit).
struct granice_czytnika {
    std::size_t pamiec_adresow = 0;  // RLIMIT_AS, bytes
    std::size_t pamiec_danych = 0;   // RLIMIT_DATA, bytes
    std::size_t pliki = 0;           // RLIMIT_NOFILE
};

// Sets the limits (soft and hard both lowered to the value, capped at the
// current hard limit). Returns false where setrlimit failed; the other
// limits are set all the same. Works before and after zamknij_proces.
bool ustaw_granice(const granice_czytnika& g);

// Applied once, in the reader, after its libraries are loaded and before it
// reads anything of a file; best while the reader has no other thread (see
// landlock_wszystkie_watki). A layer the kernel lacks is no error: the
// state says what holds, and the reader decides whether that is enough.
//
// What keeps working: reading any file, mapping a readable library
// executable (dlopen), threads, memfd_create, writing to and
// sendmsg/recvmsg with SCM_RIGHTS on descriptors already open (the socket
// to the viewer), signals within the process.
stan_zamkniecia zamknij_proces();

// The layers of zamknij_proces one by one, in its order, each filling its
// part of s. Each must hold where the others are missing (Landlock on an
// older kernel; a filter that failed to load), which the tests check on
// each alone.
namespace warstwy {
void odbierz_uprawnienia(stan_zamkniecia& s);  // no new privileges, no dumps
void zamknij_landlock(stan_zamkniecia& s);     // after odbierz_uprawnienia
void zaladuj_filtr(stan_zamkniecia& s);        // after odbierz_uprawnienia
}  // namespace warstwy

}  // namespace czytnik
