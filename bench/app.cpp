// The whole game, headless on the virtual clock (so the three-second splash
// hold and the frame pacing cost nothing):
//   StartUp          a run from nothing to the first frame with the briefing up
//                    (loading fonts, pictures, models, the ground, the menu);
//   MissionFrame     one frame of a mission on hard (three enemies), with the
//                    truck in the field, shells in flight, the panel shown and
//                    the player driving (so the ground is drawn anew every
//                    frame), at 240x320 and 960x1280: physics, the panel, the
//                    camera and the redraw, no pacing; on 1 thread and on the
//                    default count (the last number of the name; 0: the cores this
//                    process may use, at most 8), `speedup` the one-thread time of
//                    the same size over this one;
//   MissionFramePaced the same with 20 ms of real sleep between frames, as the
//                    game's own pacing does, so that idle render workers fall
//                    asleep: the frame then includes waking them. The third number
//                    is how long woken workers wait for the frame's work, in
//                    microseconds (0: they are not woken ahead, the work wakes them);
//   PeakMemory       the korvane executable playing a scripted mission at 240x320
//                    in a child process: its peak resident set (getrusage).
// Aims: start-up under 150 ms, a mission frame under 0.3 ms at 240x320 and
// under 1.5 ms at 960x1280 on the default threads, peak resident memory under 40 MB.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include "game/App.h"
#include "game/GameWorld.h"
#include "game/Tank.h"
#include "game/Truck.h"
#include "scene/GameKeys.h"
#include "shell/core/RenderThreads.h"
#include "shell/headless/HeadlessRun.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A private copy of the data folder holding a campaign in progress (hard, Allied, front 5).
struct DataCopy {
    DataCopy() {
        copyDataFiles(KORVANE_DATA_DIR, path);
        resetSave();
    }
    void resetSave() const {
        const int32_t entries[12] = {1, 5, 2, 0, 0, 0, 0, 40, 20, 20, 0, 0};
        std::ofstream out(folder / SavedState::kFileName, std::ios::binary);
        for (int32_t v : entries) {
            out.put(static_cast<char>(v & 0xFF));
            out.put(static_cast<char>(v >> 8));
        }
    }
    TempFolder folder{"korvane-bench"};
    const std::string path = folder.path();
};

bool frontMenuShown(App& app) {
    for (Vsprite* n = app.m_firstChild.get(); n; n = n->m_next.get())
        if (dynamic_cast<Vmenu*>(n) && n != app.driveHints.get() && n != app.aimHints.get()) return true;
    return false;
}

void press(App& app, int32_t code) {
    app.input().keystroke(code);
}

bool playing(App& app) {
    return !app.briefingScreen && !frontMenuShown(app) && app.player && app.player->hasParent() &&
           app.view3d && app.view3d->hasParent();
}

