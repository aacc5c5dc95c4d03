/*
 * Parses a map file's text values through one buffer filled from a zrodlo_bajtow. uzupelnij
 * refills the buffer and reports progress. zbierz skips blanks to gather one value's characters,
 * pomin_linie drops the rest of its line, and czytaj_wartosc joins them with one of the two
 * parsers. All of them share the buffer's position, its end and the exhausted flag. jest_bajt
 * refills only once the position reaches the end, so each reader checks it before touching bufor_.
 */
#include "czytnik_tekstu.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace obiekty {

namespace {

// The buffer is the source's size plus one, kept between these bounds: a source of unknown size
// (0) gets 4096 bytes, and one of 10 MB gets 1 MiB.
constexpr std::size_t najwiekszy_bufor = 1 << 20;
constexpr std::size_t najmniejszy_bufor = 4096;

bool cyfra(char z) { return z >= '0' && z <= '9'; }

// -1 marks a character that is no hexadecimal digit, which makes the parser reject the whole
// value.
int wartosc_szesnastkowa(char z)
{
    if (z >= '0' && z <= '9')
        return z - '0';
    if (z >= 'a' && z <= 'f')
        return z - 'a' + 10;
    if (z >= 'A' && z <= 'F')
        return z - 'A' + 10;
    return -1;
}

}  // namespace

// On any rejection (a stray character, no digits, a magnitude out of range) false is returned and
// wynik is left as it was.
bool parsuj_calkowita(const char* z, std::size_t n, std::int32_t& wynik)
{
    std::size_t i = 0;
    bool ujemna = false;
    if (i < n && (z[i] == '-' || z[i] == '+')) {
        ujemna = z[i] == '-';
        ++i;
    }
    bool szesnastkowa = false;
    // "$", "x" and "X" are one-character prefixes; "0x" needs a second character, so a lone "0"
    // stays decimal.
    if (i < n && (z[i] == '$' || z[i] == 'x' || z[i] == 'X')) {
        szesnastkowa = true;
        ++i;
    } else if (i + 1 < n && z[i] == '0' && (z[i + 1] == 'x' || z[i + 1] == 'X')) {
        szesnastkowa = true;
        i += 2;
    }
    // An empty string, or a sign or prefix with nothing after it, is no number.
    if (i == n)
        return false;

    if (szesnastkowa) {
        std::uint64_t v = 0;
        for (; i < n; ++i) {
            const int d = wartosc_szesnastkowa(z[i]);
            if (d < 0)
                return false;
            v = v * 16 + static_cast<unsigned>(d);
            // Checked after each digit, so v never gets past 16 * 0xFFFFFFFF + 15 and cannot
            // overflow. Values above 7FFFFFFF wrap to negatives ("$FFFFFFFF" gives -1), and a
            // minus negates modulo 2^32 ("-$1" also gives -1).
            if (v > 0xFFFFFFFFu)
                return false;
        }
        std::uint32_t u = static_cast<std::uint32_t>(v);
        if (ujemna)
            u = 0u - u;
        wynik = static_cast<std::int32_t>(u);
        return true;
    }

    // Decimal: the magnitude may reach 2147483648 only with a minus sign.
    const std::uint64_t granica = ujemna ? 2147483648u : 2147483647u;
    std::uint64_t v = 0;
    for (; i < n; ++i) {
        if (!cyfra(z[i]))
            return false;
        v = v * 10 + static_cast<unsigned>(z[i] - '0');
        // "-2147483648" reaches the bound exactly and is taken; "2147483648" goes past it and is
        // refused.
        if (v > granica)
            return false;
    }
    // Negated in unsigned arithmetic so that a magnitude of 2147483648 becomes the lowest int32
    // without a signed overflow.
    wynik = ujemna ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)) : static_cast<std::int32_t>(v);
    return true;
}

// Takes a sign, digits with an optional fractional part, and at least one digit in all: ".5" and
// "5." pass, "." fails. An exponent must have a digit, and nothing may follow.
bool parsuj_rzeczywista(const char* z, std::size_t n, double& wynik)
{
    // Checked here rather than left to from_chars, which also takes "inf",
    // "nan" and hexadecimal forms that a map file never holds.
    std::size_t i = 0;
    if (i < n && (z[i] == '-' || z[i] == '+'))
        ++i;
    std::size_t cyfry = 0;
    for (; i < n && cyfra(z[i]); ++i)
        ++cyfry;
    if (i < n && z[i] == '.') {
        ++i;
        for (; i < n && cyfra(z[i]); ++i)
            ++cyfry;
    }
    if (cyfry == 0)
        return false;
    if (i < n && (z[i] == 'e' || z[i] == 'E')) {
        ++i;
        if (i < n && (z[i] == '-' || z[i] == '+'))
            ++i;
        std::size_t wykladnik = 0;
        for (; i < n && cyfra(z[i]); ++i)
            ++wykladnik;
        if (wykladnik == 0)
            return false;
    }
    if (i != n)
        return false;

    // std::from_chars rejects a leading '+', so it is stepped over; a leading '-' it takes itself.
    const char* poczatek = z[0] == '+' ? z + 1 : z;
    double v = 0.0;
    const auto [koniec, blad] = std::from_chars(poczatek, z + n, v, std::chars_format::general);
    // A value beyond double's range, such as "1e999", comes back as an error and is refused.
    if (blad != std::errc() || koniec != z + n)
        return false;
    wynik = v;
    return true;
}

