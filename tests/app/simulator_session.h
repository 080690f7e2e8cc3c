#pragma once
// One run of the shipped simulator on its own X server, driven as a user
// drives it, and what a test can tell of its screens from the pixels: the
// content's own pictures (main menu, pause menu backdrop, exit picture), the
// black loading screen, and a flight frame with sky, ground and aircraft.

#include "host/image/ImageFile.h"
#include "host/registry/RegistryStore.h"
#include "shell/Settings.h"

#include "support/shipped_program.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <array>
#include <memory>

namespace vx::test {

using namespace std::chrono_literals;

// What the seeded settings hold, so that a saved file shows it was this run's.
inline constexpr int MARKER_FX_VOLUME = 37;

inline fs::path builtProgram(const char* name) { return fs::path(VOLANTRIX_CONTENT_DIR).parent_path() / "bin" / name; }

// Mean colours of a coarse grid of blocks.
constexpr int GRID_COLUMNS = 16, GRID_ROWS = 12;
using BlockMeans = std::vector<std::array<int, 3>>;

template <typename Colour>
BlockMeans blockMeans(int width, int height, int step, Colour colour)
{
    BlockMeans means;
    for (int row = 0; row < GRID_ROWS; ++row)
        for (int column = 0; column < GRID_COLUMNS; ++column) {
            long sum[3] = {0, 0, 0}, n = 0;
            for (int y = row * height / GRID_ROWS; y < (row + 1) * height / GRID_ROWS; y += step)
                for (int x = column * width / GRID_COLUMNS; x < (column + 1) * width / GRID_COLUMNS; x += step) {
                    int c[3];
                    colour(x, y, c);
                    for (int i = 0; i < 3; ++i)
                        sum[i] += c[i];
                    ++n;
                }
            means.push_back({int(sum[0] / std::max(n, 1L)), int(sum[1] / std::max(n, 1L)), int(sum[2] / std::max(n, 1L))});
        }
    return means;
}

inline BlockMeans blockMeans(const ScreenImage& s)
{
    return blockMeans(s.width, s.height, 2, [&](int x, int y, int* c) { s.pixel(x, y, c[0], c[1], c[2]); });
}

inline BlockMeans blockMeans(const Image& p)
{
    return blockMeans(int(p.width), int(p.height), 4, [&](int x, int y, int* c) {
        const uint32_t v = p.pixels[size_t(y) * p.width + size_t(x)];
        c[0] = (v >> 16) & 0xFF, c[1] = (v >> 8) & 0xFF, c[2] = v & 0xFF;
    });
}

// True when at least `share` of the blocks of the screen match those of
// `picture` (scaled to the screen) within a tolerance: the picture shows,
// whatever is drawn over part of it.
template <typename Picture>
bool resembles(const ScreenImage& screen, const Picture& picture, double share)
{
    constexpr int TOLERANCE = 28;
    if (screen.width < GRID_COLUMNS || screen.height < GRID_ROWS || picture.width == 0)
        return false;
    const BlockMeans a = blockMeans(screen), b = blockMeans(picture);
    int alike = 0;
    for (size_t i = 0; i < a.size(); ++i)
        alike += std::abs(a[i][0] - b[i][0]) <= TOLERANCE && std::abs(a[i][1] - b[i][1]) <= TOLERANCE &&
                 std::abs(a[i][2] - b[i][2]) <= TOLERANCE;
    return alike >= int(share * double(a.size()));
}

// The share of pixels that differ clearly between two captures of one size.
inline double changedShare(const ScreenImage& a, const ScreenImage& b)
{
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty())
        return 1.0;
    size_t changed = 0;
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
        changed += std::abs(a.rgb[i] - b.rgb[i]) + std::abs(a.rgb[i + 1] - b.rgb[i + 1]) +
                       std::abs(a.rgb[i + 2] - b.rgb[i + 2]) > 60;
    return double(changed) / double(a.rgb.size() / 3);
}

