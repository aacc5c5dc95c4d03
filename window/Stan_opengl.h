#pragma once

// The GL surface's pixel format and the fixed GL state every frame relies on.

class TPowierzchnia;

// The surface request: RGB 8/8/8 without alpha, 16 depth bits, double
// buffered, a compatibility profile for the fixed-function pipeline. Must come
// before the surface first shows; later calls change nothing.
void ustaw_format_pikseli(TPowierzchnia& powierzchnia);

// The fixed GL state every frame relies on, in the current context: the
// square frustum, depth test, smooth shading, the blend, filled polygons,
// the light grey clear colour, lighting with normalised normals.
void ustaw_opengl();
