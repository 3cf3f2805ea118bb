/*
 * Turns a recipe name and text parameters into float samples, and scales such samples to 16-bit
 * PCM. The name picks a function from kRecipes, which reads its parameters, sizes the output and
 * fills it from oscillators, filtered noise and envelopes. The two tune recipes first parse note
 * lists into timed events, so the buffer can be sized before the voices are added into it. Noise
 * seeds are fixed or derived from the drum step, so a recipe repeats exactly. Levels may pass 1
 * until toPcm normalises them.
 */
#include "tools/content/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "tools/content/RecipeParams.h"
#include "tools/formats/WaveFile.h"

namespace {

constexpr float kRate = float(kWaveRate);
constexpr float kTwoPi = 6.28318531f;
// Partials stay below this, well under half the sample rate.
constexpr float kTopFrequency = 3600;

// A small deterministic noise source in -1..1.
class Noise {
public:
    // Xorshift cannot leave a state of zero, so the added 1 keeps seed 0 usable; the multiplier
    // spreads neighbouring seeds such as 7 and 8 far apart.
    explicit Noise(uint32_t seed) : m_state(seed * 2654435761u + 1u) {}
    float next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return float(m_state >> 8) / float(1u << 23) - 1.0f;
    }

private:
    uint32_t m_state;
};

// One-pole low-pass filter with its corner at `hz`.
class LowPass {
public:
    // The coefficient is the share of the remaining distance to the input covered in one sample. A
    // 900 Hz corner at 8000 samples per second gives 1 - exp(-0.707), about 0.51; a lower corner
    // gives smaller steps and a duller sound.
    explicit LowPass(float hz) : m_a(1 - std::exp(-kTwoPi * hz / kRate)) {}
    float operator()(float x) { return m_y += m_a * (x - m_y); }

private:
    float m_a, m_y = 0;
};

// A band of noise: high-passed at `low`, low-passed at `high`.
class BandNoise {
public:
    BandNoise(float low, float high, uint32_t seed) : m_noise(seed), m_low(low), m_high(high) {}
    float next() {
        // Subtracting the low-passed copy leaves what lies above the low corner. Both uses need
        // the same sample, so it is drawn once.
        float x = m_noise.next();
        return m_high(x - m_low(x));
    }

private:
    Noise m_noise;
    LowPass m_low, m_high;
};

float decay(float t, float tau) {
    return t < 0 ? 0 : std::exp(-t / tau);
}

// 0 before `attack` seconds have passed, rising to 1 (a quick linear ramp).
float ramp(float t, float attack) {
    return std::clamp(t / attack, 0.0f, 1.0f);
}

using Params = RecipeParams;

size_t samplesOf(float seconds) {
    return size_t(std::lround(seconds * kRate));
}

// Engine: a train of exhaust puffs (a pulse rich in harmonics) whose rate rises
// from idle to rev and settles a little below, over a rumble of filtered noise.
void engine(Params& p, std::vector<float>& out) {
    // The parameters are read first and ok() is asked once afterwards, so a failure returns before
    // out is touched. The other recipes keep this order.
    float seconds = p.number("seconds", 1.2f), idle = p.number("idle", 32), rev = p.number("rev", 68);
    if (!p.ok()) return;
    out.assign(samplesOf(seconds), 0);
    BandNoise rumble(40, 400, 3);
    LowPass body(900), muffle(1400);
    float phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kRate;
        // With the defaults f climbs to about 66 Hz at 0.5 s; settle then takes back 0.12 of the
        // span by 1 s, leaving about 63.5 Hz.
        float rise = 1 - std::exp(-t / 0.18f), settle = 0.12f * ramp(t - 0.5f, 0.5f);
        float f = idle + (rev - idle) * (rise - settle);
        // Phase is summed sample by sample because f changes, and f * t would shift the whole
        // phase with it. Keeping the fraction makes phase the position within the firing period,
        // which the puff below needs. The 0.11 there is close to 1/9, the mean of exp(-9 * phase),
        // so the train has almost no constant offset.
        phase += f / kRate;
        phase -= std::floor(phase);
        // A puff: a short bump at the start of each firing period.
        float puff = std::exp(-phase * 9) - 0.11f;
        float uneven = 1 + 0.25f * std::sin(kTwoPi * phase * 0.5f + 1.3f);
        float x = puff * uneven + 0.35f * rumble.next() * (0.6f + puff);
        float envelope = ramp(t, 0.06f) * std::min(1.0f, (seconds - t) / 0.3f);
        out[i] = muffle(body(x)) * envelope;
    }
}

