#pragma once
#include <cstdint>

#include "runtime/Ref.h"

class Shell;
class Tracer;
class Flash;

// The free lists of the short-lived bodies, linked through poolNext, newest
// first. A body goes back into its pool when its animation ends (it has left
// the scene and its update answers false), and the next request takes it again,
// so the pools grow to the largest number alive at once.

// The first pooled shell or a new one; clock 0, gravity -359834, not yet on the ground.
Ref<Shell> takeShell();
// The first pooled tracer or a new one (with its own transform matrix).
Ref<Tracer> newTracer();
// The first pooled flash or a new one (scale 1365, its own transform matrix); clock 0.
Ref<Flash> newFlash();

// Put a body that has left the scene and the physics world back into its pool.
void poolShell(Shell* shell);
void poolTracer(Tracer* tracer);
void poolFlash(Flash* flash);

// Number of bodies in each pool.
int32_t pooledShells();
int32_t pooledTracers();
int32_t pooledFlashes();

// Empties the three pools (at the end of the program, and between tests).
void releasePools();
