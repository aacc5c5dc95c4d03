#pragma once

// The writer of .ckrv map files the tests and the benchmarks share: one
// value a line, the header's eleven and then the heights row by row.

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace zapis_mapy {

// The text, one value a line, handed to oddaj(std::string_view) in pieces
// of about 1 MiB, so that a large map is never held whole.
template <typename Oddaj>
class linie_mapy {
public:
    explicit linie_mapy(Oddaj oddaj) : oddaj_(std::move(oddaj)) { bufor_.reserve(kawalek); }
    linie_mapy(const linie_mapy&) = delete;
    linie_mapy& operator=(const linie_mapy&) = delete;

    void liczba(std::int64_t wartosc)
    {
        char tekst[24];
        const char* koniec = std::to_chars(tekst, tekst + sizeof tekst, wartosc).ptr;
        linia({tekst, static_cast<std::size_t>(koniec - tekst)});
    }
    // A value as it is written: a scale such as "0.5", or one the loader
    // refuses ("2,5").
    void linia(std::string_view tekst)
    {
        if (bufor_.size() + tekst.size() + 1 > kawalek)
            wypchnij();
        bufor_.append(tekst);
        bufor_.push_back('\n');
    }
    // The header: rows, columns, the scale and the band bounds given (the
    // file has eight; a test may write fewer).
    void naglowek(std::int64_t wiersze, std::int64_t kolumny, std::string_view skala, const std::vector<int>& pasma)
    {
        liczba(wiersze);
        liczba(kolumny);
        linia(skala);
        for (const int p : pasma)
            liczba(p);
    }
    // What is left in the buffer; to be called once the last value is in.
    void wypchnij()
    {
        if (!bufor_.empty())
            oddaj_(std::string_view(bufor_));
        bufor_.clear();
    }

private:
    static constexpr std::size_t kawalek = std::size_t{1} << 20;
    Oddaj oddaj_;
    std::string bufor_;
};

// A map's text: the header, then the heights as given, one a line. Nothing
// is checked: a test may give fewer or more heights than the header says.
inline std::string tekst_mapy(int wiersze, int kolumny, std::string_view skala, const std::vector<int>& pasma,
                              const std::vector<int>& wysokosci)
{
    std::string tekst;
    linie_mapy linie([&](std::string_view kawalek) { tekst.append(kawalek); });
    linie.naglowek(wiersze, kolumny, skala, pasma);
    for (const int h : wysokosci)
        linie.liczba(h);
    linie.wypchnij();
    return tekst;
}

// Writes a map of wiersze x kolumny cells to the file sciezka, the height at
// column c and row r (both from 1) being wysokosc(c, r); streamed, never
// held whole. Returns the file's size; throws std::system_error, naming the
// file, when it cannot be written.
template <typename Wysokosc>
std::uintmax_t zapisz_mape(const std::filesystem::path& sciezka, int wiersze, int kolumny, std::string_view skala,
                           const std::vector<int>& pasma, Wysokosc&& wysokosc)
{
    const auto blad = [&] { return std::system_error(errno, std::generic_category(), sciezka.string()); };
    std::FILE* plik = std::fopen(sciezka.c_str(), "wb");
    if (!plik)
        throw blad();
    try {
        linie_mapy linie([&](std::string_view kawalek) {
            if (std::fwrite(kawalek.data(), 1, kawalek.size(), plik) != kawalek.size())
                throw blad();
        });
        linie.naglowek(wiersze, kolumny, skala, pasma);
        for (int r = 1; r <= wiersze; ++r)
            for (int c = 1; c <= kolumny; ++c)
                linie.liczba(wysokosc(c, r));
        linie.wypchnij();
    } catch (...) {
        std::fclose(plik);
        throw;
    }
    if (std::fclose(plik) != 0)
        throw blad();
    return std::filesystem::file_size(sciezka);
}

}  // namespace zapis_mapy
