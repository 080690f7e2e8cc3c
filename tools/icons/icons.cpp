// Writes the programs' icons for desktop menus and window lists into the icon
// theme folder given as the first argument, in each size that follows:
// <dir>/hicolor/<n>x<n>/apps/volantrix.png (the simulator, the picture of its
// own window icon) and volantrix-setup.png (the same with a display in front:
// the display settings).

#include "../pictures/Painter.h"

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace vxtools;

namespace {

// A small monitor over the lower right of the tile, in icon design units.
void paintDisplayBadge(cairo_t* cr) {
    roundedRect(cr, 30, 32, 30, 22, 3);
    cairo_set_source_rgb(cr, 0.12, 0.13, 0.15);
    cairo_fill_preserve(cr);
    strokePath(cr, {1, 1, 1, 0.95}, 1.5);
    cairo_rectangle(cr, 33.5, 35.5, 23, 15);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 35.5, 0, 50.5);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.45, 0.75, 1);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.2, 0.45, 0.8);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    polygon(cr, {{41, 54}, {49, 54}, {51, 60}, {39, 60}});
    cairo_set_source_rgb(cr, 0.12, 0.13, 0.15);
    cairo_fill_preserve(cr);
    strokePath(cr, {1, 1, 1, 0.95}, 1.2);
}

bool writeIcon(const std::filesystem::path& dir, const std::string& name, int size, bool setup) {
    Painter p(size, size);
    cairo_t* cr = p.cr();
    cairo_scale(cr, double(size) / APP_ICON_SIZE, double(size) / APP_ICON_SIZE);
    paintAppIcon(cr);
    if (setup)
        paintDisplayBadge(cr);
    cairo_surface_t* surface = cairo_get_target(cr);
    cairo_surface_flush(surface);
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const std::filesystem::path file = dir / (name + ".png");
    if (error || cairo_surface_write_to_png(surface, file.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <icon theme folder> <size>...\n", argv[0]);
        return 2;
    }
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > 1024) {
            std::fprintf(stderr, "not an icon size: %s\n", argv[i]);
            return 2;
        }
        const std::string side = std::to_string(size);
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / "hicolor" / (side + "x" + side) / "apps";
        failures += !writeIcon(dir, "volantrix", size, false);
        failures += !writeIcon(dir, "volantrix-setup", size, true);
    }
    releaseFonts();
    return failures == 0 ? 0 : 1;
}
