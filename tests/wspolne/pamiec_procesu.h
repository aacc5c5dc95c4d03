#pragma once

// The process's own memory as the system counts it, for the tests and the
// benchmarks that bound or report it.

#include <cstdlib>
#include <fstream>
#include <string>

namespace proces {

// A field of /proc/self/status (VmRSS, VmHWM), in bytes; 0 if it is not there.
inline double pamiec_procesu(const char* pole)
{
    std::ifstream f("/proc/self/status");
    std::string linia;
    const std::string szukane = std::string(pole) + ":";
    while (std::getline(f, linia))
        if (linia.rfind(szukane, 0) == 0)
            return std::strtod(linia.c_str() + szukane.size(), nullptr) * 1024.0;
    return 0.0;
}

// Brings VmHWM down to the resident size now, so that the next reading is
// the peak of what follows.
inline void wyzeruj_szczyt_pamieci()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

// Under the sanitizers their shadow, quarantine and own allocator make
// resident sizes and the heap's layout say nothing of the program's.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool pod_sanitizerem = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool pod_sanitizerem = true;
#else
inline constexpr bool pod_sanitizerem = false;
#endif
#else
inline constexpr bool pod_sanitizerem = false;
#endif

}  // namespace proces
