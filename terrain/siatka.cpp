/*
 * Resizes and frees a row-major grid of int32 cells; resizing keeps the shared top-left corner,
 * zero-fills the rest, and every change bumps zmiany_.
 */
#include "siatka.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace obiekty {

void siatka::zmien_wymiary(std::size_t kolumny, std::size_t wiersze)
{
    if (kolumny == kolumny_ && wiersze == wiersze_)
        return;
    // At least one cell, so that column views never offset a null pointer.
    const std::size_t komorek = std::max<std::size_t>(kolumny * wiersze, 1);
    std::unique_ptr<std::int32_t[], zwalniacz> nowe(
        static_cast<std::int32_t*>(std::calloc(komorek, sizeof(std::int32_t))));
    // Thrown before any member changes, so a failed resize leaves the old grid intact.
    if (!nowe)
        throw std::bad_alloc();
    const std::size_t wspolne_kolumny = std::min(kolumny, kolumny_);
    const std::size_t wspolne_wiersze = std::min(wiersze, wiersze_);
    // Row strides differ, so rows are copied one by one: 4×3 to 6×2 copies two rows of four cells.
    if (wspolne_kolumny > 0) {
        for (std::size_t r = 0; r < wspolne_wiersze; ++r)
            std::memcpy(nowe.get() + r * kolumny, komorki_.get() + r * kolumny_,
                        wspolne_kolumny * sizeof(std::int32_t));
    }
    komorki_ = std::move(nowe);
    kolumny_ = kolumny;
    wiersze_ = wiersze;
    ++zmiany_;
}

void siatka::zwolnij()
{
    komorki_.reset();
    kolumny_ = 0;
    wiersze_ = 0;
    ++zmiany_;
}

}  // namespace obiekty