// A scripted mission in the real executable; reports the child's peak resident
// set. Registered first: a child's peak starts from what its parent held when it
// was started, and the benchmark process is smallest before the other cases run.
void PeakMemory(benchmark::State& state) {
    DataCopy data;
    const std::string script = data.path + "/mission.keys";
    {
        std::ofstream out(script);
        out << "3500 press fire\n5000 press fire\n6000 down up\n9000 up up\n9500 press fire\n10500 press "
               "fire\n"
               "11000 down left\n12000 up left\n12500 press 9\n13000 press fire\n14000 press fire\n"
               "15000 press 9\n16000 press 3\n18000 press 3\n19000 down up\n30000 up up\n31000 stop\n";
    }
    const std::string game = (fs::path(KORVANE_DATA_DIR).parent_path() / "korvane").string();
    long peakKb = 0;
    for (auto _ : state) {
        data.resetSave();
        std::string dataArg = data.path;
        const char* argv[] = {game.c_str(),    "--headless", "--mute",       "--data",
                              dataArg.c_str(), "--script",   script.c_str(), nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, game.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("cannot start the korvane executable");
            return;
        }
        int status = 0;
        struct rusage usage {};
        wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the korvane executable failed");
            return;
        }
        peakKb = usage.ru_maxrss;
    }
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1024.0;
}
BENCHMARK(PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

void StartUp(benchmark::State& state) {
    DataCopy data;
    for (auto _ : state) {
        HeadlessOptions options;
        options.dataFolder = data.path;
        options.mute = true;
        HeadlessRun run(options);
        run.setWaitHook([&run] {
            if (run.app() && run.app()->briefingScreen) run.app()->input().stop();
        });
        run.run();
    }
}
BENCHMARK(StartUp)->Unit(benchmark::kMillisecond);

// The best frame time of each size on one thread, for the speed-ups.
std::map<std::pair<int64_t, int64_t>, double>& oneThreadTimes() {
    static std::map<std::pair<int64_t, int64_t>, double> times;
    return times;
}

// Plays into a mission (Resume, then past the briefing), sets the scene up and
// times frames from inside the game's own wait, on state.range(2) threads (0: the
// default). With pauseMs, sleeps that long (untimed) between frames, and woken
// workers spin state.range(3) microseconds for the frame's work.
void missionFrames(benchmark::State& state, int32_t pauseMs) {
    DataCopy data;
    HeadlessOptions options;
    options.dataFolder = data.path;
    options.width = static_cast<int32_t>(state.range(0));
    options.height = static_cast<int32_t>(state.range(1));
    options.threads = static_cast<int32_t>(state.range(2));
    options.mute = true;
    const int32_t threads = options.threads > 0 ? options.threads : defaultRenderThreads();
    HeadlessRun run(options);
    uint32_t briefingSince = 0, missionSince = 0;
    bool timed = false;
    double best = 1e30;
    run.setWaitHook([&] {
        App* app = run.app();
        if (!app || timed) return;
        const uint32_t now = run.elapsed();
        if (frontMenuShown(*app)) {
            if (!app->hasKey()) press(*app, kFire); // Resume
            return;
        }
        if (app->briefingScreen) {
            if (!briefingSince) briefingSince = now;
            if (now - briefingSince > 1100 && !app->hasKey()) press(*app, kFire);
            return;
        }
        if (!playing(*app)) return;
        if (!missionSince) missionSince = now;
        if (now - missionSince < 1000) return;

        timed = true;
        if (pauseMs > 0 && app->renderWorkers)
            app->renderWorkers->setSpin(500, static_cast<int32_t>(state.range(3)));
        Tank* player = app->player.get();
        // The panel shown (as when a value changed); the hint bar stays closed,
        // since an open bar would hold the tank.
        if (!app->hud->hasParent()) app->insertByDepth(app->hud.get());
        if (app->truck && !app->truck->hasParent()) {
            app->truck->respawn();
            app->insertByDepth(app->truck.get());
        }
        // Turn on the spot: the camera turns with the tank, so the ground is drawn
        // anew every frame, and the tank stays on its start (no water, no bank).
        app->input().press(kLeft);
        int64_t frames = 0;
        int64_t painted = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            player->damage = 0;
            player->fuel = 0x140000;
            enemiesLeft = 20;
            if (frames % 6 == 0) player->fire();
            if (app->truck && app->truck->damage < 0) {
                app->truck->respawn();
                app->insertByDepth(app->truck.get());
            }
            app->world->step(64);
            app->updateHud();
            app->placeCamera();
            app->flush();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(seconds);
            best = std::min(best, seconds);
            for (const auto& r : run.display()->paints())
                painted += static_cast<int64_t>(r.x1 - r.x0) * (r.y1 - r.y0);
            run.display()->clearRecords();
            ++frames;
            if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
        app->input().release(kLeft);
        state.counters["painted"] = static_cast<double>(painted) / frames / (app->m_width * app->m_height);
        if (!player->hasParent()) state.SkipWithError("the player's tank was lost");
        app->input().stop();
    });
    run.run();
    if (!timed) state.SkipWithError("the mission never started");
    state.counters["threads"] = threads;
    if (pauseMs == 0) {
        double& oneThread = oneThreadTimes()[{state.range(0), state.range(1)}];
        if (threads == 1 && (oneThread == 0 || best < oneThread)) oneThread = best;
        if (oneThread > 0) state.counters["speedup"] = oneThread / best;
    }
}

void MissionFrame(benchmark::State& state) {
    missionFrames(state, 0);
}
BENCHMARK(MissionFrame)
    ->ArgsProduct({{240}, {320}, {1, 0}})
    ->ArgsProduct({{960}, {1280}, {1, 2, 4, 8, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void MissionFramePaced(benchmark::State& state) {
    missionFrames(state, 20);
}
BENCHMARK(MissionFramePaced)
    ->Args({240, 320, 1, 0})
    ->ArgsProduct({{240}, {320}, {0}, {0, 4000}})
    ->Args({960, 1280, 1, 0})
    ->ArgsProduct({{960}, {1280}, {0}, {0, 4000}})
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

} // namespace
