/*
 * Draws pictures with cairo on an off-screen surface and hands them out as plain pixels. A Painter
 * owns the surface, the free functions draw on whatever context they are given, and picture()
 * copies the result out. Path functions leave an outline for the caller to fill or stroke. The
 * current path is shared state that save and restore do not cover, so an outline nobody consumed
 * is painted along with the next shape, unless that shape starts with a fresh path. Text uses
 * file-wide font faces, loaded at first use and kept until releaseFonts().
 */
#include "Painter.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vxtools {

namespace {

// Index 0 is the regular weight and index 1 the bold one. Each cairo face wraps the FreeType face
// at the same index, so the two are filled and dropped together.
FT_Library ftLibrary = nullptr;
FT_Face ftFaces[2] = {nullptr, nullptr};
cairo_font_face_t* fontFaces[2] = {nullptr, nullptr};

// Fontconfig returns its closest match, so the file may belong to another family when the
// requested one is not installed. An empty string means no match at all.
std::string findFontFile(bool bold) {
    FcInit();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // Both substitution steps have to run before FcFontMatch, which expects a pattern completed
    // with the configured rules and defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    FcChar8* name = nullptr;
    // The name points into the match's own memory, so it is copied into the string before the
    // match is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch)
        file = reinterpret_cast<const char*>(name);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

// The returned face is borrowed from the cache, so callers must not destroy it. A missing font or
// a FreeType failure ends the whole program, which is why callers need no null check.
cairo_font_face_t* fontFace(bool bold) {
    int i = bold ? 1 : 0;
    if (fontFaces[i])
        return fontFaces[i];
    // The library is started once and serves both weights.
    if (!ftLibrary && FT_Init_FreeType(&ftLibrary) != 0) {
        std::fprintf(stderr, "FreeType cannot start\n");
        std::exit(1);
    }
    std::string file = findFontFile(bold);
    if (file.empty() || FT_New_Face(ftLibrary, file.c_str(), 0, &ftFaces[i]) != 0) {
        std::fprintf(stderr, "no font for the pictures (install fonts-dejavu-core)\n");
        std::exit(1);
    }
    fontFaces[i] = cairo_ft_font_face_create_for_ft_face(ftFaces[i], 0);
    return fontFaces[i];
}

} // namespace

// The context is made from surface_, and members are initialised in declaration order, so the
// class must declare surface_ before cr_. A new image surface starts fully transparent.
Painter::Painter(int width, int height)
    : width_(width), height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_BEST);
}

Painter::~Painter() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

// Cairo stores each pixel as a native 32-bit word with colours already multiplied by alpha. The
// result has separate B, G, R, A bytes with that multiplication undone, and rows packed without
// padding.
Picture Painter::picture() const {
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(surface_);
    Picture p;
    p.width = width_;
    p.height = height_;
    p.bgra.resize(static_cast<std::size_t>(width_) * height_ * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < height_; ++y) {
        // Source rows are stepped by cairo's stride, which may be larger than width * 4, while the
        // output index uses the bare width.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < width_; ++x) {
            std::uint32_t v = row[x];
            unsigned a = v >> 24;
            unsigned c[3] = {v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF};
            std::uint8_t* out = &p.bgra[(static_cast<std::size_t>(y) * width_ + x) * 4];
            // Divides by alpha with rounding: a stored 64 at alpha 128 gives (64 * 255 + 64) / 128
            // = 128. Alpha 0 would divide by zero, so it yields black, and the cap keeps the
            // result within a byte.
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>(a ? std::min(255u, (c[k] * 255 + a / 2) / a) : 0);
            out[3] = static_cast<std::uint8_t>(a);
        }
    }
    return p;
}

