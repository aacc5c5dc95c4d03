#include "Stan_opengl.h"

#include "Stan_widoku.h"

#include "Powierzchnia.h"

#include <QSurfaceFormat>

#include <GL/gl.h>

void ustaw_format_pikseli(TPowierzchnia& powierzchnia)
{
    if (powierzchnia.isValid())
        return;  // the surface has its format for good
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(16);
    format.setStencilBufferSize(0);
    // Frames come at the redraw timer's pace, never held to the display's.
    format.setSwapInterval(0);
    // Without an alpha channel destination alpha reads 1.0, so the blend
    // function of ustaw_opengl writes every fragment opaque.
    powierzchnia.setFormat(format);
}

void ustaw_opengl()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    constexpr rzut_widoku r = rzut_mapy;
    glFrustum(r.lewo, r.prawo, r.dol, r.gora, r.blisko, r.daleko);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    glEnable(GL_BLEND);
    glPolygonMode(GL_FRONT, GL_FILL);
    glPolygonMode(GL_BACK, GL_FILL);
    glClearColor(0.7f, 0.7f, 0.7f, 1.0f);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
}
