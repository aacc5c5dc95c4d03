/*
 * Moves the viewer's and the reader's messages as one SOCK_SEQPACKET packet each: a four-byte
 * kind, then the message's bytes, with at most one descriptor beside them. A wiadomosc is filled
 * in order with dodaj and dodaj_tekst, sent by wyslij, refilled by odbierz through ustaw, and read
 * back in the same order with wez and wez_tekst.
 */
#include "protokol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace czytnik {

namespace {

// A packet: the kind, then the message's bytes.
struct naglowek {
    // The header is a separate iovec part, so the kind goes in front of the bytes without copying
    // them.
    std::uint32_t rodzaj;
};

}  // namespace

wiadomosc& wiadomosc::dodaj_tekst(const std::string& s)
{
    // A text is its uint32 length, then its bytes: "abc" takes 4 + 3 = 7 bytes.
    dodaj(static_cast<std::uint32_t>(s.size()));
    return dodaj_bajty(s.data(), s.size());
}

wiadomosc& wiadomosc::dodaj_bajty(const void* p, std::size_t n)
{
    // An empty string's data never reaches memcpy.
    if (n == 0)
        return *this;
    const std::size_t bylo = bajty_.size();
    bajty_.resize(bylo + n);
    std::memcpy(bajty_.data() + bylo, p, n);
    return *this;
}

std::optional<std::string> wiadomosc::wez_tekst(std::size_t najwiecej)
{
    const auto n = wez<std::uint32_t>();
    // The length is consumed even when refused; one above najwiecej, or past the message's end,
    // gives nothing.
    if (!n || *n > najwiecej || bajty_.size() - czytane_ < *n)
        return std::nullopt;
    std::string s(reinterpret_cast<const char*>(bajty_.data() + czytane_), *n);
    czytane_ += *n;
    return s;
}

bool wyslij(int gniazdo, const wiadomosc& w, int fd)
{
    const naglowek n{static_cast<std::uint32_t>(w.jaka())};
    iovec czesci[2] = {{const_cast<naglowek*>(&n), sizeof n},
                       {const_cast<unsigned char*>(w.bajty().data()), w.bajty().size()}};
    msghdr m{};
    m.msg_iov = czesci;
    m.msg_iovlen = 2;
    // Control data is attached only where fd >= 0, with room for that one descriptor.
    alignas(cmsghdr) unsigned char miejsce[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        m.msg_control = miejsce;
        m.msg_controllen = sizeof miejsce;
        cmsghdr* c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    for (;;) {
        // MSG_NOSIGNAL turns a gone peer into EPIPE instead of SIGPIPE; an interrupted send is
        // retried.
        const ssize_t r = ::sendmsg(gniazdo, &m, MSG_NOSIGNAL);
        if (r >= 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

int odbierz(int gniazdo, wiadomosc& w, int* fd)
{
    *fd = -1;
    // One byte more than a header plus najwiecej_bajtow would not fit, so a longer packet sets
    // MSG_TRUNC and is refused below.
    std::vector<unsigned char> bufor(sizeof(naglowek) + najwiecej_bajtow);
    iovec czesc{bufor.data(), bufor.size()};
    msghdr m{};
    m.msg_iov = &czesc;
    m.msg_iovlen = 1;
    // Room for four descriptors, so that several sent in one packet arrive and are closed here.
    alignas(cmsghdr) unsigned char miejsce[CMSG_SPACE(sizeof(int) * 4)];
    m.msg_control = miejsce;
    m.msg_controllen = sizeof miejsce;
    ssize_t r;
    do
        r = ::recvmsg(gniazdo, &m, MSG_CMSG_CLOEXEC);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return -1;
    // Whatever descriptors came are taken first, so that none leaks
    // whatever is wrong with the packet.
    int ile = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        const std::size_t n = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < n; ++i) {
            int d;
            std::memcpy(&d, CMSG_DATA(c) + i * sizeof(int), sizeof d);
            if (ile++ == 0)
                *fd = d;
            else
                ::close(d);
        }
    }
    // No bytes and no descriptor is the peer's end of the socket.
    if (r == 0 && ile == 0)
        return 0;
    if (ile > 1 || (m.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || static_cast<std::size_t>(r) < sizeof(naglowek)) {
        if (*fd >= 0)
            ::close(std::exchange(*fd, -1));
        errno = EPROTO;
        return -1;
    }
    naglowek n;
    std::memcpy(&n, bufor.data(), sizeof n);
    bufor.erase(bufor.begin(), bufor.begin() + sizeof n);
    // What stays is the message alone: a 12-byte packet leaves 8.
    bufor.resize(static_cast<std::size_t>(r) - sizeof n);
    w.ustaw(static_cast<rodzaj>(n.rodzaj), std::move(bufor));
    return 1;
}

}  // namespace czytnik