// The share of pixels for which `test` (r, g, b) holds, in a rectangle given
// in fractions of the screen.
template <typename Test>
double shareOf(const ScreenImage& screen, Test test, float x0 = 0, float y0 = 0, float x1 = 1, float y1 = 1)
{
    long hits = 0, all = 0;
    for (int y = int(y0 * float(screen.height)); y < int(y1 * float(screen.height)); ++y)
        for (int x = int(x0 * float(screen.width)); x < int(x1 * float(screen.width)); ++x) {
            int r, g, b;
            screen.pixel(x, y, r, g, b);
            hits += test(r, g, b);
            ++all;
        }
    return all ? double(hits) / double(all) : 0.0;
}

inline bool skyPixel(int r, int g, int b) { return b > r + 20 && b >= g; }
inline bool groundPixel(int r, int g, int b) { return (g > b + 15 && g >= r - 10) || (r > b + 25 && g > b + 10); }
inline bool blackPixel(int r, int g, int b) { return r < 16 && g < 16 && b < 16; }

// The loading screen: black but for the small loading picture in the middle.
inline bool loadingScreen(const ScreenImage& s) { return s.width > 0 && shareOf(s, blackPixel) > 0.8; }

// A flight frame of the stand-zoom view, which keeps the aircraft in the
// middle of the screen: sky and ground, and in the middle pixels of neither,
// far more of them than beside the middle at the same height (where the
// horizon, hills or the status line would show as much).
inline bool flightFrame(const ScreenImage& s)
{
    if (s.width == 0 || shareOf(s, skyPixel) < 0.05 || shareOf(s, groundPixel) < 0.05)
        return false;
    auto neither = [](int r, int g, int b) { return !skyPixel(r, g, b) && !groundPixel(r, g, b); };
    const float top = 0.42f, bottom = 0.58f;
    const double middle = shareOf(s, neither, 0.44f, top, 0.56f, bottom);
    const double pixels = middle * 0.12 * 0.16 * double(s.width) * double(s.height);
    return pixels >= 15 && middle > 2 * shareOf(s, neither, 0.05f, top, 0.17f, bottom) &&
           middle > 2 * shareOf(s, neither, 0.83f, top, 0.95f, bottom);
}

class SimulatorSession {
public:
    explicit SimulatorSession(const std::string& name) : home(name)
    {
        for (auto [picture, file] : {std::pair{&menuPicture, "background.bmp"}, {&exitPicture, "backgrounddemo.bmp"},
                                     {&pausePicture, "backgroundmenu.bmp"}})
            loadImageFile((fs::path(VOLANTRIX_CONTENT_DIR) / "pics" / file).string(), *picture);
    }

    // Settings as a returning user has them: no first-use wizard, the
    // stand-zoom view, no stored window geometry, and the marker volume;
    // `controller` the chosen one.
    void seedSettings(int controller = 0)
    {
        RegistryStore store;
        store.load(home.settings().string());
        Settings stored;
        stored.general.firstUse = false;
        stored.sound.soundFxVolume = MARKER_FX_VOLUME;
        stored.singlePilot.view = 1;
        stored.singlePilot.controller = controller;
        stored.saveSettings(store);
    }

    // Starts the program on `display`.
    bool launch(const std::string& display)
    {
        client = std::make_unique<XClient>(display);
        program = std::make_unique<ChildProcess>();
        std::vector<std::string> environment = home.environment(display);
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        return client->connected() && program->start({builtProgram("volantrix").string()}, environment, home.output());
    }

    // Starts the program on `display` and waits for its main menu.
    bool start(const std::string& display)
    {
        if (!launch(display))
            return false;
        window = client->waitForWindow("Volantrix", START_DEADLINE);
        return window && waitForScreen([this](const ScreenImage& s) { return showsMainMenu(s); });
    }

    ScreenImage capture() { return client->capture(window); }

    bool waitForScreen(const std::function<bool(const ScreenImage&)>& test,
                       std::chrono::milliseconds deadline = START_DEADLINE)
    {
        return waitUntil([&] { return test(capture()); }, deadline);
    }

    // The pause menu as it settled when it first opened.
    bool showsPauseMenu(const ScreenImage& s) { return pauseMenu.width > 0 && changedShare(s, pauseMenu) < 0.01; }

    // From the main menu into a flight: the loading screen shows first.
    bool clickOnePilot()
    {
        return client->clickUntil(window, 0.4043f, 0.279f, [this] { return loadingScreen(capture()); }, START_DEADLINE);
    }

    bool waitForFlight() { return waitForScreen(flightFrame); }