// Servo whine: a buzzy tone gliding from low to high with gear ripple.
void servo(Params& p, std::vector<float>& out) {
    float seconds = p.number("seconds", 0.5f), low = p.number("low", 210), high = p.number("high", 320);
    if (!p.ok()) return;
    out.assign(samplesOf(seconds), 0);
    BandNoise grind(600, 2500, 5);
    float phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kRate;
        float f = low + (high - low) * std::min(1.0f, t / (0.6f * seconds));
        phase += f / kRate;
        float x = 0;
        // Harmonics weighted 1/k make a sawtooth-like tone. The limit keeps partials from folding
        // back as false tones: at 600 Hz the sum ends at k = 5, since 6 * 600 is not below 3600.
        for (int k = 1; k * f < kTopFrequency && k <= 9; ++k)
            x += std::sin(kTwoPi * phase * float(k)) / float(k);
        float ripple = 0.75f + 0.25f * std::sin(kTwoPi * 34 * t);
        float envelope = ramp(t, 0.04f) * std::min(1.0f, (seconds - t) / 0.12f);
        out[i] = (0.6f * x * ripple + 0.15f * grind.next()) * envelope;
    }
}

// Gun: a sharp crack of bright noise, a falling boom and a rumbling tail.
void gun(Params& p, std::vector<float>& out) {
    float seconds = p.number("seconds", 0.6f);
    if (!p.ok()) return;
    out.assign(samplesOf(seconds), 0);
    Noise crack(7);
    BandNoise rumble(30, 260, 8);
    float phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kRate;
        float f = 38 + 90 * std::exp(-t / 0.06f);
        phase += f / kRate;
        float boom = std::sin(kTwoPi * phase) * decay(t, 0.16f);
        float x =
            1.2f * crack.next() * decay(t, 0.012f) + 0.9f * boom + 2.2f * rumble.next() * decay(t, 0.22f);
        out[i] = x * std::min(1.0f, (seconds - t) / 0.1f);
    }
}

// Ringing partials that do not form a harmonic series (metal), each with its own
// decay, over a burst of noise.
void metal(std::vector<float>& out, float seconds, const std::vector<std::pair<float, float>>& partials,
           float noiseAmount, float noiseTau, float thump, uint32_t seed) {
    out.assign(samplesOf(seconds), 0);
    BandNoise crunch(300, 2800, seed);
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kRate, x = 0;
        // Each pair is a frequency in Hz and a decay time in seconds. Its place in the list sets
        // its weight, 1 / (k + 1.5), and a phase offset of k radians that keeps the partials from
        // starting in step, so reordering the list changes the sound.
        for (size_t k = 0; k < partials.size(); ++k)
            x += std::sin(kTwoPi * partials[k].first * t + float(k)) * decay(t, partials[k].second) /
                 float(k + 1.5f);
        x += noiseAmount * crunch.next() * decay(t, noiseTau);
        x += thump * std::sin(kTwoPi * (60 + 40 * std::exp(-t / 0.03f)) * t) * decay(t, 0.06f);
        out[i] = x * ramp(t, 0.0015f) * std::min(1.0f, (seconds - t) / 0.05f);
    }
}

void clang(Params& p, std::vector<float>& out) {
    float seconds = p.number("seconds", 0.5f);
    if (!p.ok()) return;
    metal(out, seconds,
          {{523, 0.3f}, {1187, 0.22f}, {1763, 0.16f}, {2431, 0.1f}, {3099, 0.07f}, {811, 0.12f}}, 2.5f, 0.05f,
          0.8f, 11);
}

void clank(Params& p, std::vector<float>& out) {
    float seconds = p.number("seconds", 0.3f);
    if (!p.ok()) return;
    metal(out, seconds, {{182, 0.09f}, {413, 0.06f}, {689, 0.045f}, {1021, 0.03f}}, 1.2f, 0.025f, 1.4f, 12);
}

