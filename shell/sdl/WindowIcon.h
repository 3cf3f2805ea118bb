#pragma once
#include <cstdint>

struct SDL_Window;

// The window icon, painted by tools/mkicon at build time: kWindowIconSize
// squared pixels, row-major, 0xAARRGGBB with straight alpha.
extern const int32_t kWindowIconSize;
extern const uint32_t kWindowIcon[];

// Gives the window the game's icon (the taskbar shows it too). Does nothing
// when SDL cannot make the picture.
void setWindowIcon(SDL_Window* window);
