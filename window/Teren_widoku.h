#pragma once

// The terrain model's raster handed to the view state: its extent in scene
// units and the two questions the view asks of its surface. Header only, so
// that the view state itself stays free of the model; the window and the
// tests that place rasters in a view both hand it over through this.

#include <optional>

#include "Stan_widoku.h"
#include "obiekty.h"

// The model's raster as the view takes it; nothing for a .ckrv map.
inline std::optional<teren_widoku> teren_widoku_modelu()
{
    if (!obiekty::poziomy_szczegolow)
        return std::nullopt;
    const std::optional<obiekty::zasieg_sceny> z = obiekty::zasieg_terenu_w_scenie();
    if (!z)
        return std::nullopt;
    return teren_widoku{z->x_od,
                        z->x_do,
                        z->z_od,
                        z->z_do,
                        z->y_od,
                        z->y_do,
                        z->komorka,
                        obiekty::wysokosc_terenu_w_scenie,
                        obiekty::odleglosc_od_terenu};
}
