/*
 * Wraps the built-in pixels in a temporary SDL surface, gives it to the window and frees it.
 */
#include "shell/sdl/WindowIcon.h"

#include <SDL.h>

void setWindowIcon(SDL_Window* window) {
    // The surface uses the array in place; the cast only satisfies SDL's non-const parameter.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(kWindowIcon),
                                                              kWindowIconSize, kWindowIconSize, 32,
                                                              kWindowIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}
