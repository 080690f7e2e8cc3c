/*
 * Draws three sample screens with cairo and returns them on one surface. drawMockups makes one
 * picture cache, then runs each screen function under its own translation and clip, so a screen
 * works as if it owned the whole 800 x 600 area. The screens place everything in fractions of that
 * area through quad and text, with button combining the two. Drawing order is stacking order, so
 * backgrounds come first and needles follow their dials. A picture that can't be decoded is left
 * out and the rest of the screen is still drawn.
 */
#include "Mockups.h"

#include "../common/ImageFiles.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace vxtools {

namespace {

// Pixel size of one screen; quad and text multiply their fractions by these, so 0.75 across is
// pixel 600.
constexpr double kW = 800, kH = 600;

// Loads pictures on first use and keeps them by relative path. It owns the surfaces: pointers from
// get are borrowed, must not be destroyed by the caller, and last as long as this object.
class Pictures {
public:
    explicit Pictures(std::string dir) : dir_(std::move(dir)) {}
    ~Pictures() {
        for (auto& [name, s] : surfaces_)
            cairo_surface_destroy(s);
    }
    // Returns null when the picture can't be decoded. The null is stored as well, so a bad path is
    // tried once and not on every later call.
    cairo_surface_t* get(const std::string& relative) {
        auto it = surfaces_.find(relative);
        if (it != surfaces_.end())
            return it->second;
        // A file that fails to open leaves the byte vector empty, which decodePicture rejects by
        // its size checks.
        std::ifstream in(dir_ + "/" + relative, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Picture p;
        cairo_surface_t* s = nullptr;
        // The decoder is chosen by the lower-case ending; whatever doesn't end in .bmp is read as
        // TGA.
        bool bmp = relative.size() > 4 && relative.substr(relative.size() - 4) == ".bmp";
        if (decodePicture(bytes, bmp, p)) {
            s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
            unsigned char* data = cairo_image_surface_get_data(s);
            // Cairo chooses the row length, so rows are addressed by stride and not by width * 4.
            int stride = cairo_image_surface_get_stride(s);
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    const std::uint8_t* c = &p.bgra[(static_cast<std::size_t>(y) * p.width + x) * 4];
                    std::uint32_t a = c[3];
                    // Cairo's ARGB32 holds colours already multiplied by alpha, while Picture
                    // holds them straight. Adding 127 rounds to nearest: 200 at alpha 128 gives
                    // 25727 / 255 = 100.
                    auto pm = [a](std::uint32_t v) { return (v * a + 127) / 255; };
                    reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
                        (a << 24) | (pm(c[2]) << 16) | (pm(c[1]) << 8) | pm(c[0]);
                }
            // Cairo must be told that the pixels were changed behind its back, or it may go on
            // using cached contents.
            cairo_surface_mark_dirty(s);
        }
        surfaces_[relative] = s;
        return s;
    }

private:
    std::string dir_;
    std::map<std::string, cairo_surface_t*> surfaces_;
};

// A textured quad as the screen element draws it: the picture (or one cell
// of it) stretched over the rectangle, multiplied by the ARGB colour, turned
// by `angle` through its texture coordinates.
void quad(cairo_t* cr, cairo_surface_t* s, double fx, double fy, double fw, double fh, std::uint32_t argb,
    double angle = 0, int columns = 1, int rows = 1, int cell = 0) {
    // Null is what Pictures::get returns for an unreadable picture, so callers can pass its result
    // straight in.
    if (!s)
        return;
    double x = fx * kW, y = fy * kH, w = fw * kW, h = fh * kH;
    double pw = cairo_image_surface_get_width(s) / static_cast<double>(columns);
    double ph = cairo_image_surface_get_height(s) / static_cast<double>(rows);
    cairo_save(cr);
    // This clip is set before the rotation, so the corners of a turned picture are cut off at the
    // upright rectangle.
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    // The picture is tinted inside a separate group, so the multiply below can't touch what is
    // already on the screen.
    cairo_push_group(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_rotate(cr, angle);
    cairo_scale(cr, w / pw, h / ph);
    // Cairo applies the last transform to the points first: the cell's centre moves to the origin,
    // then it is scaled, turned and moved to the rectangle's centre. With 4 columns, cell 2 is
    // column 2 % 4 = 2, row 2 / 4 = 0.
    cairo_translate(cr, -pw / 2 - (cell % columns) * pw, -ph / 2 - (cell / columns) * ph);
    // Clipping to the cell keeps its neighbours in the picture from showing when the cell is
    // turned.
    cairo_rectangle(cr, (cell % columns) * pw, (cell / columns) * ph, pw, ph);
    cairo_clip(cr);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    // Masking with the picture's own alpha keeps the tint off its transparent parts. An opaque
    // white pixel under 0xEEDDDDDD becomes 221 / 255 = 0.87 grey.
    cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
    cairo_set_source_rgb(cr, ((argb >> 16) & 255) / 255.0, ((argb >> 8) & 255) / 255.0, (argb & 255) / 255.0);
    cairo_mask_surface(cr, s, 0, 0);
    cairo_pop_group_to_source(cr);
    // The colour's alpha byte is applied once to the finished group: 0xEE paints it at 0.93.
    cairo_paint_with_alpha(cr, (argb >> 24) / 255.0);
    cairo_restore(cr);
}

// Draws one line of text, centred vertically in the rectangle; it is neither wrapped nor clipped
// to it. Both colours are ARGB, and a shadow of 0 means none.
void text(cairo_t* cr, const std::string& t, double fx, double fy, double fw, double fh, std::uint32_t argb,
    std::uint32_t shadow, int align) {
    cairo_save(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    cairo_text_extents_t e;
    cairo_text_extents(cr, t.c_str(), &e);
    double x = fx * kW, w = fw * kW;
    // align is 0 for left, 1 for centre and anything else for right. The advance width is used, so
    // trailing spaces count.
    double tx = align == 0 ? x : align == 1 ? x + (w - e.x_advance) / 2 : x + w - e.x_advance;
    // Cairo places text by its baseline, so 4 pixels are added to the middle to centre an 11 pixel
    // font. A box at 0.95 with height 0.05 gives 570 + 15 + 4 = 589.
    double ty = fy * kH + fh * kH / 2 + 4;
    auto colour = [&](std::uint32_t c) {
        cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0, (c >> 24) / 255.0);
    };
    if (shadow) {
        colour(shadow);
        cairo_move_to(cr, tx + 2, ty + 2);
        cairo_show_text(cr, t.c_str());
    }
    colour(argb);
    cairo_move_to(cr, tx, ty);
    cairo_show_text(cr, t.c_str());
    cairo_restore(cr);
}

// The picture and its caption share one colour, green when hovered and slightly transparent grey
// otherwise. An empty caption draws the picture alone.
void button(cairo_t* cr, cairo_surface_t* s, const std::string& caption, double x, double y, double w, double h,
    bool hover) {
    std::uint32_t c = hover ? 0xFF00FF00 : 0xEEDDDDDD, sh = hover ? 0xFF003300 : 0xEE333333;
    quad(cr, s, x, y, w, h, c);
    if (!caption.empty())
        text(cr, caption, x, y, w, h, c, sh, 1);
}

void mainMenu(cairo_t* cr, Pictures& pics) {
    quad(cr, pics.get("pics/background.bmp"), 0, 0, 1, 1, 0xFFFFFFFF);
    const char* names[8] = {"onepilot", "twopilots", "spanner", "whiteKnight", "tutorial", "credits", "help", "exit"};
    // Odd multiples of 22.5 degrees, which set the eight buttons 45 degrees apart. Since y grows
    // downwards, -5 (-112.5 degrees) lies at the upper left.
    const double angles[8] = {-5, -3, 7, -1, -7, 5, 1, 3};
    for (int k = 0; k < 8; ++k) {
        double a = angles[k] * M_PI / 8;
        button(cr, pics.get(std::string("pics/button_") + names[k] + ".tga"), "", 0.45 + 0.25 * std::cos(a),
            0.45 + 0.25 * std::sin(a), 0.1, 0.12, k == 0);
    }
    // Centred on (0.5, 0.51), the middle of the ring once half a button's size is added to 0.45.
    text(cr, "Fly - one pilot", 0.4, 0.49, 0.2, 0.04, 0xFF00FF00, 0xFF003300, 1);
    quad(cr, pics.get("languages/English.tga"), 0.75, 0.93, 0.03, 0.025, 0xFFFFFFFF);
    // The frame is rounded to whole pixels and is one larger than the flag each way: 25 x 16 at
    // (600, 558) around 24 x 15.
    cairo_rectangle(cr, std::floor(0.75 * kW + 0.5), std::floor(0.93 * kH + 0.5), std::floor(0.03 * kW + 1.5),
        std::floor(0.025 * kH + 1.5));
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void optionPage(cairo_t* cr, Pictures& pics) {
    quad(cr, pics.get("pics/backgroundmenu.bmp"), 0, 0, 1, 1, 0xFFFFFFFF);
    text(cr, "Wind and Thermals", 0.2, 0.1, 0.6, 0.05, 0xFF00FF00, 0xFF003300, 1);
    for (int i = 0; i < 9; ++i)
        quad(cr, pics.get("pics/menuThumb" + std::to_string(i + 1) + ".tga"), 0.028 + i * 0.108, 0.01, 0.08, 0.08,
            i == 3 ? 0xFF00FF00 : 0xEEDDDDDD);
    const char* rows[4] = {"Wind speed", "Direction", "Gusts", "Turbulence"};
    const char* values[4] = {"12 mph", "225 degrees", "30 %", "10 %"};
    const double at[4] = {0.4, 0.62, 0.3, 0.1};
    for (int i = 0; i < 4; ++i) {
        double y = 0.25 + 0.06 * i;
        text(cr, rows[i], 0.075, y, 0.1, 0.05, 0xFFFFFFFF, 0, 0);
        quad(cr, pics.get("pics/sliderRail.tga"), 0.28, y + 0.01, 0.15, 0.03, 0xFFFFFFFF);
        // The marker's travel is the rail's width less its own, 0.15 - 0.015 = 0.135, so values
        // from 0 to 1 keep it on the rail.
        quad(cr, pics.get("pics/sliderMarker.tga"), 0.28 + 0.135 * at[i], y + 0.01, 0.015, 0.03,
            i == 1 ? 0xFF00FF00 : 0xFFFFFFFF);
        text(cr, values[i], 0.45, y, 0.2, 0.05, 0xFFFFFFFF, 0, 0);
    }
    quad(cr, pics.get("pics/checked.tga"), 0.47, 0.5125, 0.025, 0.025, 0xFFFFFFFF);
    text(cr, "On", 0.505, 0.5, 0.25, 0.05, 0xFFFFFFFF, 0, 0);
    quad(cr, pics.get("pics/unchecked.tga"), 0.57, 0.5125, 0.025, 0.025, 0xFFFFFFFF);
    text(cr, "Off", 0.605, 0.5, 0.25, 0.05, 0xFFFFFFFF, 0, 0);
    quad(cr, pics.get("pics/tab.tga"), 0.3, 0.18, 0.2, 0.05, 0xFFFF0000);
    text(cr, "Display", 0.3, 0.18, 0.2, 0.05, 0xFFFF0000, 0xFF440000, 1);
    button(cr, pics.get("pics/tab.tga"), "Detail", 0.5, 0.18, 0.2, 0.05, false);
    quad(cr, pics.get("pics/leftArrow.tga"), 0.62, 0.62, 0.04, 0.04, 0xEEDDDDDD);
    quad(cr, pics.get("pics/rightArrow.tga"), 0.78, 0.62, 0.04, 0.04, 0xEEDDDDDD);
    quad(cr, pics.get("pics/tick.tga"), 0.065, 0.655, 0.024, 0.032, 0xFFFFFFFF);
    quad(cr, pics.get("pics/cross.tga"), 0.065, 0.705, 0.024, 0.032, 0xFFFFFFFF);
    quad(cr, pics.get("pics/switchup.tga"), 0.309, 0.6525, 0.032, 0.04, 0xFFFFFFFF);
    quad(cr, pics.get("pics/switchdown.tga"), 0.359, 0.6525, 0.032, 0.04, 0xFFFFFFFF);
    button(cr, pics.get("pics/cancelButton.tga"), "Cancel", 0.28, 0.85, 0.2, 0.075, false);
    button(cr, pics.get("pics/okButton.tga"), "OK", 0.52, 0.85, 0.2, 0.075, true);
    text(cr, "Wind and thermals", 0.14, 0.905, 0.75, 0.035, 0xFF00FF00, 0xFF003300, 0);
}

void flight(cairo_t* cr, Pictures& pics) {
    quad(cr, pics.get("pics/backgrounddemo.bmp"), 0, 0, 1, 1, 0xFFFFFFFF);
    quad(cr, pics.get("pics/black.tga"), 0, 0.95, 1, 0.05, 0x7FFFFFFF);
    text(cr, "Chase view", 0, 0.95, 1, 0.05, 0xFF33DD33, 0xFF115511, 1);
    quad(cr, pics.get("pics/transmitterinflight.tga"), 0.1, 0.85, 0.075, 0.1, 0xFFEE4444, 0, 4, 2, 2);
    // Half the size is taken off each coordinate to centre the arrow on (0.05, 0.9); its angle is
    // in radians.
    quad(cr, pics.get("pics/windarrow.tga"), 0.05 - 0.035, 0.9 - 0.035, 0.07, 0.07, 0xFFFFFFFF, 2.4);
    const double deg = M_PI / 180;
    quad(cr, pics.get("pics/dialOrient.tga"), 0.73, 0.85, 0.075, 0.1, 0xFFFFFFFF);
    quad(cr, pics.get("pics/needlePitch.tga"), 0.73, 0.85, 0.075, 0.1, 0xFFFFFFFF, 350 * deg);
    quad(cr, pics.get("pics/dialOrient.tga"), 0.73, 0.75, 0.075, 0.1, 0xFFFFFFFF);
    quad(cr, pics.get("pics/needleRoll.tga"), 0.73, 0.75, 0.075, 0.1, 0xFFFFFFFF, 20 * deg);
    quad(cr, pics.get("pics/dialRPM.tga"), 0.81, 0.75, 0.18, 0.24, 0xFFFFFFFF);
    // The needle stands at -157.5 degrees for 0 and turns 2.25 degrees a unit, so 85 gives 33.75
    // degrees and the 40 below gives -67.5.
    quad(cr, pics.get("pics/needleRPM.tga"), 0.81, 0.75, 0.18, 0.24, 0xFFFFFFFF, (-157.5 + 2.25 * 85) * deg);
    quad(cr, pics.get("pics/dialrotorRPM.tga"), 0.545, 0.75, 0.18, 0.24, 0xFFFFFFFF);
    quad(cr, pics.get("pics/needleRPM.tga"), 0.545, 0.75, 0.18, 0.24, 0xFFFFFFFF, (-157.5 + 2.25 * 40) * deg);
    text(cr, "123 m", 0.905, 0.9, 0.05, 0.04, 0xFFFFFFFF, 0xFF333333, 0);
    text(cr, "45 mph", 0.905, 0.92, 0.05, 0.04, 0xFFFFFFFF, 0xFF333333, 0);
    quad(cr, pics.get("pics/loading.tga"), 0.4, 0.45, 0.2, 0.075, 0xFFFFFFFF);
    text(cr, "Loading...", 0.4, 0.45, 0.2, 0.075, 0xFFFFFFFF, 0, 1);
}

} // namespace

// The caller owns the returned surface and must destroy it.
cairo_surface_t* drawMockups(const std::string& contentDir) {
    Pictures pics(contentDir);
    // Room for two by two screens with 10 pixel gaps: 1630 x 1230.
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kW * 2 + 30), static_cast<int>(kH * 2 + 30));
    cairo_t* cr = cairo_create(out);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.22);
    cairo_paint(cr);
    void (*screens[3])(cairo_t*, Pictures&) = {mainMenu, optionPage, flight};
    for (int i = 0; i < 3; ++i) {
        cairo_save(cr);
        // Screens fill the grid row by row, at (10, 10), (820, 10) and (10, 620); the fourth place
        // keeps the grey background.
        cairo_translate(cr, 10 + (i % 2) * (kW + 10), 10 + (i / 2) * (kH + 10));
        cairo_rectangle(cr, 0, 0, kW, kH);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        screens[i](cr, pics);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    return out;
}

} // namespace vxtools
