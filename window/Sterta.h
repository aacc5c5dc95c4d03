#pragma once

// The process heap made ready for the GL driver's memory.
//
// With no GPU the driver (Mesa's llvmpipe) keeps a frame's vertices and
// binned primitives on the heap of the GUI thread: over 100 MiB for the
// first frame of a large map. By default the heap gives its top back to the
// system after a frame and the next frame faults it in again 4 KiB at a
// time, which on a virtual machine costs as much as the drawing itself.
// przygotuj_sterte keeps what was freed for the next frame and has the
// heap's first rezerwa_sterty taken on huge pages where the system allows
// them. The threads share at most najwiecej_aren heaps. Called once, before
// any GL context.
void przygotuj_sterte();

// What the heap reserves at once and advises onto huge pages.
inline constexpr unsigned long rezerwa_sterty = 256ul << 20;

// The most heaps (arenas) the threads of the process share.
inline constexpr int najwiecej_aren = 4;
