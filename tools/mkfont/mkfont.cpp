// mkfont: rasterises a TrueType font into the game's bitmap font file and prints
// how the game's fixed labels fit it.
//
//   mkfont --font FILE.ttf --size PX --out FILE [--height H] [--baseline B]
//          [--space W] [--embolden N] [--role small|large] [--strict] [--preview FILE.png]
//          [--hinting light|full|none]
// --role picks which of the game's fit rules apply (small: f10, large: f13);
// --strict makes a failed rule an error; --preview draws sample lines into a PNG.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/content/FontRasterizer.h"
#include "tools/formats/BitmapFont.h"
#include "tools/formats/Png.h"

namespace {

// Called for both kinds of rejected command line in main, which then exits with status 2; failures
// after the arguments are accepted exit with status 1 and print only their own message.
void usage() {
    std::fprintf(stderr, "usage: mkfont --font FILE.ttf --size PX --out FILE [--height H] [--baseline B]\n"
                         "              [--space W] [--embolden N64] [--role small|large] [--strict]\n"
                         "              [--hinting light|full|none] [--preview FILE.png]\n");
}

// The whole text must be one decimal number from -1 to 10000. "12px" leaves end at the p and an
// empty text leaves end at its start, so both fail, and value is written only on success. Callers
// that need a positive number check that themselves.
bool parseInt(const char* text, int& value) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!end || *end || end == text || v < -1 || v > 10000) return false;
    value = int(v);
    return true;
}

// The game's fixed texts that must fit the font.
const char* const kPanelLabels[] = {"Enemy:", "Rounds:", "Fuel:", "Armor:"};
// Measured against the 46-pixel limit in reportFit, which counts as a failure only for the large
// role.
const char* const kHintLabels[] = {"Menu", "Go",  "Left", "Fire", "Right", "Back",
                                   "View", "Aim", "Up",   "Down", "Drive"};
const char* const kFixedLines[] = {
    "New Game",      "Resume",      "Sound: On",  "Sound: Off", "Help",          "About",
    "Exit",          "Allied Ace",  "German Ace", "Soviet Ace", "Level: Medium", "Level: Easy  ",
    "Level: Hard  ", "Back",        "Berlin",     "Moscow",     "London",        "Korvane v 1.0",
    "Enemy:\t88",    "Rounds:\t88", "Fuel:\t88",  "Armor:\t88"};

// Prints the checks; returns the number of failed ones for the role.
int reportFit(const BitmapFont& font, const std::string& role) {
    int failures = 0;
    // Counts a failure as a side effect, so call it exactly once per check. A broken rule that
    // does not apply to the role prints "note" and is not counted. With no role given, only the
    // checks that pass true here can fail.
    auto verdict = [&](bool ok, bool applies) {
        if (!ok && applies) ++failures;
        return ok ? "ok" : (applies ? "FAIL" : "note");
    };
    // Tab stops lie seven spaces apart, measured from the start of the line; preview uses the same
    // step, so change both together.
    int tab = 7 * font.spaceWidth;
    std::printf("  line height %d, baseline row %d, space %d, tab stops every %d\n", font.height,
                font.baseline, font.spaceWidth, tab);
    // Every digit is compared with 0, so that a number keeps its width when its digits change.
    bool digitsEqual = true;
    for (int c = '1'; c <= '9'; ++c) digitsEqual = digitsEqual && font.charWidth(c) == font.charWidth('0');
    std::printf("  digits all %d wide: %s\n", font.charWidth('0'), verdict(digitsEqual, true));

    // -1 means no label has been measured yet; the first label sets the stop and the others must
    // match it.
    int stop = -1;
    bool sameStop = true;
    std::string widths;
    for (const char* label : kPanelLabels) {
        int w = font.textWidth(label);
        widths += std::string(" ") + label + " " + std::to_string(w);
        // Number of whole tab steps the label fills. With a space of 3 the step is 21: widths 30
        // and 40 both give 1, so the values after their tabs line up at 42, while a width of 43
        // gives 2 and fails the check. A zero step counts as 0 to avoid dividing by it.
        int s = tab > 0 ? w / tab : 0;
        if (stop < 0) stop = s;
        sameStop = sameStop && s == stop;
    }
    std::printf("  panel labels between tab stops %d and %d:%s: %s\n", stop * tab, (stop + 1) * tab,
                widths.c_str(), verdict(sameStop, true));

    int widest = 0;
    std::string hintWidths;
    for (const char* label : kHintLabels) {
        int w = font.textWidth(label);
        widest = std::max(widest, w);
        hintWidths += std::string(" ") + label + " " + std::to_string(w);
    }
    std::printf("  key hints at most 46 wide (widest %d):%s: %s\n", widest, hintWidths.c_str(),
                verdict(widest <= 46, role == "large"));
    std::printf("  a 24-pixel button holds two lines of %d: %s\n", font.height,
                verdict(2 * font.height >= 24, role == "large"));

    int widestLine = 0;
    const char* widestText = "";
    for (const char* line : kFixedLines) {
        int w = font.textWidth(line);
        if (w > widestLine) {
            widestLine = w;
            widestText = line;
        }
    }
    std::printf("  fixed lines at most 172 wide (widest %d, \"%s\"): %s\n", widestLine, widestText,
                verdict(widestLine <= 172, role == "small"));
    return failures;
}

