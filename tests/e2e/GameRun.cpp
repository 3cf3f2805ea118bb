/*
 * Gives whole-game tests their tools: a private data folder whose saved state can be written and
 * read back, readers that tell from the App's node tree what is on screen, a Driver that turns
 * those readings into keys, and PNG frames to measure. GameRun::play joins them: it starts a
 * headless game whose wait hook hands each wait to the Driver, then stops the game when the steps
 * or the time run out. The Driver keeps its place between waits and play does not rewind it, so a
 * second run needs a new Driver.
 */
#include "e2e/GameRun.h"

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "game/GameWorld.h"
#include "game/Tank.h"

namespace fs = std::filesystem;

TempDataFolder::TempDataFolder() {
    copyDataFiles(KORVANE_DATA_DIR, path());
}

std::vector<int32_t> TempDataFolder::readSave() const {
    std::ifstream in(m_folder / SavedState::kFileName, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != 24) return {};
    std::vector<int32_t> entries(12);
    // Low byte first: 2C 01 gives 44 + 256 * 1 = 300. Without the uint8_t casts, bytes from 0x80
    // up could count as negative.
    for (size_t i = 0; i < 12; ++i)
        entries[i] = static_cast<uint8_t>(bytes[2 * i]) + 256 * static_cast<uint8_t>(bytes[2 * i + 1]);
    return entries;
}

void TempDataFolder::writeSave(const std::array<int32_t, 12>& entries) const {
    std::ofstream out(m_folder / SavedState::kFileName, std::ios::binary);
    // Only the low 16 bits of an entry survive, so -1 is written as FF FF and readSave returns it
    // as 65535.
    for (int32_t v : entries) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>((v >> 8) & 0xFF));
    }
}

std::array<int32_t, 12> savedCampaign(int32_t side, int32_t front, int32_t difficulty) {
    return {side, front, difficulty, 0, 0, 0, 0, 40, 20, 20, 0, 0};
}

void destroyTheLastEnemy(App& app) {
    // The count is a global, not part of the App. lastEnemy must be set, so call this only once
    // the mission has a last enemy.
    enemiesLeft = 1;
    app.lastEnemy->damage = app.lastEnemy->maxDamage;
}

namespace {
// The text of an item: the node itself, or (button form) its last child.
Vtext* itemText(Vsprite* item) {
    if (!item) return nullptr;
    if (auto* text = dynamic_cast<Vtext*>(item)) return text;
    Vsprite* last = item->m_firstChild.get();
    while (last && last->m_next) last = last->m_next.get();
    return dynamic_cast<Vtext*>(last);
}

std::string textOf(Vtext* text) {
    if (!text) return "";
    Ref<String> s = text->getText();
    if (!s) return "";
    return std::string(s->text ? s->text : "", s->text ? static_cast<size_t>(s->length()) : 0);
}
} // namespace

std::vector<std::string> menuLabels(Vsprite* menu) {
    std::vector<std::string> labels;
    // An item without text still adds an empty label, so positions in the list match the items.
    for (Vsprite* item = menu ? menu->m_firstChild.get() : nullptr; item; item = item->m_next.get())
        labels.push_back(textOf(itemText(item)));
    return labels;
}

std::string currentLabel(Vmenu* menu) {
    if (!menu) return "";
    Ref<Vsprite> leaf = menu->currentLeaf();
    return textOf(dynamic_cast<Vtext*>(leaf.get()));
}

Vmenu* findMenu(App& app, const char* firstLabel) {
    for (Vsprite* child = app.m_firstChild.get(); child; child = child->m_next.get()) {
        auto* menu = dynamic_cast<Vmenu*>(child);
        // The hint bars are menus on the App as well, told apart only by their pointers.
        if (!menu || menu == app.driveHints.get() || menu == app.aimHints.get()) continue;
        std::vector<std::string> labels = menuLabels(menu);
        if (!labels.empty() && labels[0] == firstLabel) return menu;
    }
    return nullptr;
}

Vtext* findTicker(App& app) {
    for (Vsprite* child = app.m_firstChild.get(); child; child = child->m_next.get())
        if (auto* text = dynamic_cast<Vtext*>(child)) return text;
    return nullptr;
}

bool menuShown(App& app) {
    for (Vsprite* child = app.m_firstChild.get(); child; child = child->m_next.get()) {
        auto* menu = dynamic_cast<Vmenu*>(child);
        if (menu && menu != app.driveHints.get() && menu != app.aimHints.get()) return true;
    }
    return false;
}

bool briefingShown(App& app) {
    return app.briefingScreen && !menuShown(app);
}

bool inMission(App& app) {
    // Existing is not enough: the player and the view or map must also be children of the App.
    if (app.briefingScreen || !app.player || app.player->m_parent.get() != &app) return false;
    if (menuShown(app)) return false;
    return (app.view3d && app.view3d->m_parent.get() == &app) || (app.map && app.map->m_parent.get() == &app);
}

void press(App& app, int32_t code) {
    app.input().keystroke(code);
}