// Thud: a deep thump of low-passed noise with a falling tone, then pattering
// debris.
void thud(Params& p, std::vector<float>& out) {
    float seconds = p.number("seconds", 0.6f);
    if (!p.ok()) return;
    out.assign(samplesOf(seconds), 0);
    BandNoise earth(25, 320, 13);
    BandNoise grit(500, 2400, 14);
    Noise scatter(15);
    LowPass shape(1200);
    float phase = 0, debris = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kRate;
        phase += (34 + 40 * std::exp(-t / 0.05f)) / kRate;
        float x = 2.6f * earth.next() * decay(t, 0.18f) + 0.8f * std::sin(kTwoPi * phase) * decay(t, 0.15f);
        // Clods falling back: sparse clicks between 0.12 and 0.5 s.
        if (t > 0.12f && t < 0.5f && scatter.next() > 0.994f) debris = 0.5f + 0.3f * scatter.next();
        // debris is the current level of the grit. A draw above 0.994 comes about 3 times in 1000
        // samples, so the 0.38 s window holds some 9 clicks, starting at 0.2 to 0.8 and dying to
        // about a third within 8 ms.
        x += debris * grit.next();
        debris *= 0.985f;
        out[i] = shape(x) * ramp(t, 0.003f) * std::min(1.0f, (seconds - t) / 0.08f);
    }
}

// A note event of a voice.
struct Note {
    float start = 0, length = 0, frequency = 0, level = 1;
};

// Walks the items with a running time in seconds. With a beat of 0.375 s, "G4:0.5,C5:0.5" gives
// notes at 0 and 0.1875 s; a rest moves the time on without adding a note. end is raised but not
// lowered, so several voices can share it and the longest decides.
bool parseNotes(const std::string& text, float beat, std::vector<Note>& notes, float& end,
                std::string& error) {
    float at = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(pos, comma - pos);
        size_t colon = item.find(':');
        float f = pitchFrequency(item.substr(0, colon));
        char* stop = nullptr;
        float beats = colon == std::string::npos ? 0 : std::strtof(item.c_str() + colon + 1, &stop);
        // The order of these tests matters: stop is still null when there is no colon, and the
        // colon test keeps *stop from being read then. !(beats > 0) also rejects NaN, and *stop
        // rejects text after the number.
        if (f < 0 || colon == std::string::npos || !(beats > 0) || *stop) {
            error = "bad note \"" + item + "\" (NAME:BEATS)";
            return false;
        }
        if (f > 0) notes.push_back({at, beats * beat, f, 1});
        at += beats * beat;
        pos = comma + 1;
    }
    end = std::max(end, at);
    return true;
}

// Brass: harmonics that brighten as the note swells, a little vibrato on long
// notes; each note sounds for most of its length (tongued, not slurred).
void brass(std::vector<float>& out, const Note& n, float gain, float brightness) {
    size_t first = samplesOf(n.start), count = samplesOf(n.length * 0.92f);
    float phase = 0;
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        float t = float(i) / kRate, left = n.length * 0.92f - t;
        float swell = ramp(t, 0.03f) * (0.85f + 0.15f * decay(t, 0.08f));
        // Vibrato begins 0.2 s into a note and takes another 0.2 s to reach 0.4 percent, so short
        // notes stay steady.
        float vibrato = 1 + 0.004f * std::sin(kTwoPi * 5.5f * t) * ramp(t - 0.2f, 0.2f);
        phase += n.frequency * vibrato / kRate;
        // Each harmonic is the previous one times open. With brightness 0.62 open is 0.28 at the
        // very start and 0.57 once swell has settled at 0.85, which lifts the third harmonic from
        // 0.08 to 0.32.
        float x = 0, open = brightness * (0.45f + 0.55f * swell);
        float weight = 1;
        for (int k = 1; float(k) * n.frequency < kTopFrequency && k <= 14; ++k) {
            x += weight * std::sin(kTwoPi * phase * float(k));
            weight *= open;
        }
        out[first + i] += gain * n.level * x * swell * std::min(1.0f, left / 0.03f);
    }
}

