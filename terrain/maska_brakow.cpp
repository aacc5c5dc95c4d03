/*
 * Keeps 64-bit words sized by pamiec_na for a kolumny x wiersze grid; re-dimensioning, releasing
 * and taking another mask each bump zmiany_, so whatever is built from the mask knows to rebuild.
 */
#include "maska_brakow.h"

#include <utility>

namespace obiekty {

void maska_brakow::zmien_wymiary(std::size_t kolumny, std::size_t wiersze)
{
    // Nothing old is kept: every word restarts at 0.
    std::vector<std::uint64_t> nowe(pamiec_na(kolumny, wiersze) / sizeof(std::uint64_t), 0);
    slowa_ = std::move(nowe);
    kolumny_ = kolumny;
    wiersze_ = wiersze;
    ++zmiany_;
}

void maska_brakow::zwolnij()
{
    // Swapping with an empty vector frees the capacity, which clear alone would keep.
    std::vector<std::uint64_t>().swap(slowa_);
    kolumny_ = 0;
    wiersze_ = 0;
    ++zmiany_;
}

void maska_brakow::przejmij(maska_brakow& nowa) noexcept
{
    // Taking itself would otherwise clear its own words.
    if (&nowa == this)
        return;
    slowa_ = std::move(nowa.slowa_);
    // A moved-from vector's contents are unspecified, so it is cleared to be surely empty.
    nowa.slowa_.clear();
    kolumny_ = std::exchange(nowa.kolumny_, 0);
    wiersze_ = std::exchange(nowa.wiersze_, 0);
    ++zmiany_;
    ++nowa.zmiany_;
}

}  // namespace obiekty
