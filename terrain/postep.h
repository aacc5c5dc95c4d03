#pragma once

// The start of a load's progress, for the loader (postep.cpp).

namespace obiekty {

// A load begins or ends: nothing told yet, not stopped.
void zacznij_postep();

}  // namespace obiekty
