#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Synthesis of the game's sounds at 8000 samples per second. Each recipe makes
// one kind of sound from key=value parameters (all optional; a recipe's defaults
// make the game's sound):
//   engine   seconds idle rev        engine rev: firing puffs rising from idle to rev Hz
//   servo    seconds low high        turret traverse whine from low to high Hz
//   gun      seconds                 gun crack with a boom tail
//   clang    seconds                 shell hitting armour: ringing metal and a crunch
//   clank    seconds                 dull metal knock of two hulls
//   thud     seconds                 shell bursting on the ground: thump and debris
//   fanfare  notes tempo             short brass sting (notes as for march)
//   blip     seconds                 click and a rising two-tone blip
//   march    tempo melody bass snare kick   a tune for brass, tuba and drums
// Notes are NAME:BEATS separated by commas, NAME a pitch like C4, F#3 or Bb4, or
// "-" for a rest; drum patterns are one character per sixteenth note: 'X' accent,
// 'x' stroke, 'r' a quiet stroke, '.' rest.
using SoundParams = std::map<std::string, std::string>;

// Renders recipe into samples (floating point, roughly -1..1); false with a
// message on an unknown recipe or a malformed parameter.
bool synthesiseSound(const std::string& recipe, const SoundParams& params, std::vector<float>& samples,
                     std::string& error);

// Scales samples so the largest magnitude is peakDb below full scale, with 5 ms
// fades at both ends, and rounds them to 16-bit PCM.
std::vector<int16_t> toPcm(const std::vector<float>& samples, float peakDb);

// The frequency of a pitch name such as "A4" (440 Hz), "C#5" or "Bb2"; 0 for a rest
// ("-"), -1 when the name is not a pitch.
float pitchFrequency(const std::string& name);
