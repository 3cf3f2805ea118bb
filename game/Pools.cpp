/*
 * Keeps free lists of shells, tracers and flashes on shared templates. The take and new calls
 * reuse a pooled body or allocate one and reset little, so the caller sets the rest.
 */
#include "game/Pools.h"

#include "game/Flash.h"
#include "game/Shell.h"
#include "game/Tank.h"
#include "game/Tracer.h"

namespace {

Ref<Shell> shellPool;
Ref<Tracer> tracerPool;
Ref<Flash> flashPool;

template <typename T> Ref<T> pop(Ref<T>& pool) {
    Ref<T> body = pool;
    if (body) {
        pool = body->poolNext;
        // Left set, this link would keep the rest of the list alive through a body in use.
        body->poolNext = nullptr;
    }
    return body;
}

// The body must not be pooled already: pushing the head again would link it to itself.
template <typename T> void push(Ref<T>& pool, T* body) {
    body->poolNext = pool;
    pool = body;
}

template <typename T> int32_t count(const Ref<T>& pool) {
    int32_t n = 0;
    for (T* b = pool.get(); b; b = b->poolNext.get()) ++n;
    return n;
}

// Frees one node at a time; dropping the head alone would recurse down the chain.
template <typename T> void empty(Ref<T>& pool) {
    Ref<T> b = std::move(pool);
    while (b) b = std::move(b->poolNext);
}

} // namespace

Ref<Shell> takeShell() {
    Ref<Shell> shell = pop(shellPool);
    if (!shell) shell = new Shell;
    shell->clock = 0;
    // burst sets gravity to 0, which marks an exploded shell, so reuse must restore it.
    shell->m_gravity = kGravity;
    shell->hitGround = 0;
    return shell;
}

Ref<Tracer> newTracer() {
    Ref<Tracer> tracer = pop(tracerPool);
    if (!tracer) tracer = new Tracer;
    return tracer;
}

Ref<Flash> newFlash() {
    Ref<Flash> flash = pop(flashPool);
    if (!flash) flash = new Flash;
    flash->clock = 0;
    return flash;
}

void poolShell(Shell* shell) {
    // A pooled shell keeps nobody alive.
    shell->shooter = nullptr;
    push(shellPool, shell);
}

void poolTracer(Tracer* tracer) {
    push(tracerPool, tracer);
}

void poolFlash(Flash* flash) {
    push(flashPool, flash);
}

int32_t pooledShells() {
    return count(shellPool);
}

int32_t pooledTracers() {
    return count(tracerPool);
}

int32_t pooledFlashes() {
    return count(flashPool);
}

void releasePools() {
    empty(shellPool);
    empty(tracerPool);
    empty(flashPool);
}
