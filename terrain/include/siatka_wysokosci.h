#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace obiekty {

// Gives a grid's cells back to the system: a mapping, or (under the
// sanitizers) a heap block.
struct zwalniacz_siatki {
    std::size_t bajtow = 0;
    bool mapa = true;
    void operator()(std::int32_t* p) const;
};

// The height grid, read as grid[column][row]. Cells are stored row after row
// (row-major by row index), so the map file, which lists a row's columns one
// after another, fills it front to back, and the drawing walks it the same way.
class siatka_wysokosci {
public:
    // A view of one column: grid[c][r] and grid[c].size() == rows.
    template <typename T>
    class kolumna_t {
    public:
        kolumna_t(T* pierwsza, std::size_t krok, std::size_t wiersze)
            : pierwsza_(pierwsza), krok_(krok), wiersze_(wiersze)
        {
        }
        T& operator[](std::size_t r) const { return pierwsza_[r * krok_]; }
        std::size_t size() const { return wiersze_; }

    private:
        T* pierwsza_;
        std::size_t krok_;
        std::size_t wiersze_;
    };
    using kolumna = kolumna_t<std::int32_t>;
    using stala_kolumna = kolumna_t<const std::int32_t>;

    siatka_wysokosci() = default;
    // Moved as przejmij takes a grid: the other is left empty, and both
    // count a change.
    siatka_wysokosci(siatka_wysokosci&& nowa) noexcept { przejmij(nowa); }
    siatka_wysokosci& operator=(siatka_wysokosci&& nowa) noexcept
    {
        przejmij(nowa);
        return *this;
    }

    // Number of columns (the first index).
    std::size_t size() const { return kolumny_; }
    bool empty() const { return kolumny_ == 0; }
    // Number of rows (the second index).
    std::size_t liczba_wierszy() const { return wiersze_; }

    kolumna operator[](std::size_t c) { return {komorki_.get() + c, kolumny_, wiersze_}; }
    stala_kolumna operator[](std::size_t c) const { return {komorki_.get() + c, kolumny_, wiersze_}; }

    // Row r as a contiguous run of size() cells, column 0 first.
    std::int32_t* wiersz(std::size_t r) { return komorki_.get() + r * kolumny_; }
    const std::int32_t* wiersz(std::size_t r) const { return komorki_.get() + r * kolumny_; }

    // Re-dimensions in place: every cell whose indices exist in both the old and
    // the new dimensions keeps its value, new cells start at 0. The caller has
    // checked that the size is representable and fits in memory; an allocation
    // failure throws std::bad_alloc and leaves the grid as it was.
    void zmien_wymiary(std::size_t kolumny, std::size_t wiersze);

    // Releases every cell.
    void zwolnij();

    // The cells moved into a memfd, sealed against writes and resizing, for
    // another process to take whole (przyjmij_wspolna); the grid is left
    // empty and the caller owns the descriptor. -1 where the memfd could not
    // be made, filled or sealed (the grid is empty all the same).
    int oddaj_wspolna();
    // Takes the kolumny x wiersze cells another process left in the sealed
    // memfd fd (the descriptor stays the caller's): mapped privately, so
    // that a later write here changes only this process's copy. Throws
    // std::invalid_argument where the memfd is too small or not sealed
    // against writes and resizing, std::bad_alloc where it cannot be
    // mapped; either way the grid is left as it was.
    void przyjmij_wspolna(int fd, std::size_t kolumny, std::size_t wiersze);

    // Takes the cells and dimensions of nowa, built aside so that a failed
    // load never touched this grid; nowa is left empty. Counts as a change
    // of both.
    void przejmij(siatka_wysokosci& nowa) noexcept;

    // Counts the changes of dimensions and the changes announced by whoever
    // writes cells, so that what is built from the grid knows when to build
    // again.
    std::uint64_t zmiany() const { return zmiany_; }
    void zmieniono() { ++zmiany_; }

private:
    // Cells come straight from the system, zeroed lazily: a large new grid
    // costs nothing until it is filled, and is backed by huge pages where
    // the system has them, so filling it takes few page faults.
    using zwalniacz = zwalniacz_siatki;
    static std::unique_ptr<std::int32_t[], zwalniacz> przydziel(std::size_t komorek);
    std::unique_ptr<std::int32_t[], zwalniacz> komorki_;
    std::size_t kolumny_ = 0;
    std::size_t wiersze_ = 0;
    std::uint64_t zmiany_ = 0;
};

}  // namespace obiekty