// Makes everything outside a centred circle transparent. The radius comes from the width alone,
// less the inset, so on a picture that is not square the circle still follows the width.
void Painter::clearOutsideCircle(double inset) {
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    // With the even-odd rule a point inside both the rectangle and the circle counts as outside
    // the shape, so the disc survives and the surroundings are cleared. The default rule could
    // clear the disc too.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr_, 0, 0, width_, height_);
    cairo_arc(cr_, width_ / 2.0, height_ / 2.0, width_ / 2.0 - inset, 0, 2 * M_PI);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

// Clears a strip centred on every cell boundary, so each cell loses `border` pixels on each side.
// With cells 64 wide and a border of 2, the second column keeps x from 66 to 126.
void Painter::clearCellBorders(int columns, int rows, int border) {
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    // Integer division: a width that is not a multiple of the column count leaves a remainder
    // beyond the last boundary, for example 100 / 3 puts the lines at 0, 33, 66 and 99.
    int cw = width_ / columns, ch = height_ / rows;
    for (int c = 0; c <= columns; ++c)
        cairo_rectangle(cr_, c * cw - border, 0, 2 * border, height_);
    for (int r = 0; r <= rows; ++r)
        cairo_rectangle(cr_, 0, r * ch - border, width_, 2 * border);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

// The alignment decides whether x is the left end, the centre or the right end of the text. y is
// the baseline, or the middle of the inked height when `middle` is set.
void drawText(cairo_t* cr, const std::string& text, double x, double y, double size, bool bold,
    Align align, bool middle) {
    cairo_save(cr);
    cairo_set_font_face(cr, fontFace(bold));
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    double dx = align == Align::Left ? 0 : align == Align::Centre ? e.x_advance / 2 : e.x_advance;
    // y_bearing is negative for ink above the baseline: with a bearing of -10 and a height of 10
    // the baseline moves 5 below y. The ink box depends on the string, so neighbouring texts
    // centred this way can get different baselines.
    double dy = middle ? -(e.y_bearing + e.height / 2) : 0;
    cairo_move_to(cr, x - dx, y + dy);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

// Returns the advance, the same measure drawText aligns by, so trailing spaces count. The
// context's font settings are restored afterwards.
double textWidth(cairo_t* cr, const std::string& text, double size, bool bold) {
    cairo_save(cr);
    cairo_set_font_face(cr, fontFace(bold));
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    cairo_restore(cr);
    return e.x_advance;
}

// Releases from the outside in: the cairo face, the FreeType face it wraps, then the library that
// owns the faces. The pointers are reset, so a second call does nothing and later text loads the
// fonts again.
void releaseFonts() {
    for (int i = 0; i < 2; ++i) {
        if (fontFaces[i])
            cairo_font_face_destroy(fontFaces[i]);
        if (ftFaces[i])
            FT_Done_Face(ftFaces[i]);
        fontFaces[i] = nullptr;
        ftFaces[i] = nullptr;
    }
    if (ftLibrary)
        FT_Done_FreeType(ftLibrary);
    ftLibrary = nullptr;
}

void setRgb(cairo_t* cr, Rgb c, double alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Fills the current path with a gradient between two points. With keepPath the outline stays,
// ready for a strokePath over the same shape.
void fillLinear(cairo_t* cr, double x0, double y0, double x1, double y1, Rgba from, Rgba to, bool keepPath) {
    cairo_pattern_t* g = cairo_pattern_create_linear(x0, y0, x1, y1);
    cairo_pattern_add_color_stop_rgba(g, 0, from.r, from.g, from.b, from.a);
    cairo_pattern_add_color_stop_rgba(g, 1, to.r, to.g, to.b, to.a);
    cairo_set_source(cr, g);
    if (keepPath)
        cairo_fill_preserve(cr);
    else
        cairo_fill(cr);
    // The context holds its own reference to its source, so this drops just the local one. The
    // other gradient functions here rely on the same rule.
    cairo_pattern_destroy(g);
}

// The width is measured under the transform in force at this call, not the one the path was built
// under. The stroke uses up the path.
void strokePath(cairo_t* cr, Rgba colour, double width) {
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Caps the radius at half the shorter side, so opposite corners cannot overlap: a 30 by 22 box
    // asked for 20 gets 11.
    r = std::min(r, std::min(w, h) / 2);
    // Without a new sub-path the first arc would be joined by a line to any current point, such as
    // the one drawText leaves behind. The four arcs then run clockwise and cairo adds the straight
    // sides between them.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void polygon(cairo_t* cr, std::initializer_list<std::array<double, 2>> points) {
    cairo_new_sub_path(cr);
    // No current point exists after cairo_new_sub_path, so the first cairo_line_to acts as a move.
    for (const auto& p : points)
        cairo_line_to(cr, p[0], p[1]);
    cairo_close_path(cr);
}

void verticalGradient(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom,
    double alphaTop, double alphaBottom) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, alphaTop);
    cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, alphaBottom);
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// The outline spans x from -1 to 1 with y pointing down, so callers set place and size through the
// transform. Points run down the right side and return up the left as a mirror image; change both
// halves together.
void pathAircraftTop(cairo_t* cr) {
    // A high-wing trainer seen from above, nose up.
    cairo_new_path(cr);
    cairo_move_to(cr, 0, -0.95);
    cairo_curve_to(cr, 0.09, -0.93, 0.11, -0.8, 0.11, -0.62);
    cairo_line_to(cr, 0.11, -0.42);
    cairo_line_to(cr, 0.98, -0.36);
    cairo_line_to(cr, 1.0, -0.2);
    cairo_line_to(cr, 0.11, -0.14);
    cairo_line_to(cr, 0.07, 0.55);
    cairo_line_to(cr, 0.42, 0.62);
    cairo_line_to(cr, 0.43, 0.76);
    cairo_line_to(cr, 0.05, 0.78);
    cairo_line_to(cr, 0, 0.86);
    cairo_line_to(cr, -0.05, 0.78);
    cairo_line_to(cr, -0.43, 0.76);
    cairo_line_to(cr, -0.42, 0.62);
    cairo_line_to(cr, -0.07, 0.55);
    cairo_line_to(cr, -0.11, -0.14);
    cairo_line_to(cr, -1.0, -0.2);
    cairo_line_to(cr, -0.98, -0.36);
    cairo_line_to(cr, -0.11, -0.42);
    cairo_line_to(cr, -0.11, -0.62);
    cairo_curve_to(cr, -0.11, -0.8, -0.09, -0.93, 0, -0.95);
    cairo_close_path(cr);
}

// Uses the same unit scale and downward y as the top view, as one closed outline that runs from
// the nose over the top to the fin and back along the belly.
void pathAircraftSide(cairo_t* cr) {
    // Side view, nose to the right: fuselage, canopy, fin and tailplane.
    cairo_new_path(cr);
    cairo_move_to(cr, 0.95, 0.02);
    cairo_curve_to(cr, 0.95, -0.09, 0.8, -0.12, 0.6, -0.12);
    cairo_curve_to(cr, 0.45, -0.26, 0.2, -0.27, 0.08, -0.13);
    cairo_line_to(cr, -0.62, -0.06);
    cairo_line_to(cr, -0.8, -0.4);
    cairo_line_to(cr, -0.95, -0.4);
    cairo_line_to(cr, -0.92, 0.02);
    cairo_line_to(cr, -0.7, 0.06);
    cairo_line_to(cr, 0.6, 0.13);
    cairo_curve_to(cr, 0.8, 0.13, 0.95, 0.1, 0.95, 0.02);
    cairo_close_path(cr);
}

void pathAircraftRear(cairo_t* cr) {
    // Seen from behind: wings with a little dihedral, fuselage, fin.
    cairo_new_path(cr);
    cairo_move_to(cr, -1.0, -0.02);
    // Since y points down, the wing root at 0.06 lies lower than the tip at -0.02, and that
    // difference is the dihedral.
    cairo_line_to(cr, -0.14, 0.06);
    cairo_line_to(cr, -0.12, -0.06);
    cairo_line_to(cr, -0.04, -0.1);
    cairo_line_to(cr, -0.03, -0.52);
    cairo_line_to(cr, 0.03, -0.52);
    cairo_line_to(cr, 0.04, -0.1);
    cairo_line_to(cr, 0.12, -0.06);
    cairo_line_to(cr, 0.14, 0.06);
    cairo_line_to(cr, 1.0, -0.02);
    cairo_line_to(cr, 1.0, 0.05);
    cairo_line_to(cr, 0.13, 0.16);
    cairo_curve_to(cr, 0.1, 0.24, -0.1, 0.24, -0.13, 0.16);
    cairo_line_to(cr, -1.0, 0.05);
    cairo_close_path(cr);
}

// Built from several closed sub-paths, so one fill paints all the parts together, while a stroke
// outlines each part separately.
void pathHelicopterSide(cairo_t* cr) {
    cairo_new_path(cr);
    // Cabin and tail boom.
    cairo_move_to(cr, 0.62, 0.05);
    cairo_curve_to(cr, 0.62, -0.22, 0.4, -0.3, 0.1, -0.3);
    cairo_line_to(cr, -0.1, -0.28);
    cairo_curve_to(cr, -0.3, -0.2, -0.4, -0.08, -0.42, -0.04);
    cairo_line_to(cr, -0.9, -0.06);
    cairo_line_to(cr, -0.98, -0.3);
    cairo_line_to(cr, -1.02, -0.3);
    cairo_line_to(cr, -0.98, 0.04);
    cairo_line_to(cr, -0.4, 0.06);
    cairo_curve_to(cr, -0.2, 0.2, 0.5, 0.24, 0.62, 0.05);
    cairo_close_path(cr);
    // Mast and rotor.
    cairo_rectangle(cr, -0.02, -0.42, 0.05, 0.14);
    cairo_rectangle(cr, -0.95, -0.47, 1.9, 0.05);
    // Skids.
    cairo_rectangle(cr, -0.35, 0.34, 0.9, 0.04);
    cairo_rectangle(cr, -0.2, 0.2, 0.04, 0.16);
    cairo_rectangle(cr, 0.3, 0.2, 0.04, 0.16);
}

// Offsets and radii of the puffs are multiples of size, and the cloud is not centred exactly: at
// size 100 it reaches from x - 105 to x + 115. Overlapping puffs add up, so the middle is denser
// than alpha alone suggests.
void paintCloud(cairo_t* cr, double x, double y, double size, double alpha) {
    const double puffs[][3] = {{-0.6, 0.1, 0.45}, {-0.2, -0.15, 0.6}, {0.3, -0.05, 0.55}, {0.75, 0.12, 0.4},
        {0.1, 0.15, 0.5}};
    for (const auto& p : puffs) {
        double cx = x + p[0] * size, cy = y + p[1] * size, r = p[2] * size;
        // The bright centre sits above the middle of the puff, which lights it from above. The
        // last stop has alpha 0, so the circle shows no edge.
        cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy - r * 0.3, 0, cx, cy, r);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, alpha);
        cairo_pattern_add_color_stop_rgba(g, 0.6, 0.95, 0.96, 0.98, alpha * 0.8);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.9, 0.92, 0.96, 0);
        cairo_set_source(cr, g);
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
}

