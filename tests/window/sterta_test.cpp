// The heap made ready for the GL driver: the reserve really advised onto
// huge pages, and a frame's worth of large blocks freed and taken again
// without the system faulting them in anew.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <barrier>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Sterta.h"
#include "pamiec_procesu.h"

namespace {

bool duze_strony_dozwolone()
{
    std::ifstream plik("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string tryb;
    std::getline(plik, tryb);
    return plik && tryb.find("[never]") == std::string::npos;
}

// The heap's mappings that may take huge pages, their sizes added.
unsigned long sterta_duzymi_stronami()
{
    std::ifstream plik("/proc/self/smaps");
    unsigned long razem = 0, od = 0, do_ = 0;
    bool sterta = false;
    for (std::string wiersz; std::getline(plik, wiersz);) {
        if (wiersz.find("[heap]") != std::string::npos) {
            std::istringstream zakres(wiersz);
            char myslnik;
            zakres >> std::hex >> od >> myslnik >> do_;
            sterta = true;
        } else if (sterta && wiersz.rfind("THPeligible:", 0) == 0) {
            if (wiersz.find('1') != std::string::npos)
                razem += do_ - od;
            sterta = false;
        }
    }
    return razem;
}

long bledy_stron()
{
    rusage uzycie{};
    getrusage(RUSAGE_SELF, &uzycie);
    return uzycie.ru_minflt;
}

// A frame's large blocks: taken, written through, given back.
void klatka_blokow(std::size_t ile, std::size_t rozmiar)
{
    std::vector<void*> bloki;
    for (std::size_t i = 0; i < ile; ++i) {
        void* b = std::malloc(rozmiar);
        ASSERT_NE(b, nullptr);
        std::memset(b, static_cast<int>(i + 1), rozmiar);
        bloki.push_back(b);
    }
    for (void* b : bloki)
        std::free(b);
}

class Sterta : public testing::Test {
protected:
    static void SetUpTestSuite() { przygotuj_sterte(); }
    void SetUp() override
    {
        if (proces::pod_sanitizerem)
            GTEST_SKIP() << "the sanitizer's allocator keeps no heap of the system's";
    }
};

TEST_F(Sterta, RezerwaMozeBracDuzeStrony)
{
    if (!duze_strony_dozwolone())
        GTEST_SKIP() << "the system takes no huge pages";
    EXPECT_GE(sterta_duzymi_stronami(), rezerwa_sterty / 2);
}

// Three 20 MiB blocks, as a large map's frame takes from the driver: the
// allocator's own thresholds would map each anew and fault it in again on
// every frame.
TEST_F(Sterta, DrugaKlatkaNieBierzeStronOdNowa)
{
    constexpr std::size_t ile = 3, rozmiar = std::size_t{20} << 20;
    klatka_blokow(ile, rozmiar);
    const long przed = bledy_stron();
    klatka_blokow(ile, rozmiar);
    const long stron_klatki = static_cast<long>(ile * rozmiar / 4096);
    EXPECT_LT(bledy_stron() - przed, stron_klatki / 20);
}

// Sixteen threads, as many as the driver and Qt start, each taking a little:
// with a heap apiece they would hold a gigabyte of address space, which an
// address space limit leaves to no later thread.
TEST_F(Sterta, WatkiDzielaSterty)
{
    constexpr int watkow = 16;
    const double przed = proces::pamiec_procesu("VmSize");
    std::vector<void*> bloki(watkow);
    std::vector<std::thread> watki;
    std::barrier wszystkie(watkow);
    for (int i = 0; i < watkow; ++i)
        watki.emplace_back([&, i] {
            bloki[i] = std::malloc(1024);
            wszystkie.arrive_and_wait();  // every thread alive at once
        });
    for (std::thread& w : watki)
        w.join();
    const double przyrost = proces::pamiec_procesu("VmSize") - przed;
    for (void* b : bloki)
        std::free(b);
    EXPECT_LE(przyrost, static_cast<double>(najwiecej_aren) * (64 << 20));
}

}  // namespace
