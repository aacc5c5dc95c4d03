#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace obiekty {

// Which grid points hold no height (a raster's nodata): one bit a point,
// read as mask(column, row) like the grid, row after row. Empty where every
// point has a height, as for every text map; otherwise of the grid's size.
class maska_brakow {
public:
    maska_brakow() = default;
    // Moved as przejmij takes a mask: the other is left empty, and both
    // count a change.
    maska_brakow(maska_brakow&& nowa) noexcept { przejmij(nowa); }
    maska_brakow& operator=(maska_brakow&& nowa) noexcept
    {
        przejmij(nowa);
        return *this;
    }

    bool empty() const { return slowa_.empty(); }
    // Number of columns and rows.
    std::size_t size() const { return kolumny_; }
    std::size_t liczba_wierszy() const { return wiersze_; }

    bool operator()(std::size_t kolumna, std::size_t wiersz) const
    {
        const std::size_t i = wiersz * kolumny_ + kolumna;
        return (slowa_[i / 64] >> (i % 64)) & 1u;
    }
    void ustaw(std::size_t kolumna, std::size_t wiersz)
    {
        const std::size_t i = wiersz * kolumny_ + kolumna;
        slowa_[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    void ustaw(std::size_t kolumna, std::size_t wiersz, bool brak)
    {
        const std::size_t i = wiersz * kolumny_ + kolumna;
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        slowa_[i / 64] = brak ? slowa_[i / 64] | bit : slowa_[i / 64] & ~bit;
    }

    // kolumny x wiersze points, none marked. Throws std::bad_alloc and
    // leaves the mask as it was when memory runs out.
    void zmien_wymiary(std::size_t kolumny, std::size_t wiersze);
    // Empty again, its memory given back.
    void zwolnij();
    // Takes the bits and dimensions of nowa, built aside; nowa is left
    // empty. Counts as a change of both.
    void przejmij(maska_brakow& nowa) noexcept;

    // f(kolumna, wiersz) for every marked point, in order.
    template <typename F>
    void dla_oznaczonych(F&& f) const
    {
        for (std::size_t s = 0; s < slowa_.size(); ++s)
            for (std::uint64_t w = slowa_[s]; w; w &= w - 1) {
                const std::size_t i = s * 64 + static_cast<std::size_t>(__builtin_ctzll(w));
                f(i % kolumny_, i / kolumny_);
            }
    }

    // The bits as 64-bit words, point i at bit i % 64 of word i / 64: for
    // handing a mask to another process whole.
    std::uint64_t* slowa() { return slowa_.data(); }
    const std::uint64_t* slowa() const { return slowa_.data(); }
    std::size_t liczba_slow() const { return slowa_.size(); }

    // Bytes a mask of kolumny x wiersze points takes, and this one.
    static std::size_t pamiec_na(std::size_t kolumny, std::size_t wiersze)
    {
        return (kolumny * wiersze + 63) / 64 * sizeof(std::uint64_t);
    }
    std::size_t pamiec() const { return slowa_.capacity() * sizeof(std::uint64_t); }

    // Counts the changes, as the grid's zmiany does; whoever marks points
    // of the model's mask says so with zmieniono().
    std::uint64_t zmiany() const { return zmiany_; }
    void zmieniono() { ++zmiany_; }

private:
    std::vector<std::uint64_t> slowa_;
    std::size_t kolumny_ = 0;
    std::size_t wiersze_ = 0;
    std::uint64_t zmiany_ = 0;
};

}  // namespace obiekty