    // Into the pause menu from a flight, or from a pause menu still on the
    // screen: its frame once the thumbs are in place and nothing moves, with
    // the mouse away from every control. Escape is pressed only while a
    // flight shows, so a menu that is sliding away is never toggled back.
    bool openPauseMenu()
    {
        client->focus(window);
        client->moveTo(window, 0.5f, 0.7f);
        ScreenImage previous;
        return waitUntil(
            [&] {
                ScreenImage now = capture();
                if (resembles(now, pausePicture, 0.5)) {
                    const bool settled = thumbsShown(now) && now.rgb == previous.rgb;
                    previous = std::move(now);
                    if (settled)
                        pauseMenu = previous;
                    return settled;
                }
                previous = ScreenImage();
                if (now.width > 0 && !loadingScreen(now))
                    client->pressKeyUntil(XK_Escape, [this] { return resembles(capture(), pausePicture, 0.5); }, 1500ms);
                return false;
            },
            START_DEADLINE, 300ms);
    }

    // The thumbs cover the top row of the backdrop.
    bool thumbsShown(const ScreenImage& s)
    {
        const BlockMeans a = blockMeans(s), b = blockMeans(pausePicture);
        int covered = 0;
        for (int column = 0; column < GRID_COLUMNS; ++column)
            covered += std::abs(a[column][0] - b[column][0]) + std::abs(a[column][1] - b[column][1]) +
                           std::abs(a[column][2] - b[column][2]) > 30;
        return s.width > 0 && covered >= GRID_COLUMNS / 2;
    }

    // Thumb 1 to 9 of the pause menu's row. The menu ignores clicks while
    // its thumbs slide in, so the click is repeated until the page shows.
    bool openPage(int thumb)
    {
        return client->clickUntil(window, 0.028f + float(thumb - 1) * 0.108f + 0.04f, 0.05f,
                                  [this] { return showsPage(capture()); }, START_DEADLINE);
    }

    // A page opened from the pause menu: a good part of the screen is no
    // longer the pause menu (the pages keep its backdrop and thumbs).
    bool showsPage(const ScreenImage& s) { return s.width > 0 && changedShare(s, pauseMenu) > 0.05; }

    // The main menu's help button: the help page opens in the desktop's viewer.
    bool openHelp(const std::function<bool()>& viewerStarted)
    {
        return client->clickUntil(window, 0.731f, 0.6057f, viewerStarted, START_DEADLINE);
    }

    bool showsMainMenu(const ScreenImage& s) { return resembles(s, menuPicture, 0.55); }
    bool showsExitPicture(const ScreenImage& s) { return resembles(s, exitPicture, 0.9); }

    // The pause menu's Exit button: the flight ends and the main menu shows.
    bool leaveFlight()
    {
        return client->clickUntil(window, 0.6f, 0.3625f, [this] { return showsMainMenu(capture()); }, START_DEADLINE);
    }

    bool openExitPicture()
    {
        return client->clickUntil(window, 0.5957f, 0.741f, [this] { return showsExitPicture(capture()); }, START_DEADLINE);
    }

    // The settings file as saved: whole, of this version, and of this run
    // (the marker, and the window size the run chose for want of a stored one).
    ::testing::AssertionResult savedSettingsAreThisRuns()
    {
        RegistryStore store;
        if (!store.load(home.settings().string()) || store.fileState() != RegistryFile::READ)
            return ::testing::AssertionFailure() << "the settings file is missing or damaged:\n"
                                                 << readText(home.settings());
        Settings saved;
        if (!saved.loadSettings(store))
            return ::testing::AssertionFailure() << "the settings file is of another version";
        if (saved.sound.soundFxVolume != MARKER_FX_VOLUME || saved.general.windowW <= 0 || saved.general.windowH <= 0)
            return ::testing::AssertionFailure() << "not this run's settings:\n" << readText(home.settings());
        return ::testing::AssertionSuccess();
    }

    std::string said() const { return readText(home.output()); }

    ScratchHome home;
    std::vector<std::string> extraEnvironment;
    Image menuPicture, exitPicture, pausePicture;
    ScreenImage pauseMenu;
    std::unique_ptr<XClient> client;
    std::unique_ptr<ChildProcess> program;
    ::Window window = 0;
};

} // namespace vx::test
