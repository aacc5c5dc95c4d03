#pragma once

// Reads the values of a map file by the format's text rules: one value per
// line, blanks and control characters before it skipped, the rest of its
// line ignored, byte 26 as the end of the file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "obiekty.h"

namespace obiekty {

// The number forms the reader takes: an optional sign with decimal digits or
// a hexadecimal number after "$", "x", "X", "0x" or "0X" (up to FFFFFFFF, as
// a signed 32-bit value); and a real with "." as its decimal separator.
bool parsuj_calkowita(const char* znaki, std::size_t n, std::int32_t& wynik);
bool parsuj_rzeczywista(const char* znaki, std::size_t n, double& wynik);

class czytnik_tekstu {
public:
    // Reads from zrodlo (not owned), whose size, where it knows it, sizes the
    // buffer.
    explicit czytnik_tekstu(zrodlo_bajtow& zrodlo);

    // Reads one value and skips the rest of its line. Returns false when the
    // characters are not a valid number of the kind (the line is still
    // skipped); a value due where only blanks stand before the end is 0.
    bool czytaj_calkowita(std::int32_t& wynik)
    {
        return czytaj_krotkie_linie(&wynik, 1) == 1 || czytaj_wartosc(wynik, dlugosc_calkowitej, parsuj_calkowita);
    }
    bool czytaj_rzeczywista(double& wynik) { return czytaj_wartosc(wynik, dlugosc_rzeczywistej, parsuj_rzeczywista); }

    // Reads up to n values of the common line "[-]digits" (up to nine digits,
    // ended by LF or CR LF) into cele, one after another, and stops at the
    // first other line, at a byte 26 or near the end of the buffer, leaving
    // that to czytaj_calkowita. Returns how many it read; after each, as after
    // czytaj_calkowita, the end-of-file test would have found bytes left.
    std::size_t czytaj_krotkie_linie(std::int32_t* cele, std::size_t n)
    {
        if (koniec_ - pozycja_ < 16)
            return 0;
        // The position stays in a register for the whole run.
        const unsigned char* p = bufor_.get() + pozycja_;
        const unsigned char* const granica = bufor_.get() + koniec_ - 16;
        std::size_t k = 0;
        while (k < n && p <= granica) {
            // A byte 26 after a line starts no such line, so the run stops there.
            const bool ujemna = *p == '-';
            const unsigned char* q = p + ujemna;
            unsigned cyfra = *q - unsigned{'0'};
            if (cyfra > 9)
                break;
            std::uint32_t v = cyfra;
            ++q;
            for (int i = 0; i < 8 && (cyfra = *q - unsigned{'0'}) <= 9; ++i, ++q)
                v = v * 10 + cyfra;
            if (*q == '\n')
                ++q;
            else if (*q == '\r' && q[1] == '\n')
                q += 2;
            else
                break;
            cele[k++] = ujemna ? -static_cast<std::int32_t>(v) : static_cast<std::int32_t>(v);
            p = q;
        }
        pozycja_ = static_cast<std::size_t>(p - bufor_.get());
        return k;
    }

    // True when no byte is left, or the next byte is 26.
    bool koniec() { return !jest_bajt() || bufor_[pozycja_] == znak_konca; }

    static constexpr unsigned char znak_konca = 26;  // Ctrl-Z

    static constexpr std::size_t dlugosc_calkowitej = 32;
    static constexpr std::size_t dlugosc_rzeczywistej = 64;

private:
    // One value of at most limit characters by the general rules, parsed by
    // parsuj, and the rest of its line skipped.
    template <typename T>
    bool czytaj_wartosc(T& wynik, std::size_t limit, bool (*parsuj)(const char*, std::size_t, T&));

    // Returns the characters of the next value (at most limit of them).
    std::size_t zbierz(char* znaki, std::size_t limit);
    void pomin_linie();
    // Refills the buffer; false at the end of the file. Throws on read errors,
    // and tells the load's progress (zglos_postep), which may stop it.
    bool uzupelnij();
    bool jest_bajt() { return pozycja_ < koniec_ || uzupelnij(); }

    zrodlo_bajtow& zrodlo_;
    std::unique_ptr<unsigned char[]> bufor_;
    std::size_t rozmiar_bufora_;
    std::size_t pozycja_ = 0;
    std::size_t koniec_ = 0;
    bool wyczerpany_ = false;
    // Bytes read so far, and the fraction postep_wczytywania was last told.
    std::size_t przeczytane_ = 0;
    double zgloszony_ = 0.0;
};

}  // namespace obiekty