namespace {

// Fills from a wavy ridge down to bottomY. The three sine weights add up to 1, so the ridge stays
// within amplitude of base, and the gradient starts at the highest point the ridge could reach.
void hillBand(cairo_t* cr, double w, double base, double amplitude, double phase, double waves, Rgb top,
    Rgb bottom, double bottomY) {
    cairo_new_path(cr);
    cairo_move_to(cr, 0, bottomY);
    const int steps = 96;
    for (int i = 0; i <= steps; ++i) {
        double x = w * i / steps;
        double t = static_cast<double>(i) / steps;
        double y = base - amplitude * (0.55 * std::sin(t * waves * 2 * M_PI + phase)
                                          + 0.3 * std::sin(t * waves * 5.3 + phase * 2.1)
                                          + 0.15 * std::sin(t * waves * 11.7 + phase * 0.7));
        cairo_line_to(cr, x, y);
    }
    cairo_line_to(cr, w, bottomY);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, base - amplitude, 0, bottomY);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

} // namespace

// Paints from back to front, each layer covering the lower part of the one before, so the order of
// the steps matters. The horizon is a fraction of the height measured from the top.
void paintLandscape(cairo_t* cr, double w, double h, double horizon, bool evening) {
    double hy = h * horizon;
    Rgb skyTop = evening ? Rgb{0.16, 0.22, 0.45} : Rgb{0.18, 0.42, 0.78};
    Rgb skyLow = evening ? Rgb{0.98, 0.7, 0.45} : Rgb{0.72, 0.86, 0.97};
    verticalGradient(cr, 0, 0, w, hy, skyTop, skyLow);
    // The hill ridge can dip below the horizon by up to 0.05 of the height, so the low sky colour
    // continues underneath to leave no gap there.
    setRgb(cr, skyLow);
    cairo_rectangle(cr, 0, hy, w, h - hy);
    cairo_fill(cr);
    // Sun glow.
    double sx = w * 0.78, sy = hy - h * (evening ? 0.08 : 0.3);
    cairo_pattern_t* sun = cairo_pattern_create_radial(sx, sy, 0, sx, sy, h * 0.35);
    cairo_pattern_add_color_stop_rgba(sun, 0, 1, 1, 0.92, 0.95);
    cairo_pattern_add_color_stop_rgba(sun, 0.08, 1, 0.97, 0.8, 0.8);
    cairo_pattern_add_color_stop_rgba(sun, 1, 1, 0.9, 0.7, 0);
    cairo_set_source(cr, sun);
    // This covers the whole clip area, but beyond the glow's radius the gradient stays at alpha 0
    // and changes nothing. The part of the glow below the hills is painted over later.
    cairo_paint(cr);
    cairo_pattern_destroy(sun);
    paintCloud(cr, w * 0.18, h * 0.16, h * 0.09, 0.75);
    paintCloud(cr, w * 0.55, h * 0.1, h * 0.06, 0.6);
    paintCloud(cr, w * 0.9, h * 0.24, h * 0.07, 0.55);
    paintCloud(cr, w * 0.38, h * 0.3, h * 0.04, 0.5);
    // Distant hills in haze, then nearer green fields.
    Rgb haze = evening ? Rgb{0.55, 0.5, 0.6} : Rgb{0.55, 0.66, 0.74};
    hillBand(cr, w, hy, h * 0.05, 0.3, 1.7, haze, {haze.r * 0.9, haze.g * 0.95, haze.b * 0.9}, h);
    Rgb farGreen = evening ? Rgb{0.32, 0.4, 0.22} : Rgb{0.36, 0.56, 0.3};
    hillBand(cr, w, hy + h * 0.015, h * 0.03, 2.1, 2.3, farGreen, {0.3, 0.48, 0.22}, h);
    Rgb field = evening ? Rgb{0.36, 0.5, 0.2} : Rgb{0.4, 0.66, 0.26};
    verticalGradient(cr, 0, hy + h * 0.03, w, h - hy, field, {0.18, 0.4, 0.12});
    // Tree line along the far edge of the field.
    for (int i = 0; i < 60; ++i) {
        // The sine terms vary spacing and size without random numbers. The shift is at most 0.006
        // of the width against a slot of about 0.017, so trees keep their order.
        double x = w * (i + 0.5) / 60 + std::sin(i * 7.1) * w * 0.006;
        double r = h * (0.008 + 0.006 * (0.5 + 0.5 * std::sin(i * 3.7)));
        setRgb(cr, {0.12, 0.26, 0.12}, 0.95);
        // Centres sit 0.6 of a radius above the field's edge, so the lower part of each tree
        // covers that edge.
        cairo_arc(cr, x, hy + h * 0.03 - r * 0.6, r, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    // Mottled grass: soft patches of darker and lighter green, flattened by
    // perspective.
    std::uint32_t seed = 7u;
    // A fixed seed and wrapping 32-bit arithmetic give the same picture on every run. The upper 24
    // bits become a value from 0 up to but not including 1. Adding, removing or reordering calls
    // changes all the patches that follow.
    auto rnd = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0;
    };
    for (int i = 0; i < 140; ++i) {
        double t = rnd();
        // Squaring t crowds the patches towards the horizon: t = 0.5 lands a quarter of the way
        // down. The radius grows with the same square, so nearer patches are larger.
        double y = hy + h * 0.04 + (h - hy) * t * t;
        double x = w * rnd();
        double r = h * (0.01 + 0.08 * t * t) * (0.6 + rnd());
        bool dark = rnd() < 0.5;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        // The gradient and the circle are both defined under this scale, so the soft fade is
        // flattened together with the outline.
        cairo_scale(cr, 1.0, 0.25 + 0.1 * t);
        cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, r);
        double a = 0.1 + 0.08 * rnd();
        if (dark) {
            cairo_pattern_add_color_stop_rgba(g, 0, 0.1, 0.3, 0.08, a);
            cairo_pattern_add_color_stop_rgba(g, 1, 0.1, 0.3, 0.08, 0);
        } else {
            cairo_pattern_add_color_stop_rgba(g, 0, 0.7, 0.85, 0.4, a);
            cairo_pattern_add_color_stop_rgba(g, 1, 0.7, 0.85, 0.4, 0);
        }
        cairo_set_source(cr, g);
        cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        cairo_restore(cr);
    }
    // Mown strip in perspective.
    double near = h, far = hy + h * 0.035;
    cairo_move_to(cr, w * 0.49, far);
    cairo_line_to(cr, w * 0.51, far);
    cairo_line_to(cr, w * 0.72, near);
    cairo_line_to(cr, w * 0.28, near);
    cairo_close_path(cr);
    cairo_pattern_t* strip = cairo_pattern_create_linear(0, far, 0, near);
    cairo_pattern_add_color_stop_rgba(strip, 0, 0.6, 0.76, 0.4, 0.75);
    cairo_pattern_add_color_stop_rgba(strip, 1, 0.5, 0.72, 0.3, 0.75);
    cairo_set_source(cr, strip);
    cairo_fill(cr);
    cairo_pattern_destroy(strip);
    // Mowing stripes across the strip.
    for (int i = 0; i < 18; i += 2) {
        // Squared steps make the stripes deeper towards the viewer: the first covers 0 to 0.003 of
        // the strip's depth, the last about 0.79 to 0.89. Stepping i by 2 leaves every other band
        // plain.
        double t0 = std::pow(i / 18.0, 2.0), t1 = std::pow((i + 1) / 18.0, 2.0);
        double y0 = far + (near - far) * t0, y1 = far + (near - far) * t1;
        // 0.21 is the distance each side of the strip moves between far and near, 0.49 to 0.28 and
        // 0.51 to 0.72. It must change with those corners or the stripes leave the strip's edges.
        double l0 = w * (0.49 - 0.21 * t0), r0 = w * (0.51 + 0.21 * t0);
        double l1 = w * (0.49 - 0.21 * t1), r1 = w * (0.51 + 0.21 * t1);
        cairo_move_to(cr, l0, y0);
        cairo_line_to(cr, r0, y0);
        cairo_line_to(cr, r1, y1);
        cairo_line_to(cr, l1, y1);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 0.85, 1, 0.7, 0.12);
        cairo_fill(cr);
    }
}

