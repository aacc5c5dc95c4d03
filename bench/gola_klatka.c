/* The least a shown frame costs: a bare GLX program that clears a window of
 * the given size and swaps its buffers every 10 ms (the viewer's redraw
 * pace) for the given seconds, then prints the CPU over all its threads and
 * the wall time per frame, in milliseconds, and the frames. Run by
 * tools/turning_cost.sh beside the viewer, on the same display.
 *   gola_klatka WIDTH HEIGHT SECONDS */
#include <GL/gl.h>
#include <GL/glx.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double zegar(clockid_t ktory)
{
    struct timespec t;
    clock_gettime(ktory, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const int w = atoi(argv[1]), h = atoi(argv[2]);
    const double sekundy = atof(argv[3]);
    Display* ekran = XOpenDisplay(NULL);
    if (!ekran)
        return 1;
    int cechy[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8,   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE,
                   8,        GLX_DEPTH_SIZE,   16,           None};
    XVisualInfo* wyglad = glXChooseVisual(ekran, DefaultScreen(ekran), cechy);
    if (!wyglad)
        return 1;
    XSetWindowAttributes atrybuty = {0};
    atrybuty.colormap = XCreateColormap(ekran, RootWindow(ekran, wyglad->screen), wyglad->visual, AllocNone);
    Window okno = XCreateWindow(ekran, RootWindow(ekran, wyglad->screen), 0, 0, (unsigned)w, (unsigned)h, 0,
                                wyglad->depth, InputOutput, wyglad->visual, CWColormap, &atrybuty);
    XMapWindow(ekran, okno);
    GLXContext kontekst = glXCreateContext(ekran, wyglad, NULL, True);
    glXMakeCurrent(ekran, okno, kontekst);
    glClearColor(0.7f, 0.7f, 0.7f, 1.0f);
    const struct timespec przerwa = {0, 10000000};
    /* A second to settle, then the timed frames. */
    double cpu0 = 0, sciana0 = 0;
    long klatek = 0;
    const double start = zegar(CLOCK_MONOTONIC);
    for (int mierzy = 0;;) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glXSwapBuffers(ekran, okno);
        nanosleep(&przerwa, NULL);
        const double t = zegar(CLOCK_MONOTONIC);
        if (!mierzy && t - start >= 1.0) {
            mierzy = 1;
            glFinish();
            cpu0 = zegar(CLOCK_PROCESS_CPUTIME_ID);
            sciana0 = zegar(CLOCK_MONOTONIC);
        } else if (mierzy) {
            ++klatek;
            if (t - sciana0 >= sekundy)
                break;
        }
    }
    glFinish();
    printf("%.1f %.1f %ld\n", (zegar(CLOCK_PROCESS_CPUTIME_ID) - cpu0) * 1000 / (double)klatek,
           (zegar(CLOCK_MONOTONIC) - sciana0) * 1000 / (double)klatek, klatek);
    return 0;
}
