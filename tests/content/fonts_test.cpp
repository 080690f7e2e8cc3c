// The program's font set-up: with only the shipped configuration and font
// file loaded, the typefaces the program asks for resolve to that file.

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string matchFile(FcConfig* config, const char* family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string file;
    FcChar8* name = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch)
        file = reinterpret_cast<const char*>(name);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

TEST(ContentFonts, ShippedConfigurationServesTheProgramsTypefaces) {
    // The shipped file, behind a cache folder of the test's own, so the
    // result does not depend on the machine's font caches.
    const fs::path dir = fs::temp_directory_path() / ("volantrix-fonts-" + std::to_string(::getpid()));
    fs::create_directories(dir / "cache");
    const fs::path wrapper = dir / "fonts.conf";
    std::ofstream(wrapper) << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <cachedir>" << (dir / "cache").string()
                           << "</cachedir>\n  <include>" << VOLANTRIX_CONTENT_DIR
                           << "/fonts/volantrix-fonts.conf</include>\n</fontconfig>\n";
    FcConfig* config = FcConfigCreate();
    ASSERT_NE(config, nullptr);
    ASSERT_TRUE(FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(wrapper.c_str()), FcTrue));
    // Other faces beside it, so the match has to come from the aliases:
    // without them "Verdana" goes to the serif face.
    for (const char* other : {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
             "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"})
        if (fs::exists(other))
            FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(other));
    const std::string font = std::string(VOLANTRIX_CONTENT_DIR) + "/fonts/Tallowmere.ttf";
    ASSERT_TRUE(FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(font.c_str())));
    ASSERT_TRUE(FcConfigBuildFonts(config));
    for (const char* family : {"Verdana", "Tallowmere"}) {
        std::string file = matchFile(config, family);
        EXPECT_NE(file.find("Tallowmere.ttf"), std::string::npos) << family << " -> " << file;
    }
    FcConfigDestroy(config);
    fs::remove_all(dir);
}

} // namespace