// Sample lines drawn as the game draws text (white, 50 % blend at coverage 7,
// drop shadow right and down), three times enlarged, for a reviewer's eyes.
RgbaImage preview(const BitmapFont& font) {
    const char* lines[] = {"New Game  Level: Medium  Sound: Off",
                           "Enemy:\t12",
                           "Rounds:\t7",
                           "Fuel:\t88",
                           "Armor:\t100",
                           "0 Menu 2 Go 4 Left 5 Fire 6 Right 8 Back 3 View 9 Aim",
                           "ORDERS FROM ALLIED HQ... ADVANCE EAST",
                           "The quick brown fox jumps over the lazy dog.",
                           "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ 0123456789"};
    const int count = int(sizeof lines / sizeof lines[0]), margin = 4;
    // The image is as wide as the widest sample line; the margin around the text also takes the
    // shadow, which falls one pixel right and down.
    int width = 0;
    for (const char* line : lines) width = std::max(width, font.textWidth(line));
    int w = width + 2 * margin, h = count * font.height + 2 * margin;
    std::vector<uint32_t> frame(size_t(w) * size_t(h), 0x404860);
    // Moves each 8-bit channel of d towards c by v sixteenths. From 64 towards 255 with v = 4 it
    // adds (191 * 4) >> 4 = 47, giving 111. Even v = 15 stops short of c, so full coverage is
    // handled separately below.
    auto blend = [](uint32_t d, uint32_t c, int v) {
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            int dc = int((d >> shift) & 255), cc = int((c >> shift) & 255);
            out |= uint32_t(dc + (((cc - dc) * v) >> 4)) << shift;
        }
        return out;
    };
    for (int l = 0; l < count; ++l) {
        int penX = margin, top = margin + l * font.height;
        for (const char* p = lines[l]; *p; ++p) {
            int c = static_cast<unsigned char>(*p);
            if (c == '\t') {
                int tab = 7 * font.spaceWidth;
                // Moves on to the next stop, counted from the margin. With a step of 21 and the
                // pen 30 past the margin, it adds 21 - 9 = 12 and lands on 42; a pen already on a
                // stop moves a whole step.
                penX += tab - (penX - margin) % tab;
                continue;
            }
            // Spaces and characters outside the font's range draw nothing but still advance the
            // pen below.
            if (c > ' ' && c >= font.firstChar && c <= font.lastChar) {
                const FontGlyph& g = font.glyphs[size_t(c - font.firstChar)];
                for (int y = 0; y < g.rows; ++y)
                    for (int x = 0; x < g.width; ++x) {
                        int v = g.coverage[size_t(y * g.width + x)];
                        if (!v) continue;
                        size_t at = size_t(top + y) * size_t(w) + size_t(penX + x);
                        // Coverage 7 averages with white: halving the packed pixel lets a bit slip
                        // into the neighbouring channel, which the mask clears before 127 is
                        // added. A channel of 0x40 becomes 0x20 + 0x7F = 0x9F.
                        frame[at] = v == 15 ? 0xFFFFFF
                                            : (v == 7 ? ((frame[at] >> 1) & 0x7F7F7F) + 0x7F7F7F
                                                      : blend(frame[at], 0xFFFFFF, v));
                        uint32_t& shadow = frame[at + size_t(w) + 1];
                        // The glyph is scanned row by row, so its pixel down and right comes
                        // later. If that pixel is covered, the shadow is left out, or it would
                        // darken the background the pixel is still to be blended with.
                        bool later = x + 1 < g.width && y + 1 < g.rows &&
                                     g.coverage[size_t((y + 1) * g.width + x + 1)];
                        // Strong pixels halve the background and weaker ones take a quarter off:
                        // 0x40 becomes 0x20 or 0x30. The masks keep bits from crossing channels.
                        if (!later)
                            shadow = v > 7 ? (shadow >> 1) & 0x7F7F7F : shadow - ((shadow >> 2) & 0x3F3F3F);
                    }
            }
            penX += font.charWidth(c);
        }
    }
    const int zoom = 3;
    RgbaImage image(w * zoom, h * zoom);
    for (int y = 0; y < h * zoom; ++y)
        for (int x = 0; x < w * zoom; ++x)
            image.set(x, y, frame[size_t(y / zoom) * size_t(w) + size_t(x / zoom)]);
    return image;
}

} // namespace