czytnik_tekstu::czytnik_tekstu(zrodlo_bajtow& zrodlo)
    : zrodlo_(zrodlo),
      // One byte over the size, so that a file read whole also sees its end
      // in one call.
      rozmiar_bufora_(std::clamp(zrodlo.rozmiar() + 1, najmniejszy_bufor, najwiekszy_bufor))
{
    bufor_.reset(new unsigned char[rozmiar_bufora_]);
}

// Once the source has returned 0, wyczerpany_ keeps every later call from reading it again.
bool czytnik_tekstu::uzupelnij()
{
    if (wyczerpany_)
        return false;
    const std::size_t n = zrodlo_.czytaj(bufor_.get(), rozmiar_bufora_);
    // Told once a buffer, before its bytes are read: a load stopped here
    // ends as one whose read failed here.
    if (n == 0) {
        wyczerpany_ = true;
        pozycja_ = koniec_ = 0;
        zglos_postep(1.0);
        return false;
    }
    przeczytane_ += n;
    if (postep_wczytywania) {
        // 1 is kept for the end itself, which a file that grew since it was
        // opened reaches later than its size says.
        zgloszony_ = std::max(zgloszony_, std::min(zrodlo_.ulamek(przeczytane_), std::nextafter(1.0, 0.0)));
        zglos_postep(zgloszony_);
    }
    // A refill replaces the whole buffer, so earlier bytes are gone once jest_bajt has refilled.
    pozycja_ = 0;
    koniec_ = n;
    return true;
}

// Returns 0 when the file ends, or byte 26 comes, before any value. At most limit characters are
// copied.
std::size_t czytnik_tekstu::zbierz(char* znaki, std::size_t limit)
{
    // Blanks and control characters before the value, across lines.
    for (;;) {
        if (!jest_bajt())
            return 0;
        const unsigned char b = bufor_[pozycja_];
        if (b == znak_konca)
            return 0;
        // Every byte from 0 to 32 is skipped, CR and LF among them, so blank lines yield no value.
        // Byte 26 is tested first because it falls in that range.
        if (b > ' ')
            break;
        ++pozycja_;
    }
    std::size_t n = 0;
    // Each byte is copied before jest_bajt may refill, so a value split across two buffers is
    // gathered whole.
    while (n < limit && jest_bajt()) {
        const unsigned char b = bufor_[pozycja_];
        if (b <= ' ' || b == znak_konca)
            break;
        znaki[n++] = static_cast<char>(b);
        ++pozycja_;
    }
    return n;
}

// Consumes up to and including the next LF or byte 26, refilling as needed; at the file's end it
// just returns.
void czytnik_tekstu::pomin_linie()
{
    while (jest_bajt()) {
        const unsigned char* p = bufor_.get() + pozycja_;
        const std::size_t reszta = koniec_ - pozycja_;
        // Nearly always the very next byte ends the line.
        if (*p == '\n' || *p == znak_konca) {
            ++pozycja_;
            return;
        }
        const void* lf = std::memchr(p, '\n', reszta);
        // Byte 26 is searched only up to the LF, so whichever of the two comes first ends the
        // line.
        const void* sub = std::memchr(
            p, znak_konca, lf ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - p) : reszta);
        const void* stop = sub ? sub : lf;
        if (stop) {
            pozycja_ = static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - bufor_.get()) + 1;
            return;
        }
        // Neither was found: the rest of the buffer is dropped, and the loop refills.
        pozycja_ = koniec_;
    }
}

// No characters (the end or byte 26 reached) give 0 and true; characters that do not parse give 0
// and false. The line is skipped in either case.
template <typename T>
bool czytnik_tekstu::czytaj_wartosc(T& wynik, std::size_t limit, bool (*parsuj)(const char*, std::size_t, T&))
{
    // Sized for the longer limit, so one array serves both kinds.
    char znaki[std::max(dlugosc_calkowitej, dlugosc_rzeczywistej)];
    const std::size_t n = zbierz(znaki, limit);
    bool dobra = true;
    if (n == 0)
        wynik = T{};
    else if (!parsuj(znaki, n, wynik)) {
        wynik = T{};
        dobra = false;
    }
    pomin_linie();
    return dobra;
}

// Explicit instantiations for the header's inline readers, since the template is defined only
// here.
template bool czytnik_tekstu::czytaj_wartosc(std::int32_t&, std::size_t,
                                             bool (*)(const char*, std::size_t, std::int32_t&));
template bool czytnik_tekstu::czytaj_wartosc(double&, std::size_t, bool (*)(const char*, std::size_t, double&));

}  // namespace obiekty
