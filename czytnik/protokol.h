#pragma once

// What the viewer and its raster reader say to each other, over one
// SOCK_SEQPACKET socket pair: one message a packet, a kind and its bytes,
// a descriptor passed beside the grid's message. The viewer trusts nothing
// of what comes back: every length is checked as it is read.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace czytnik {

// The reader's socket is this descriptor in its process.
inline constexpr int deskryptor_czytnika = 3;

// The bytes of one packet at most; longer contents (a mask, a packed map)
// go in several.
inline constexpr std::size_t najwiecej_bajtow = 60 * 1024;

// A window of a streamed raster's own cells as the viewer asks for it: at
// most this many cells, and no wider than a row (its heights and bytes)
// that fits a packet.
inline constexpr std::size_t najwiecej_komorek_okna = std::size_t{4096} * 4096;
inline constexpr std::size_t najszersze_okno = 4096;

enum class rodzaj : std::uint32_t {
    // The viewer's requests. Names come first, one nazwa each; then the
    // request itself, with the memory budget for the grid.
    nazwa = 1,
    rozpoznaj,  // the last name: a raster, or an archive of them?
    wczytaj,    // the names as one map
    spakowana,  // the last name: a text map packed in an archive?
    blok,       // a streamed raster's block: its number (no names, no budget)
    okno,       // a window of a streamed raster's own cells: its number, x0, y0, w, h, its step
                // (uint32 each; no names, no budget)
    // The reader's answers.
    witaj = 100,  // started and confined: what holds (stan_zamkniecia), the CPU it took
    postep,       // how far the request has come
    odpowiedz,    // yes or no
    blad,         // the request failed: the error's code and text
    raster,       // the map's values; the grid's memfd beside it; a streamed raster's
                  // coarse step and block side after them, then the grid's step over
                  // the raster's cells (int32) and its cells each way (uint32 each)
    maska,        // the next words of the grid's mask
    tekst,        // a packed map: the size where known, then its bytes
    bajty,        // the next bytes of the packed map, with how far it came
    koniec,       // the packed map's end
    komorki,      // rows of a streamed raster's block: its number, the first row, the rows,
                  // then each row's heights and each row's points without data (a byte each)
    // Rows of a window, as of a block: its number, the first row, the rows,
    // then the rows' heights (int32) and their points without data (1: none).
    komorki_okna,
};

// A message being written or read: fixed-size values and strings, in order.
class wiadomosc {
public:
    explicit wiadomosc(rodzaj r = rodzaj::odpowiedz) : rodzaj_(r) {}

    rodzaj jaka() const { return rodzaj_; }
    const std::vector<unsigned char>& bajty() const { return bajty_; }

    template <typename T>
    wiadomosc& dodaj(const T& v)
    {
        return dodaj_bajty(&v, sizeof v);
    }
    wiadomosc& dodaj_tekst(const std::string& s);
    wiadomosc& dodaj_bajty(const void* p, std::size_t n);

    // The next value, or nothing where the message has too few bytes left.
    template <typename T>
    std::optional<T> wez()
    {
        T v;
        if (bajty_.size() - czytane_ < sizeof v)
            return std::nullopt;
        std::memcpy(&v, bajty_.data() + czytane_, sizeof v);
        czytane_ += sizeof v;
        return v;
    }
    std::optional<std::string> wez_tekst(std::size_t najwiecej);
    // The rest of the message's bytes.
    const unsigned char* reszta(std::size_t& n) const
    {
        n = bajty_.size() - czytane_;
        return bajty_.data() + czytane_;
    }

    // Filled by odbierz.
    void ustaw(rodzaj r, std::vector<unsigned char> bajty)
    {
        rodzaj_ = r;
        bajty_ = std::move(bajty);
        czytane_ = 0;
    }

private:
    rodzaj rodzaj_;
    std::vector<unsigned char> bajty_;
    std::size_t czytane_ = 0;
};

// Sends one packet (the descriptor fd beside it where fd >= 0). Never
// raises SIGPIPE. False where the peer is gone or the socket failed;
// errno tells. EAGAIN on a non-blocking socket is the caller's to wait on.
bool wyslij(int gniazdo, const wiadomosc& w, int fd = -1);

// Receives one packet into w; *fd gets a descriptor passed beside it
// (close-on-exec), else -1. 1: a message; 0: the peer closed the socket;
// -1: an error (errno), a packet that was too long or not whole, or more
// descriptors than one (each closed).
int odbierz(int gniazdo, wiadomosc& w, int* fd);

}  // namespace czytnik
