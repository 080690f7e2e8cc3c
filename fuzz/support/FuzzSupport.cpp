/*
 * Gives the fuzz targets one graphics device for the whole process, and folders in which input
 * bytes become real files. The device is built on the first request and the outcome is kept,
 * whether it worked or not. Folders are held by stem in a map, which an exit handler walks to
 * delete them. Splitting an input writes each named piece through the plain file writer and
 * returns the paths, which the caller hands back for removal after the case.
 */
#include "FuzzSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <unistd.h>

#include "host/window/Window.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"
#include "shell/Globals.h"

// The GL and sound libraries keep allocations for the life of the process.
#include "support/SanitizerDefaults.h"

namespace vx::fuzz {

namespace {

struct Graphics {
    std::unique_ptr<Window> window;
    std::unique_ptr<GraphicsDevice> device;
    std::unique_ptr<Renderer> renderer;
};

} // namespace

// The static runs its lambda once, so a failure is kept too: later calls return the same null
// without another try. The Graphics object is never freed, which keeps the two globals pointing at
// live objects; they are set only after both device and renderer exist.
GraphicsDevice* graphics()
{
    static Graphics* made = [] {
        // Headless and on one rendering thread, as the tests run.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The last argument, 0, keeps a value already in the environment, so a run can choose its
        // own driver.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("LP_NUM_THREADS", "0", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        auto* g = new Graphics;
        WindowConfig config;
        config.title = "fuzz";
        config.width = 320;
        config.height = 240;
        config.visible = false;
        g->window = Window::create(config);
        if (!g->window)
            return g;
        g->device = std::make_unique<GraphicsDevice>(g->window.get());
        if (gfxFailed(g->device->initDirect3D()) || gfxFailed(g->device->createDevice(false, 0, 0, true, false))) {
            g->device.reset();
            return g;
        }
        g->renderer = std::make_unique<Renderer>(g->device.get());
        graphicsDevice = g->device.get();
        renderer = g->renderer.get();
        return g;
    }();
    return made->device.get();
}

namespace {

std::map<std::string, std::string>& scratchFolders()
{
    // Never deleted, so the map still exists when the exit handler walks it.
    static auto* folders = new std::map<std::string, std::string>;
    return *folders;
}

void removeScratchFolders()
{
    std::error_code ignored;
    for (const auto& entry : scratchFolders())
        std::filesystem::remove_all(entry.second, ignored);
}

} // namespace

const std::string& scratchFolder(const std::string& stem)
{
    // The lookup inserts an empty entry, so a size of 1 below means the first stem, when the exit
    // handler is registered. References into a std::map survive later inserts, so those returned
    // earlier stay valid.
    std::string& folder = scratchFolders()[stem];
    if (folder.empty()) {
        if (scratchFolders().size() == 1)
            std::atexit(removeScratchFolders);
        // In memory where there is such a folder: the settings saves sync to disk.
        std::error_code error;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
        const std::filesystem::path p = base / (stem + "-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p);
        folder = p.string();
    }
    return folder;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void writeFile(const std::string& path, const std::string& text)
{
    writeFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::vector<std::string> writeFiles(const std::string& folder, const uint8_t* data, size_t size)
{
    const std::string all(reinterpret_cast<const char*>(data), size);
    const std::string cut = "\n--8<--\n";
    std::vector<std::string> paths;
    size_t at = 0;
    // For "a.x\nAB\n--8<--\nb.x\nCD" the first cut is at 6 and the name ends at 3, so a.x gets
    // bytes 4 and 5, "AB". The 8-byte cut is skipped and the next piece starts at 14. The last
    // piece ends at the input's end, and the step past it stops the loop.
    while (at <= all.size()) {
        size_t end = all.find(cut, at);
        if (end == std::string::npos)
            end = all.size();
        const size_t lineEnd = std::min(end, all.find('\n', at));
        std::string name;
        // Slashes are dropped here, so a name cannot lead out of the folder: "../a" becomes "..a".
        for (size_t i = at; i < lineEnd; ++i) {
            const unsigned char c = static_cast<unsigned char>(all[i]);
            if (std::isalnum(c) || c == '.' || c == '_' || c == '-')
                name += char(c);
        }
        if (!name.empty() && name != "." && name != "..") {
            // A piece with no newline is all name, and the min then gives an empty file instead of
            // a start beyond the piece.
            const size_t body = std::min(end, lineEnd + 1);
            paths.push_back(folder + "/" + name);
            writeFile(paths.back(), all.substr(body, end - body));
        }
        at = end + cut.size();
    }
    return paths;
}

void removeFiles(const std::vector<std::string>& paths)
{
    std::error_code ignored;
    for (const std::string& p : paths)
        std::filesystem::remove(p, ignored);
}

} // namespace vx::fuzz