int main(int argc, char** argv) {
    FontRasterOptions options;
    std::string output, role, previewPath;
    bool strict = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // --strict is tested first because it takes no value; any other option in last place is
        // rejected.
        bool hasValue = i + 1 < argc;
        bool ok = true;
        if (arg == "--strict")
            strict = true;
        else if (!hasValue)
            ok = false;
        else if (arg == "--font")
            options.fontPath = argv[++i];
        else if (arg == "--out")
            output = argv[++i];
        else if (arg == "--preview")
            previewPath = argv[++i];
        else if (arg == "--role")
            role = argv[++i];
        else if (arg == "--size")
            ok = parseInt(argv[++i], options.pixelSize) && options.pixelSize > 0;
        else if (arg == "--height")
            ok = parseInt(argv[++i], options.lineHeight) && options.lineHeight > 0;
        else if (arg == "--baseline")
            ok = parseInt(argv[++i], options.baseline);
        else if (arg == "--space")
            ok = parseInt(argv[++i], options.spaceWidth);
        else if (arg == "--hinting") {
            std::string mode = argv[++i];
            using Hinting = FontRasterOptions::Hinting;
            // An unknown mode falls through to light here, but the check that follows rejects it.
            options.hinting = mode == "full"   ? Hinting::full
                              : mode == "none" ? Hinting::none
                                               : Hinting::light;
            ok = mode == "full" || mode == "none" || mode == "light";
        } else if (arg == "--embolden")
            ok = parseInt(argv[++i], options.emboldenPx64);
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "mkfont: bad argument %s\n", arg.c_str());
            usage();
            return 2;
        }
    }
    if (options.fontPath.empty() || output.empty() || (!role.empty() && role != "small" && role != "large")) {
        usage();
        return 2;
    }

    BitmapFont font;
    FontRasterReport report;
    std::string error;
    if (!rasterizeFont(options, font, report, error)) {
        std::fprintf(stderr, "mkfont: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes = encodeFontFile(font);
    std::printf("mkfont: %s from %s at %d px: %zu bytes\n", output.c_str(), options.fontPath.c_str(),
                options.pixelSize, bytes.size());
    // Clipped glyphs are only reported; they do not count as failures, even with --strict.
    if (report.clippedGlyphs)
        std::printf("  %d glyphs cut off at the line box: %s\n", report.clippedGlyphs,
                    report.clippedList.c_str());
    int failures = reportFit(font, role);
    // Stops before the preview and the font are written, so an existing output file stays as it
    // was.
    if (failures && strict) {
        std::fprintf(stderr, "mkfont: %s: %d of the game's fit rules fail\n", output.c_str(), failures);
        return 1;
    }
    // Written before the font file, so a failed preview also leaves the output untouched.
    if (!previewPath.empty() && !writePng(previewPath, preview(font), error)) {
        std::fprintf(stderr, "mkfont: %s\n", error.c_str());
        return 1;
    }
    std::FILE* file = std::fopen(output.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "mkfont: cannot create %s\n", output.c_str());
        return 1;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose flushes buffered data and can fail even when fwrite succeeded. It is tested first so
    // that the file is closed in either case before the incomplete output is removed.
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "mkfont: cannot write %s\n", output.c_str());
        std::remove(output.c_str());
        return 1;
    }
    return 0;
}
