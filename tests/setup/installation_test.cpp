// The install of the whole build into a scratch prefix, as `cmake --install`
// does it: the desktop entries of the simulator and the display settings
// name programs and icons that were installed, the desktop's own checker
// accepts them, the icons are there in every size of the theme, and removing
// the files the install listed leaves no file behind.
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::readText;

// The command's exit status, with what it printed in `output`.
int run(const std::string& command, const fs::path& log, std::string& output)
{
    const int status = std::system((command + " >'" + log.string() + "' 2>&1").c_str());
    output = readText(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string entryValue(const std::string& entry, const std::string& key)
{
    std::istringstream in(entry);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(key + "="))
            return line.substr(key.size() + 1);
    return std::string();
}

// Width and height from a PNG file's header; 0 when it is none.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& file)
{
    const std::string bytes = readText(file);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = v << 8 | uint8_t(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

TEST(Installation, DesktopEntriesAndIconsInstallAndUninstallCleanly)
{
    const fs::path scratch = fs::temp_directory_path() / ("vx_install_" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const fs::path prefix = scratch / "prefix", log = scratch / "log.txt";
    std::string output;
    ASSERT_EQ(run(std::string("'") + VOLANTRIX_CMAKE + "' --install '" + VOLANTRIX_BINARY_DIR + "' --prefix '" +
                      prefix.string() + "'",
                  log, output),
              0)
        << output;

    for (const std::string program : {"volantrix", "volantrix-setup"}) {
        const fs::path desktop = prefix / "share" / "applications" / (program + ".desktop");
        ASSERT_TRUE(fs::is_regular_file(desktop)) << desktop;
        EXPECT_EQ(run("desktop-file-validate '" + desktop.string() + "'", log, output), 0) << output;
        EXPECT_EQ(output, "") << "no warning or hint either";
        const std::string entry = readText(desktop);
        const std::string exec = entryValue(entry, "Exec"), icon = entryValue(entry, "Icon");
        EXPECT_EQ(exec, program);
        EXPECT_EQ(::access((prefix / "bin" / exec).c_str(), X_OK), 0) << exec << " is installed";
        for (uint32_t size : {16u, 22u, 24u, 32u, 48u, 64u, 128u, 256u}) {
            const std::string side = std::to_string(size);
            const fs::path png = prefix / "share" / "icons" / "hicolor" / (side + "x" + side) / "apps" / (icon + ".png");
            EXPECT_EQ(pngSize(png), std::make_pair(size, size)) << png;
        }
    }

    // Uninstall: every file the install wrote is in its list.
    const fs::path manifest = fs::path(VOLANTRIX_BINARY_DIR) / "install_manifest.txt";
    std::istringstream listed(readText(manifest));
    size_t removed = 0;
    for (std::string path; std::getline(listed, path);)
        removed += fs::remove(path) ? 1 : 0;
    EXPECT_GT(removed, 0u);
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(prefix))
        if (!e.is_directory())
            left.push_back(e.path().string());
    EXPECT_EQ(left, std::vector<std::string>{});
    fs::remove_all(scratch);
}

} // namespace
} // namespace vx