Driver& Driver::when(Condition condition, Action action, uint32_t afterMs) {
    m_steps.push_back({std::move(condition),
                       [action = std::move(action)](App& app) {
                           action(app);
                           return true;
                       },
                       afterMs});
    return *this;
}

Driver& Driver::choose(const char* firstLabel, const char* label) {
    // Copied, because the step runs later, when the caller's pointers may have gone.
    std::string first = firstLabel, wanted = label;
    // The menu reads one key a frame: a key is pressed only when none is waiting.
    m_steps.push_back({[first](App& app) { return !app.hasKey() && findMenu(app, first.c_str()); },
                       [first, wanted](App& app) {
                           // From A in a menu A, B, C, choosing C takes three acts: down, down,
                           // fire. A label the menu lacks is never found, and the step goes on
                           // until the time limit.
                           if (currentLabel(findMenu(app, first.c_str())) == wanted) {
                               press(app, kFire);
                               return true;
                           }
                           press(app, kDown);
                           return false;
                       },
                       0});
    return *this;
}

// A wait that finds a key still queued starts the 1100 ms again, since onWait counts only unbroken
// time.
Driver& Driver::leaveBriefing() {
    // Past the briefing's key delay, one fire leaves it.
    return when([](App& app) { return briefingShown(app) && !app.hasKey(); },
                [](App& app) { press(app, kFire); }, 1100);
}

Driver& Driver::inMissionDo(Action action, uint32_t afterMs) {
    return when([](App& app) { return inMission(app); }, std::move(action), afterMs);
}

Driver& Driver::repeat(Action action, Condition until) {
    m_steps.push_back({[](App&) { return true; },
                       [action = std::move(action), until = std::move(until)](App& app) {
                           if (until(app)) return true;
                           action(app);
                           return false;
                       },
                       0});
    return *this;
}

void Driver::onWait(App& app, uint32_t now) {
    if (finished()) return;
    Step& step = m_steps[m_next];
    if (!step.ready(app)) {
        // One wait with the condition false restarts the count: with afterMs 1100, true from 500,
        // false at 1500 and true again at 1600 acts at 2700 at the earliest.
        m_holding = false;
        return;
    }
    if (!m_holding) {
        m_holding = true;
        m_since = now;
    }
    // With afterMs 0 the difference is 0 and not below it, so the step acts at the very wait that
    // first finds it ready.
    if (now - m_since < step.afterMs) return;
    if (step.act(app)) {
        ++m_next;
        m_holding = false;
    }
}

GameRun::GameRun(const TempDataFolder& data) {
    options.dataFolder = data.path();
    options.mute = true;
    // The tests of the original frames and rules play classic; the assists'
    // own tests turn them back on.
    options.assistsOff = Assists::kAll;
}

GameRun::~GameRun() = default;

int GameRun::play(Driver& driver, uint32_t limitMs) {
    // The old game goes before the new one is built; assignment alone would have both alive at
    // once, sharing globals such as enemiesLeft.
    m_run.reset();
    m_finishedAt = 0;
    m_run = std::make_unique<HeadlessRun>(options);
    HeadlessRun* run = m_run.get();
    run->setWaitHook([this, run, &driver, limitMs] {
        App* app = run->app();
        if (!app) return;
        const uint32_t now = run->elapsed();
        driver.onWait(*app, now);
        if (watch) watch(*run);
        if (driver.finished() && m_finishedAt == 0) {
            m_finishedAt = now;
            app->input().stop();
        }
        if (now > limitMs) app->input().stop();
    });
    return run->run();
}

int32_t Frame::colours(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    std::set<uint32_t> seen;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) seen.insert(at(x, y));
    return static_cast<int32_t>(seen.size());
}

int32_t Frame::brightPixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level) const {
    int32_t n = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            uint32_t c = at(x, y);
            // Strictly above on each channel: at level 200, C9C9C9 counts, while C8C8C8 and pure
            // red do not.
            if (static_cast<int32_t>((c >> 16) & 0xFF) > level &&
                static_cast<int32_t>((c >> 8) & 0xFF) > level && static_cast<int32_t>(c & 0xFF) > level)
                ++n;
        }
    return n;
}

Frame readPng(const std::string& path) {
    Frame frame;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return frame;
    image.format = PNG_FORMAT_RGB;
    // Three bytes a pixel in R, G, B order, with rows unpadded (stride 0 below): 240 x 320 takes
    // 230400 bytes.
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    // The sizes are set only after this succeeds, so a file that breaks off midway also gives a 0
    // x 0 frame.
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return frame;
    frame.width = static_cast<int32_t>(image.width);
    frame.height = static_cast<int32_t>(image.height);
    frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
    for (size_t i = 0; i < frame.pixels.size(); ++i)
        frame.pixels[i] =
            (uint32_t{bytes[3 * i]} << 16) | (uint32_t{bytes[3 * i + 1]} << 8) | bytes[3 * i + 2];
    return frame;
}