// size is half the wingspan and bank a rotation in radians, clockwise on screen when positive. Any
// path already on the context is discarded.
void paintFlyingModel(cairo_t* cr, double x, double y, double size, double bank) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, bank);
    // Squeezes the nose-to-tail direction before the rotation is applied, so the model looks
    // foreshortened rather than seen from straight above.
    cairo_scale(cr, size, size * 0.55);
    pathAircraftTop(cr);
    // Cairo keeps path points already transformed, so the shape survives the restore. Stroking
    // after it gives an outline of even width, which the uneven scale would otherwise distort.
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 0.95, 0.3, 0.12, 1);
    cairo_fill_preserve(cr);
    strokePath(cr, {0.3, 0.05, 0, 0.8}, size * 0.02);
}

// Uses fixed design units with the tile from 2 to 62 both ways, so the caller scales the context
// first, as writeIcon does.
void paintAppIcon(cairo_t* cr) {
    roundedRect(cr, 2, 2, 60, 60, 12);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 2, 0, 62);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.25, 0.55, 0.9);
    // Two stops almost at the same place make a crisp horizon instead of a blend, at about y = 2 +
    // 0.62 * 60 = 39.2.
    cairo_pattern_add_color_stop_rgb(g, 0.62, 0.7, 0.85, 1);
    cairo_pattern_add_color_stop_rgb(g, 0.63, 0.35, 0.62, 0.25);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.18, 0.4, 0.12);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    strokePath(cr, {1, 1, 1, 0.9}, 2);
    paintFlyingModel(cr, 32, 30, 24, 0.35);
}

