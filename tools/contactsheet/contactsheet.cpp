// Renders every picture of the content folder into one PNG for review:
// each picture on a checkerboard (so transparency shows), scaled into a cell
// with its name and size beneath. Without a list of names it also writes
// <out>-screens.png: the pictures composed into a main menu, an option page
// and the flight display.
//
// usage: volantrix-contactsheet <content folder> <out.png> [cell size [names...]]

#include "../common/ImageFiles.h"
#include "Mockups.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vxtools;

namespace {

// The size test comes first because the subtraction would wrap round for a string shorter than the
// tail.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Converts straight alpha to the premultiplied form that cairo's ARGB32 expects. The caller owns
// the result and must destroy it.
cairo_surface_t* toSurface(const Picture& p) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < p.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* c = &p.bgra[(static_cast<std::size_t>(y) * p.width + x) * 4];
            std::uint32_t a = c[3];
            auto pm = [a](std::uint32_t v) { return (v * a + 127) / 255; };
            row[x] = (a << 24) | (pm(c[2]) << 16) | (pm(c[1]) << 8) | pm(c[0]);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

} // namespace

// Returns 2 for missing arguments, 1 if a picture couldn't be read or a PNG couldn't be written,
// and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <content folder> <out.png> [cell size [names...]]\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> files;
    for (const char* sub : {"pics", "languages"}) {
        // With an error code, a folder that can't be opened gives an empty loop instead of an
        // exception.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(fs::path(argv[1]) / sub, ec)) {
            std::string n = e.path().filename().string();
            // Names are compared whole, with their extension; without any names, every picture is
            // wanted.
            bool wanted = argc <= 4 || std::find_if(argv + 4, argv + argc, [&](const char* a) { return n == a; }) != argv + argc;
            if ((endsWith(n, ".tga") || endsWith(n, ".bmp")) && wanted)
                files.push_back(e.path());
        }
    }
    // Directory order is unspecified, so sorting keeps the sheet's layout the same from run to
    // run.
    std::sort(files.begin(), files.end());
    // Text that isn't a number reads as 0 and so becomes the minimum of 64. The label strip below
    // each cell holds the two lines of text.
    const int cell = argc > 3 ? std::max(64, std::atoi(argv[3])) : 200, label = 28;
    // A list of names gets one column for each name, up to four.
    const int cols = argc > 4 ? std::min(4, argc - 4) : 8;
    // Rounds up, so 20 files in 8 columns need 27 / 8 = 3 rows.
    int rows = static_cast<int>((files.size() + cols - 1) / cols);
    // At least one row is kept, so that finding no files still gives a sheet with a height.
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cols * cell, std::max(1, rows) * (cell + label));
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.22);
    cairo_paint(cr);
    int bad = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        double x0 = (i % cols) * cell, y0 = (i / cols) * (cell + label);
        std::ifstream in(files[i], std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Picture p;
        std::string name = files[i].filename().string();
        if (!decodePicture(bytes, endsWith(name, ".bmp"), p)) {
            std::fprintf(stderr, "cannot read %s\n", files[i].c_str());
            // An unreadable file leaves its cell blank and is counted for the exit code, while the
            // others are still drawn.
            ++bad;
            continue;
        }
        // The board starts 4 pixels inside the cell and steps by 8, so a 200 pixel cell holds 24 x
        // 24 squares.
        for (int cy = 0; cy < cell - 8; cy += 8)
            for (int cx = 0; cx < cell - 8; cx += 8) {
                double g = ((cx / 8 + cy / 8) % 2) ? 0.55 : 0.75;
                cairo_set_source_rgb(cr, g, g, g);
                cairo_rectangle(cr, x0 + 4 + cx, y0 + 4 + cy, 8, 8);
                cairo_fill(cr);
            }
        cairo_surface_t* s = toSurface(p);
        // The smaller ratio keeps the proportions and fits both sides: 512 x 256 in a 200 pixel
        // cell gets 0.375 and covers 192 x 96. Small pictures are enlarged.
        double scale = std::min((cell - 8.0) / p.width, (cell - 8.0) / p.height);
        cairo_save(cr);
        cairo_translate(cr, x0 + 4, y0 + 4);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(s);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 11);
        cairo_move_to(cr, x0 + 4, y0 + cell + 10);
        cairo_show_text(cr, name.c_str());
        std::string size = std::to_string(p.width) + " x " + std::to_string(p.height);
        cairo_move_to(cr, x0 + 4, y0 + cell + 23);
        cairo_show_text(cr, size.c_str());
    }
    cairo_destroy(cr);
    bool ok = cairo_surface_write_to_png(sheet, argv[2]) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(sheet);
    if (argc == 3) {
        std::string screens = argv[2];
        // Replaces the extension, so sheet.png gives sheet-screens.png; a name without a dot is
        // kept whole.
        screens = screens.substr(0, screens.rfind('.')) + "-screens.png";
        cairo_surface_t* mockups = drawMockups(argv[1]);
        // The write stands before ok, so it is attempted even if the first sheet failed.
        ok = cairo_surface_write_to_png(mockups, screens.c_str()) == CAIRO_STATUS_SUCCESS && ok;
        cairo_surface_destroy(mockups);
    }
    // Cairo requires its surfaces and contexts to be released before this call, so it comes last.
    cairo_debug_reset_static_data();
    return ok && bad == 0 ? 0 : 1;
}
