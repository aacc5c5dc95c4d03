// A streamed raster's blocks: what the frame asks the reader for, and what
// it takes as blocks arrive.

#include "obiekty.h"

namespace obiekty {

doczytywanie_blokow doczytywanie;

void blok_wczytany(std::uint32_t nr)
{
    bloki_mapy& b = model.mapa.bloki;
    if (nr < b.stan.size())
        b.stan[nr] = stan_bloku::wczytany;
}

stan_doczytywania doczytywanie_teraz()
{
    stan_doczytywania s;
    const bloki_mapy& b = model.mapa.bloki;
    s.blokow = b.stan.size();
    for (const stan_bloku st : b.stan) {
        s.wczytanych += st == stan_bloku::wczytany;
        s.w_drodze += st == stan_bloku::zadany;
    }
    return s;
}

}  // namespace obiekty