// Layers a translucent body, a gloss and an opaque rim, in that order, so the rim covers the edges
// of the other two. The radius is expected to be no smaller than the rim, which is subtracted from
// it for the gloss.
void paintPlate(cairo_t* cr, double x, double y, double w, double h, double radius, double rim) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.32, 0.34, 0.36, 0.92);
    cairo_pattern_add_color_stop_rgba(g, 0.5, 0.12, 0.13, 0.14, 0.9);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.05, 0.05, 0.06, 0.92);
    roundedRect(cr, x, y, w, h, radius);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Gloss on the upper half.
    cairo_pattern_t* gloss = cairo_pattern_create_linear(0, y, 0, y + h * 0.5);
    cairo_pattern_add_color_stop_rgba(gloss, 0, 1, 1, 1, 0.28);
    cairo_pattern_add_color_stop_rgba(gloss, 1, 1, 1, 1, 0.02);
    // Subtracting rim from the height as well makes the gloss end at y + h / 2, exactly where its
    // gradient ends.
    roundedRect(cr, x + rim, y + rim, w - 2 * rim, h * 0.5 - rim, radius - rim);
    cairo_set_source(cr, gloss);
    cairo_fill(cr);
    cairo_pattern_destroy(gloss);
    // A stroke lies half on either side of its path, so moving the path in by rim / 2 keeps the
    // outer edge on the plate's bounds: a rim of 4 covers the outermost 4 units.
    roundedRect(cr, x + rim / 2, y + rim / 2, w - rim, h - rim, radius);
    cairo_set_source_rgba(cr, 0.95, 0.95, 0.95, 1);
    cairo_set_line_width(cr, rim);
    cairo_stroke(cr);
}

} // namespace vxtools
