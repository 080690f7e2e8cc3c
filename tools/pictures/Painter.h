#pragma once
// Drawing helpers shared by the picture generator: a cairo surface that is
// saved as TGA or BMP, FreeType text through fontconfig, and the shapes that
// several pictures use (panels, aircraft silhouettes, landscapes).

#include "../common/ImageFiles.h"

#include <cairo.h>

#include <array>
#include <initializer_list>
#include <string>

namespace vxtools {

struct Rgb {
    double r, g, b;
};

class Painter {
public:
    Painter(int width, int height);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    cairo_t* cr() const { return cr_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Straight-alpha pixels, top row first.
    Picture picture() const;
    // Makes every pixel outside the circle inscribed in the picture fully
    // transparent: pictures rotated through their texture coordinates show
    // their clamped edge texels in the corners.
    void clearOutsideCircle(double inset);
    // Clears a frame of `border` pixels around every cell of a sprite sheet,
    // so filtering never pulls a neighbour's pixels into a frame.
    void clearCellBorders(int columns, int rows, int border);

private:
    int width_, height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

enum class Align { Left, Centre, Right };

// Text with its baseline centred vertically on y when `middle` is set.
void drawText(cairo_t* cr, const std::string& text, double x, double y, double size, bool bold,
    Align align, bool middle = true);
double textWidth(cairo_t* cr, const std::string& text, double size, bool bold);
void releaseFonts();

struct Rgba {
    double r, g, b, a;
};

void setRgb(cairo_t* cr, Rgb c, double alpha = 1.0);
// Fills the current path with a linear gradient from `from` at (x0, y0) to
// `to` at (x1, y1); `keepPath` leaves the path for a stroke.
void fillLinear(cairo_t* cr, double x0, double y0, double x1, double y1, Rgba from, Rgba to, bool keepPath);
// Strokes the current path in one colour.
void strokePath(cairo_t* cr, Rgba colour, double width);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// A closed path through the points in order.
void polygon(cairo_t* cr, std::initializer_list<std::array<double, 2>> points);
void verticalGradient(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom,
    double alphaTop = 1.0, double alphaBottom = 1.0);

// Aircraft outlines, nose along +x for the side view, up the picture for the
// top view; centred on (0, 0) with a span of about 2 units.
void pathAircraftTop(cairo_t* cr);
void pathAircraftSide(cairo_t* cr);
void pathAircraftRear(cairo_t* cr);
void pathHelicopterSide(cairo_t* cr);

// A sunny flying field under a sky, filling (0, 0, w, h); `evening` warms the
// light.
void paintLandscape(cairo_t* cr, double w, double h, double horizon, bool evening);
void paintCloud(cairo_t* cr, double x, double y, double size, double alpha);

// The trainer seen from above, banked by `bank` radians, `size` half its
// span, in the simulator's orange.
void paintFlyingModel(cairo_t* cr, double x, double y, double size, double bank);

// The program's icon (sky, field and the trainer on a rounded tile) in a
// design of APP_ICON_SIZE units; scale the context for other sizes.
inline constexpr int APP_ICON_SIZE = 64;
void paintAppIcon(cairo_t* cr);

// Glossy dark plate with a light rim, the face of every menu button: the menu
// tints it with the caption colour, so it is drawn in greys.
void paintPlate(cairo_t* cr, double x, double y, double w, double h, double radius, double rim);

} // namespace vxtools
