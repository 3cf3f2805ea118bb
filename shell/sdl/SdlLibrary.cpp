// SDL2, loaded when the window shell first calls it.
//
// The executable does not link libSDL2: every SDL function the shell uses is
// defined here and forwards to the library, which is opened (with dlopen) on the
// first call. A headless run never calls SDL, so it never maps SDL's long chain
// of libraries (X11, Wayland, PulseAudio, ...): it starts faster and fits in a far
// smaller address space. A library that cannot be loaded, or lacks a function,
// ends the program with one line (status 2: the environment is at fault).
//
// A new SDL call in the shell needs its line in the table below; until then the
// link fails, naming the function.
#include <SDL.h>
#include <dlfcn.h>
#include <mutex>

#include "runtime/Diagnostics.h"

// Return type, name, parameters and the call's arguments of each function.
#define KORVANE_SDL_FUNCTIONS(X)                                                                             \
    X(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))                                            \
    X(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,                                                      \
      (void* pixels, int width, int height, int depth, int pitch, Uint32 format),                            \
      (pixels, width, height, depth, pitch, format))                                                         \
    X(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags),                     \
      (window, index, flags))                                                                                \
    X(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),   \
      (renderer, format, access, w, h))                                                                      \
    X(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),          \
      (title, x, y, w, h, flags))                                                                            \
    X(void, SDL_Delay, (Uint32 ms), (ms))                                                                    \
    X(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))                                      \
    X(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture))                                          \
    X(void, SDL_DestroyWindow, (SDL_Window * window), (window))                                              \
    X(void, SDL_FreeSurface, (SDL_Surface * surface), (surface))                                             \
    X(SDL_GameControllerButton, SDL_GameControllerGetButtonFromString, (const char* str), (str))             \
    X(SDL_GameController*, SDL_GameControllerOpen, (int joystick_index), (joystick_index))                   \
    X(const char*, SDL_GetCurrentVideoDriver, (void), ())                                                    \
    X(int, SDL_GetDisplayBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))                   \
    X(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window))                                       \
    X(void, SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y))                    \
    X(void, SDL_PumpEvents, (void), ())                                                                      \
    X(void, SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))                      \
    X(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))                          \
    X(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect), (displayIndex, rect))             \
    X(const char*, SDL_GetError, (void), ())                                                                 \
    X(SDL_Keycode, SDL_GetKeyFromName, (const char* name), (name))                                           \
    X(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h), (renderer, w, h))           \
    X(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window))                                           \
    X(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))                        \
    X(int, SDL_Init, (Uint32 flags), (flags))                                                                \
    X(int, SDL_InitSubSystem, (Uint32 flags), (flags))                                                       \
    X(SDL_bool, SDL_IsGameController, (int joystick_index), (joystick_index))                                \
    X(void, SDL_LockAudioDevice, (SDL_AudioDeviceID dev), (dev))                                             \
    X(int, SDL_NumJoysticks, (void), ())                                                                     \
    X(SDL_AudioDeviceID, SDL_OpenAudioDevice,                                                                \
      (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,             \
       int allowed_changes),                                                                                 \
      (device, iscapture, desired, obtained, allowed_changes))                                               \
    X(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on), (dev, pause_on))                    \
    X(int, SDL_PushEvent, (SDL_Event * event), (event))                                                      \
    X(void, SDL_Quit, (void), ())                                                                            \
    X(Uint32, SDL_RegisterEvents, (int numevents), (numevents))                                              \
    X(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer))                                           \
    X(int, SDL_RenderCopy,                                                                                   \
      (SDL_Renderer * renderer, SDL_Texture * texture, const SDL_Rect* srcrect, const SDL_Rect* dstrect),    \
      (renderer, texture, srcrect, dstrect))                                                                 \
    X(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))                                        \
    X(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))                           \
    X(int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),            \
      (renderer, r, g, b, a))                                                                                \
    X(int, SDL_ShowSimpleMessageBox,                                                                         \
      (Uint32 flags, const char* title, const char* message, SDL_Window* window),                            \
      (flags, title, message, window))                                                                       \
    X(void, SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface * icon), (window, icon))                    \
    X(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags))                    \
    X(void, SDL_UnlockAudioDevice, (SDL_AudioDeviceID dev), (dev))                                           \
    X(int, SDL_UpdateTexture, (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),  \
      (texture, rect, pixels, pitch))                                                                        \
    X(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout))                         \
    X(Uint32, SDL_WasInit, (Uint32 flags), (flags))