// Tuba: a round low voice, short and punchy.
void tuba(std::vector<float>& out, const Note& n, float gain) {
    size_t first = samplesOf(n.start), count = samplesOf(n.length * 0.7f);
    const float weights[] = {1, 0.55f, 0.3f, 0.16f, 0.08f};
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        float t = float(i) / kRate, left = n.length * 0.7f - t, x = 0;
        for (int k = 0; k < 5; ++k) x += weights[k] * std::sin(kTwoPi * n.frequency * float(k + 1) * t);
        out[first + i] +=
            gain * x * ramp(t, 0.02f) * std::min(1.0f, left / 0.04f) * (0.7f + 0.3f * decay(t, 0.1f));
    }
}

// Drums from a pattern of sixteenth notes: snare (rattling noise and a tone) or
// bass drum (a falling sine).
bool drums(std::vector<float>& out, const std::string& pattern, float beat, bool snare, float gain,
           std::string& error) {
    Noise noise(snare ? 21 : 22);
    for (size_t step = 0; step < pattern.size(); ++step) {
        char c = pattern[step];
        // A stroke's time comes from its index, so spaces and bars take up a sixteenth just as '.'
        // does.
        if (c == '.' || c == ' ' || c == '|') continue;
        float level = c == 'X' ? 1.0f : c == 'x' ? 0.6f : c == 'r' ? 0.3f : -1;
        if (level < 0) {
            error = std::string("bad drum stroke '") + c + "'";
            return false;
        }
        size_t first = samplesOf(float(step) * beat / 4);
        BandNoise rattle(900, 3200, uint32_t(step) + (snare ? 100 : 200));
        for (size_t i = 0; i < samplesOf(0.3f) && first + i < out.size(); ++i) {
            float t = float(i) / kRate, x;
            // The bass drum's phase is the integral of 48 + 40 * exp(-t / 0.04), a pitch falling
            // from 88 to 48 Hz.
            if (snare)
                x = 1.6f * rattle.next() * decay(t, 0.07f) +
                    0.5f * std::sin(kTwoPi * 190 * t) * decay(t, 0.03f);
            else
                x = std::sin(kTwoPi * (48 * t + 40 * 0.04f * (1 - std::exp(-t / 0.04f)))) * decay(t, 0.12f) +
                    0.1f * noise.next() * decay(t, 0.01f);
            out[first + i] += gain * level * x;
        }
    }
    return true;
}

void fanfare(Params& p, std::vector<float>& out) {
    float tempo = p.number("tempo", 160), beat = 60 / tempo;
    std::string notes = p.text("notes", "G4:0.5,C5:0.5,E5:0.5,G5:1.75");
    std::string lower = p.text("harmony", "E4:0.5,G4:0.5,C5:0.5,E5:1.75");
    if (!p.ok()) return;
    std::vector<Note> top, second;
    float end = 0;
    std::string error;
    if (!parseNotes(notes, beat, top, end, error) || !parseNotes(lower, beat, second, end, error)) {
        p.fail(error);
        return;
    }
    out.assign(samplesOf(end + 0.1f), 0);
    for (const Note& n : top) brass(out, n, 1.0f, 0.62f);
    for (const Note& n : second) brass(out, n, 0.6f, 0.55f);
}

// Blip: a click, then two short square-ish tones a fifth apart.
void blip(Params& p, std::vector<float>& out) {
    float seconds = p.number("seconds", 0.25f);
    if (!p.ok()) return;
    out.assign(samplesOf(seconds), 0);
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kRate;
        float f = t < 0.07f ? 880 : 1320, local = t < 0.07f ? t : t - 0.07f;
        float x = 0;
        // Odd harmonics approach a square wave. At 880 Hz the limit leaves 1 and 3, at 1320 Hz
        // just the fundamental.
        for (int k = 1; float(k) * f < kTopFrequency; k += 2)
            x += std::sin(kTwoPi * f * float(k) * t) / float(k);
        float envelope = t < 0.07f ? decay(local, 0.03f) : decay(local, 0.05f);
        float click = t < 0.004f ? (1 - t / 0.004f) * (i % 2 ? 1.0f : -1.0f) : 0;
        out[i] = 0.8f * x * envelope * ramp(local, 0.002f) + 0.5f * click;
    }
}

