#include "shell/sdl/FatalDialog.h"

#include <SDL.h>

#include "runtime/Diagnostics.h"

namespace {
void showInDialog(const char* message) {
    // Modal: returns when the player closes it, or at once when there is no display.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Korvane", message, nullptr);
}
} // namespace

void showFatalMessagesInDialogs() {
    setFatalMessageHook(showInDialog);
}