namespace {

// The library's soname: the same for every SDL 2 release.
constexpr const char* kLibrary = "libSDL2-2.0.so.0";

// Holds one pointer for each row of the table, named like the function it leads to. Inside the
// struct that name means the member, which is why the macros write ::name when they need the
// function declared by SDL.h.
struct SdlFunctions {
// The type comes from SDL's own declaration, not from the row: SDL_Delay becomes a pointer to a
// function taking Uint32 and returning void, with SDL's calling convention. The parameters and
// arguments columns are not used here.
#define KORVANE_SDL_POINTER(type, name, parameters, arguments) decltype(&::name) name = nullptr;
    KORVANE_SDL_FUNCTIONS(KORVANE_SDL_POINTER)
#undef KORVANE_SDL_POINTER
};

// Opens the library and finds every function, once; the program stops when either fails.
const SdlFunctions& sdl() {
    // One table shared by all forwarders. As a local static it is ready whenever the first SDL
    // call comes, even from another file's static initialiser, and its pointers are written only
    // inside the call_once below.
    static SdlFunctions functions;
    // SDL is called from more than one thread (the game thread pushes paint events, for instance),
    // so a plain bool would not do here.
    static std::once_flag loaded;
    // The first caller does the loading on its own thread; others arriving meanwhile wait until it
    // has finished, so none can call through a pointer that is still null. Later calls find the
    // flag set and skip the lambda. It needs no captures, because functions is static.
    std::call_once(loaded, [] {
        // RTLD_NOW makes the open fail here if a function the library needs cannot be resolved,
        // instead of at some later call. RTLD_LOCAL keeps its symbols out of the global lookup.
        // The handle is not kept and never closed: the pointers must stay valid until the process
        // ends.
        void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        // dlerror describes the latest failure, so it is read before any other dl call. The lines
        // below count on fatalProblem not returning: a null handle means RTLD_DEFAULT to glibc's
        // dlsym, which would search the wrong place.
        if (!library) fatalProblem(2, "cannot load", kLibrary, ::dlerror());
// The lookup goes through the library's handle because the program defines functions of the same
// names; a global search could find a forwarder, which would then call itself without end. A
// function's address is never null, so null means it is missing. #name supplies both the symbol to
// look up and the end of the message: "it has no SDL_Delay".
#define KORVANE_SDL_FIND(type, name, parameters, arguments)                                                  \
    functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));                           \
    if (!functions.name) fatalProblem(2, "cannot load", kLibrary, "it has no " #name);
        // Looks up the whole table in order, whichever function was called first, and stops at the
        // first one missing. A library that lacks a function is thus found out at the first SDL
        // call, even if this run would never have used that function, and not in the middle of a
        // game.
        KORVANE_SDL_FUNCTIONS(KORVANE_SDL_FIND)
#undef KORVANE_SDL_FIND
    });
    // Once call_once has returned, the pointers written by the loading thread are visible to this
    // one too, so they can be read without a lock. The reference is const: callers only read the
    // table.
    return functions;
}

} // namespace

// The row for SDL_Delay becomes a function SDL_Delay(Uint32 ms) whose body is return
// sdl().SDL_Delay(ms). After the dot the name is the member pointer, so the forwarder does not
// call itself. C++ allows returning a void expression, so one macro serves functions with and
// without a result.
#define KORVANE_SDL_FORWARD(type, name, parameters, arguments)                                               \
    extern "C" type name parameters {                                                                        \
        return sdl().name arguments;                                                                         \
    }
// Must stay outside the unnamed namespace: there the functions would have internal linkage and the
// shell's other files could not link to them. A row whose return type or parameters differ from
// SDL.h does not compile, since C linkage allows no overloads.
KORVANE_SDL_FUNCTIONS(KORVANE_SDL_FORWARD)
#undef KORVANE_SDL_FORWARD
