// What replays cost: the frame hash of one frame at the game's sizes, and
// writing and reading a minute of recorded play.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "shell/core/PresentedScreen.h"
#include "shell/core/ReplayFile.h"

namespace {

void BM_FrameHash(benchmark::State& state) {
    const int32_t w = static_cast<int32_t>(state.range(0)), h = w * 4 / 3;
    std::mt19937 rng(7);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (uint32_t& p : pixels) p = rng();
    for (auto _ : state) benchmark::DoNotOptimize(frameHash(pixels.data(), w, h));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * w * h * 4);
}
BENCHMARK(BM_FrameHash)->Arg(240)->Arg(480)->Arg(960);

// A minute of a paced game: 1500 frames of a sleep, a few readings of the same
// time and now and then a key.
std::vector<ReplayEvent> aMinuteOfPlay() {
    std::vector<ReplayEvent> events;
    std::mt19937 rng(3);
    int32_t now = 1;
    for (int32_t frame = 0; frame < 1500; ++frame) {
        const int32_t wait = 30 + static_cast<int32_t>(rng() % 20);
        events.push_back({ReplayEvent::Kind::Sleep, 1, wait, 0});
        now += wait + static_cast<int32_t>(rng() % 3);
        events.push_back({ReplayEvent::Kind::Tick, 1 + static_cast<uint32_t>(rng() % 6), now, 0});
        if (rng() % 40 == 0)
            events.push_back({ReplayEvent::Kind::Press, 1, 1 + static_cast<int32_t>(rng() % 6), 0});
    }
    return events;
}

void BM_WriteAMinute(benchmark::State& state) {
    ReplayHeader header;
    header.gameVersion = "1.0.0";
    const std::vector<ReplayEvent> events = aMinuteOfPlay();
    size_t bytes = 0;
    for (auto _ : state) bytes = ReplayWriter::encode(header, events).size();
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteAMinute);

void BM_ReadAMinute(benchmark::State& state) {
    ReplayHeader header;
    header.gameVersion = "1.0.0";
    const std::vector<uint8_t> file = ReplayWriter::encode(header, aMinuteOfPlay());
    std::vector<ReplayEvent> events;
    std::string reason;
    size_t offset = 0;
    for (auto _ : state) {
        ReplayHeader read;
        benchmark::DoNotOptimize(readReplay(file.data(), file.size(), read, events, reason, offset));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadAMinute);

} // namespace
