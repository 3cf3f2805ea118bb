// mkwaves: synthesises the game's wave files from a list of sounds.
//
//     mkwaves --sounds FILE --out DIR [--only NAME]
//
// Each line of the list is NAME RECIPE [peak=DB] [key=value ...] ('#' starts a
// comment); the tool writes DIR/NAME.wav for each, 8000 Hz mono 16-bit with the
// canonical 44-byte header, its largest sample `peak` dB below full scale
// (default -6), and prints each file's length and level.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/content/SoundSynth.h"
#include "tools/formats/WaveFile.h"

namespace {

int usage() {
    std::fprintf(
        stderr,
        "usage: mkwaves --sounds FILE --out DIR [--only NAME]\n"
        "recipes: engine servo gun clang clank thud fanfare blip march (tools/content/SoundSynth.h)\n");
    return 2;
}

// A wave name becomes a file name in the output folder: letters and digits only.
bool safeName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string list, out, only;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        if (arg == "--sounds")
            list = argv[i + 1];
        else if (arg == "--out")
            out = argv[i + 1];
        else if (arg == "--only")
            only = argv[i + 1];
        else
            return usage();
    }
    if (list.empty() || out.empty() || argc % 2 == 0) return usage();
    std::ifstream in(list);
    if (!in) {
        std::fprintf(stderr, "mkwaves: cannot read %s\n", list.c_str());
        return 1;
    }
    std::set<std::string> seen;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        auto fail = [&](const std::string& what) {
            std::fprintf(stderr, "mkwaves: %s:%d: %s\n", list.c_str(), number, what.c_str());
            return 1;
        };
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string name, recipe;
        if (!(words >> name)) continue;
        if (!(words >> recipe)) return fail("expected NAME RECIPE [key=value ...]");
        if (!safeName(name)) return fail("a sound name is letters, digits and '_'");
        if (!seen.insert(name).second) return fail(name + " is listed twice");
        SoundParams params;
        float peakDb = -6;
        for (std::string word; words >> word;) {
            size_t eq = word.find('=');
            if (eq == std::string::npos || eq == 0) return fail("expected key=value, got " + word);
            std::string key = word.substr(0, eq), value = word.substr(eq + 1);
            if (key == "peak") {
                char* end = nullptr;
                peakDb = std::strtof(value.c_str(), &end);
                if (value.empty() || *end || peakDb > -0.5f || peakDb < -40)
                    return fail("peak must be -40..-0.5 dB");
            } else {
                params[key] = value;
            }
        }
        if (!only.empty() && name != only) continue;
        std::vector<float> samples;
        std::string error;
        if (!synthesiseSound(recipe, params, samples, error)) return fail(error);
        std::vector<int16_t> pcm = toPcm(samples, peakDb);
        double energy = 0;
        for (int16_t s : pcm) energy += double(s) * s;
        double rms = pcm.empty() ? 0 : std::sqrt(energy / double(pcm.size()));
        std::string path = out + "/" + name + ".wav";
        if (!writeWave(path, pcm, error)) return fail(error);
        std::printf("mkwaves: %-9s %5.2f s  peak %5.1f dBFS  rms %5.1f dBFS\n", (name + ".wav").c_str(),
                    double(pcm.size()) / kWaveRate, double(peakDb),
                    20 * std::log10(std::max(rms, 1.0) / 32768));
    }
    return 0;
}