void march(Params& p, std::vector<float>& out) {
    float tempo = p.number("tempo", 144), beat = 60 / tempo;
    std::string melody = p.text("melody", ""), bass = p.text("bass", ""), harmony = p.text("harmony", "");
    std::string snare = p.text("snare", ""), kick = p.text("kick", "");
    if (melody.empty()) p.fail("march needs melody=");
    if (!p.ok()) return;
    std::vector<Note> top, middle, low;
    // The drums give the first estimate: 16 characters are 4 beats. The note lists can lengthen
    // it, and the 0.3 s added later lets the last stroke ring out.
    float end = std::max(float(snare.size()), float(kick.size())) * beat / 4;
    std::string error;
    if (!parseNotes(melody, beat, top, end, error) ||
        (!harmony.empty() && !parseNotes(harmony, beat, middle, end, error)) ||
        (!bass.empty() && !parseNotes(bass, beat, low, end, error))) {
        p.fail(error);
        return;
    }
    out.assign(samplesOf(end + 0.3f), 0);
    for (const Note& n : top) brass(out, n, 1.0f, 0.6f);
    for (const Note& n : middle) brass(out, n, 0.45f, 0.5f);
    for (const Note& n : low) tuba(out, n, 0.9f);
    // A bad stroke is found while mixing, so out already holds the tune when the failure is
    // recorded.
    if (!drums(out, snare, beat, true, 0.5f, error) || !drums(out, kick, beat, false, 0.9f, error))
        p.fail(error);
}

struct Recipe {
    const char* name;
    void (*make)(Params&, std::vector<float>&);
};
constexpr Recipe kRecipes[] = {
    {"engine", engine}, {"servo", servo},     {"gun", gun},   {"clang", clang}, {"clank", clank},
    {"thud", thud},     {"fanfare", fanfare}, {"blip", blip}, {"march", march},
};

} // namespace

bool synthesiseSound(const std::string& recipe, const SoundParams& params, std::vector<float>& samples,
                     std::string& error) {
    // samples is written by the chosen recipe alone, so it keeps its former contents if a bad
    // parameter stops the recipe early.
    return runNamedRecipe(kRecipes, "recipe", recipe, params, error,
                          [&](const Recipe& r, Params& p) { r.make(p, samples); });
}

std::vector<int16_t> toPcm(const std::vector<float>& samples, float peakDb) {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    // The sign of peakDb does not matter: 6 and -6 both give a peak of about 16422. Silence gets
    // gain 0 instead of a division by zero.
    float gain = peak > 0 ? std::pow(10.0f, -std::abs(peakDb) / 20) * 32767 / peak : 0;
    // At most half the buffer, so the two 40-sample fades cannot overlap in a very short sound. A
    // single sample gives fade 0, and neither branch below then divides by it.
    const size_t fade = std::min(samples.size() / 2, samplesOf(0.005f));
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        float edge = 1;
        if (i < fade) edge = float(i) / float(fade);
        if (samples.size() - 1 - i < fade) edge = std::min(edge, float(samples.size() - 1 - i) / float(fade));
        out[i] = int16_t(std::clamp(std::lround(samples[i] * gain * edge), -32767L, 32767L));
    }
    return out;
}

float pitchFrequency(const std::string& name) {
    if (name == "-") return 0;
    static const int steps[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return -1;
    int semitone = steps[name[0] - 'A'];
    size_t at = 1;
    if (name[at] == '#')
        ++semitone, ++at;
    else if (name[at] == 'b')
        --semitone, ++at;
    if (at + 1 != name.size() || name[at] < '0' || name[at] > '8') return -1;
    int octave = name[at] - '0';
    // A stands 9 semitones above C. "Bb4" gives 11 - 1 - 9 = 1, about 466 Hz, and "C4" gives -9,
    // about 262 Hz.
    int fromA4 = (octave - 4) * 12 + semitone - 9;
    return 440.0f * std::pow(2.0f, float(fromA4) / 12);
}
