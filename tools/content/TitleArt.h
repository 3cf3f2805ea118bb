#pragma once
#include <string>

#include "tools/content/PaintCanvas.h"

// The full-screen pictures, portrait, with what matters in the top square so
// landscape screens that show only the top still show it:
//   title    the splash: "KORVANE" over three tanks on a hill at sunrise
//   warover  the campaign end: a smoke-darkened battlefield at dusk, a lone tank
//            and the words "THE WAR IS OVER"
//   victory  the overlay added on a won campaign: a medal in a laurel wreath over a
//            "VICTORY" ribbon, transparent elsewhere
//   icon     the game's icon (square): a tank on a hill before the rising sun
//            in a round gold-rimmed badge, transparent outside it
// Lettering is set in the TrueType face at fontPath.
bool paintTitleArt(const std::string& scene, int width, int height, const std::string& fontPath,
                   RgbaImage& image, std::string& error);
