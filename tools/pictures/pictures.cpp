// Writes every picture of the menus and the flight display into the content
// folder given as the only argument: <dir>/pics/*.tga|bmp and the English flag
// <dir>/languages/English.tga.
//
// Menu pictures are tinted by the colour the menu draws them with (grey, or
// green under the mouse), so they are painted in greys on a dark glass face.
// Pictures that are stretched over a rectangle of another shape are painted in
// that rectangle's proportions (4:3 screen) and scaled into their power-of-two
// texture.

#include "Painter.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

using namespace vxtools;

namespace {

// Set once by main before the first picture is made; save puts it in front of each relative path.
// While it is empty, a path would start with "/".
std::string outDir;
// Counts pictures that could not be written. save raises it and main turns it into the exit code,
// so one failed file does not stop the rest from being made.
int failures = 0;

// Reads the pixels at the moment of the call, so the drawing and the clearing of corners or cell
// borders must be finished first. The file extension alone picks the format.
void save(const Painter& p, const std::string& relative) {
    Picture pic = p.picture();
    // The size test comes first because size() - 4 is unsigned and would wrap round for a shorter
    // name. The match is case-sensitive: "pics/black.bmp" becomes a BMP, while ".BMP" or any other
    // ending gives a TGA.
    bool bmp = relative.size() > 4 && relative.compare(relative.size() - 4, 4, ".bmp") == 0;
    if (!writeFile(outDir + "/" + relative, bmp ? encodeBmp(pic) : encodeTga(pic))) {
        std::fprintf(stderr, "cannot write %s/%s\n", outDir.c_str(), relative.c_str());
        // The run goes on after an error, so a single run reports every path that cannot be
        // written.
        ++failures;
    }
}

// Scales the context so that a design of texW x (texW / aspect) fills the
// texture; returns the design height.
double designSpace(cairo_t* cr, int texW, int texH, double aspect) {
    // For a 256 x 64 texture and an aspect of 3.55 the design is 256 x 72.1 units, and y is scaled
    // by 64 / 72.1 = 0.89. Shapes look squashed in the file and regain their proportions when the
    // menu stretches the picture.
    double dh = texW / aspect;
    // The scale multiplies the matrix already in force, so call this once per context, or inside a
    // save and restore pair when several frames share one context.
    cairo_scale(cr, 1.0, texH / dh);
    return dh;
}

const Rgb kGreen{0.2, 0.85, 0.35};
const Rgb kNavy{0.04, 0.07, 0.12};

// --- Shared menu pictures ------------------------------------------------

void buttonPicture(const std::string& name, int icon) {
    // Menu buttons are 0.2 x 0.075 of a 4:3 screen: 3.55 : 1.
    Painter p(256, 64);
    cairo_t* cr = p.cr();
    double h = designSpace(cr, 256, 64, 3.55);
    // The plate keeps 3 units clear on every side, from 3 to 253 across and from 3 to h - 3 down,
    // which leaves room for the rim.
    paintPlate(cr, 3, 3, 250, h - 6, h * 0.3, 2.5);
    if (icon != 0) {
        // The symbol sits at the left end, with the rest of the face left bare. With h = 72.1, s
        // is about 17, so the symbol covers roughly x = 9 to 43.
        double cx = 26, cy = h / 2, s = h * 0.24;
        cairo_set_line_width(cr, 5);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // 1 draws a tick and any other non-zero value a cross; 0 skips the whole block and leaves
        // a plain button. y grows downwards, so the tick's low point is at cy + s * 0.75.
        if (icon == 1) {
            cairo_move_to(cr, cx - s, cy);
            cairo_line_to(cr, cx - s * 0.25, cy + s * 0.75);
            cairo_line_to(cr, cx + s, cy - s * 0.8);
            cairo_set_source_rgba(cr, 0.75, 1, 0.75, 1);
        } else {
            // The second move_to starts a new subpath, so the two bars of the cross are not joined
            // and the single stroke below paints both.
            cairo_move_to(cr, cx - s * 0.8, cy - s * 0.8);
            cairo_line_to(cr, cx + s * 0.8, cy + s * 0.8);
            cairo_move_to(cr, cx + s * 0.8, cy - s * 0.8);
            cairo_line_to(cr, cx - s * 0.8, cy + s * 0.8);
            cairo_set_source_rgba(cr, 1, 0.78, 0.75, 1);
        }
        cairo_stroke(cr);
    }
    save(p, "pics/" + name);
}

// Builds the outline by hand because roundedRect would round the bottom corners too; the tab has
// to end in a straight edge where it meets the page.
void tabPicture() {
    // Tabs are 0.2 x 0.05: 5.33 : 1, rounded on top only.
    Painter p(256, 64);
    cairo_t* cr = p.cr();
    double h = designSpace(cr, 256, 64, 5.33);
    double r = h * 0.45;
    cairo_new_path(cr);
    cairo_move_to(cr, 3, h - 1);
    cairo_line_to(cr, 3, r + 2);
    // Angles in cairo run clockwise on screen because y points down: PI is the left side and 1.5
    // PI the top. The arc therefore starts where the left edge ended, at (3, r + 2), and cairo
    // draws the top edge itself as the line to the next arc's start.
    cairo_arc(cr, 3 + r, r + 2, r, M_PI, 1.5 * M_PI);
    cairo_arc(cr, 253 - r, r + 2, r, 1.5 * M_PI, 2 * M_PI);
    cairo_line_to(cr, 253, h - 1);
    cairo_close_path(cr);
    // The last argument keeps the path, so the rim below is stroked along exactly the outline that
    // was filled.
    fillLinear(cr, 0, 0, 0, h, {0.34, 0.36, 0.38, 0.95}, {0.08, 0.09, 0.1, 0.9}, true);
    strokePath(cr, {0.95, 0.95, 0.95, 1}, 2.5);
    save(p, "pics/tab.tga");
}

// Both states share the same box, so switching between the two pictures moves nothing but the
// tick.
void checkBoxPicture(bool checked) {
    Painter p(32, 32);
    cairo_t* cr = p.cr();
    roundedRect(cr, 3, 3, 26, 26, 5);
    fillLinear(cr, 0, 3, 0, 29, {0.08, 0.08, 0.09, 0.95}, {0.25, 0.26, 0.28, 0.95}, true);
    strokePath(cr, {1, 1, 1, 1}, 2.2);
    if (checked) {
        cairo_set_line_width(cr, 4.2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_move_to(cr, 8.5, 16.5);
        cairo_line_to(cr, 13.5, 22);
        cairo_line_to(cr, 24, 9.5);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_stroke(cr);
    }
    save(p, checked ? "pics/checked.tga" : "pics/unchecked.tga");
}

void dividerPicture(bool horizontal) {
    // The long side is 256 pixels and the short one 8; the line itself is 2 pixels thick and
    // starts at 3, so it has 3 clear pixels on either side.
    int w = horizontal ? 256 : 8, h = horizontal ? 8 : 256;
    Painter p(w, h);
    cairo_t* cr = p.cr();
    // The gradient runs along the line and not across it: transparent at both ends and 0.9 opaque
    // in the middle, so the divider fades out instead of stopping abruptly.
    cairo_pattern_t* g = horizontal ? cairo_pattern_create_linear(0, 0, w, 0) : cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(g, 0.5, 1, 1, 1, 0.9);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
    if (horizontal)
        cairo_rectangle(cr, 0, 3, w, 2);
    else
        cairo_rectangle(cr, 3, 0, 2, h);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    // The pattern belongs to this function. cairo_set_source takes a reference of its own, so
    // releasing ours here does not pull the pattern away from the context.
    cairo_pattern_destroy(g);
    save(p, horizontal ? "pics/horizontalDivide.tga" : "pics/verticalDivide.tga");
}

void arrowButtonPicture(bool left) {
    // Shown in squares of 0.04 x 0.04 and 0.05 x 0.05 of a 4:3 screen.
    Painter p(64, 64);
    cairo_t* cr = p.cr();
    // With an aspect of 4:3 the design is 64 x 48 units and y is stretched by 1.33. The circle is
    // thus an upright ellipse in the texture and round again on a 4:3 screen, where equal
    // fractions give a rectangle wider than it is high.
    double h = designSpace(cr, 64, 64, 4.0 / 3.0);
    double cx = 32, cy = h / 2, r = h * 0.46;
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    fillLinear(cr, 0, cy - r, 0, cy + r, {0.36, 0.38, 0.4, 0.95}, {0.06, 0.06, 0.07, 0.95}, true);
    strokePath(cr, {0.95, 0.95, 0.95, 1}, 2.5);
    // Mirrors the triangle about cx. With r = 22, the left arrow has its tip at x = 21 and its
    // base at 38.6, and the right arrow its tip at 43 and its base at 25.4.
    double d = left ? -1 : 1;
    cairo_move_to(cr, cx + d * r * 0.5, cy);
    cairo_line_to(cr, cx - d * r * 0.3, cy - r * 0.5);
    cairo_line_to(cr, cx - d * r * 0.3, cy + r * 0.5);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
    save(p, left ? "pics/leftArrow.tga" : "pics/rightArrow.tga");
}

// An opaque, evenly filled picture; the size has no influence on how it looks when stretched.
void blackPicture() {
    Painter p(16, 16);
    cairo_set_source_rgba(p.cr(), 0, 0, 0, 1);
    cairo_paint(p.cr());
    save(p, "pics/black.tga");
}

void sliderPictures() {
    // The knob is a tenth of the track's width (and of its height upright):
    // the slider sizes its knob by the ratio of the two pictures' sizes.
    for (int vertical = 0; vertical < 2; ++vertical) {
        // The first pass makes the horizontal rail and the second the upright one, by swapping the
        // two sides.
        int w = vertical ? 32 : 256, h = vertical ? 256 : 32;
        Painter p(w, h);
        cairo_t* cr = p.cr();
        if (vertical)
            roundedRect(cr, 12, 4, 8, 248, 4);
        else
            roundedRect(cr, 4, 12, 248, 8, 4);
        // The gradient goes across the 8-pixel thickness of the rail, from 12 to 20, dark to
        // light. This makes the rail look like a groove lit from above, or from the left when
        // upright.
        fillLinear(cr, vertical ? 12 : 0, vertical ? 0 : 12, vertical ? 20 : 0, vertical ? 0 : 20,
            {0.05, 0.05, 0.05, 0.95}, {0.45, 0.45, 0.45, 0.95}, true);
        strokePath(cr, {0.9, 0.9, 0.9, 1}, 1.5);
        // Scale marks under the horizontal rail.
        for (int i = 0; i <= 10 && !vertical; ++i) {
            // Eleven marks, 24 pixels apart, from x = 8 to x = 248. Marks 0, 5 and 10 are 7 pixels
            // high and the others 4, so the ends and the middle of the range stand out.
            double x = 8 + 240.0 * i / 10;
            cairo_rectangle(cr, x - 1, i % 5 == 0 ? 23 : 24, 2, i % 5 == 0 ? 7 : 4);
        }
        cairo_set_source_rgba(cr, 0.85, 0.85, 0.85, 0.9);
        // The marks were gathered into one path, so a single fill paints them all.
        cairo_fill(cr);
        save(p, vertical ? "pics/sliderRailV.tga" : "pics/sliderRail.tga");
    }
    for (int vertical = 0; vertical < 2; ++vertical) {
        Painter p(32, 32);
        cairo_t* cr = p.cr();
        if (vertical)
            roundedRect(cr, 2, 9, 28, 14, 5);
        else
            roundedRect(cr, 9, 2, 14, 28, 5);
        // The gradient runs from top to bottom for both knobs, so the light comes from the same
        // side in either position.
        fillLinear(cr, 0, 2, 0, 30, {1, 1, 1, 1}, {0.62, 0.64, 0.66, 1}, true);
        strokePath(cr, {0.15, 0.15, 0.15, 1}, 1.5);
        cairo_set_source_rgba(cr, 0.3, 0.3, 0.3, 0.8);
        // Three grip lines centred at 11, 16 and 21, the middle one on the knob's centre. They lie
        // across the direction in which the knob travels.
        for (int i = -1; i <= 1; ++i) {
            if (vertical)
                cairo_rectangle(cr, 16 + i * 5 - 0.75, 12, 1.5, 8);
            else
                cairo_rectangle(cr, 12, 16 + i * 5 - 0.75, 8, 1.5);
        }
        cairo_fill(cr);
        save(p, vertical ? "pics/sliderMarkerV.tga" : "pics/sliderMarker.tga");
    }
}

// --- Icons -----------------------------------------------------------------

// Each icon is drawn in white within a unit square centred on (0, 0).
void iconAircraft(cairo_t* cr) {
    // Keeps the caller's matrix, because iconPicture and paintTransmitterIcon set up the unit
    // square by scaling and each icon has to leave it usable.
    cairo_save(cr);
    // A positive angle turns clockwise on screen, so the nose, which points up in the outline,
    // ends up at the upper right.
    cairo_rotate(cr, M_PI / 4);
    // The outline spans about 2 units, so 0.42 makes it 0.84 wide and leaves a margin inside the
    // unit square.
    cairo_scale(cr, 0.42, 0.42);
    pathAircraftTop(cr);
    // cairo keeps path points in device space and leaves them out of the saved state. The path
    // therefore stays turned and scaled after the restore, and the fill below can still use it.
    cairo_restore(cr);
    cairo_fill(cr);
}

void iconLandscape(cairo_t* cr) {
    // Negative y is up, so the sun stands above the ridge line, whose base lies at y = 0.3.
    cairo_arc(cr, 0.22, -0.2, 0.1, 0, 2 * M_PI);
    cairo_fill(cr);
    polygon(cr, {{-0.42, 0.3}, {-0.15, -0.12}, {0.0, 0.08}, {0.12, -0.03}, {0.42, 0.3}});
    cairo_fill(cr);
}

// Adds the outline of the case to the current path without painting it; the caller chooses how to
// fill it. The top edge lies at -0.2 * s, where the antenna and the switches of iconTransmitter
// start.
void pathTransmitter(cairo_t* cr, double s) {
    roundedRect(cr, -0.36 * s, -0.2 * s, 0.72 * s, 0.5 * s, 0.1 * s);
}

void iconTransmitter(cairo_t* cr) {
    // Antenna, shoulder switches, then the case with two square gimbal
    // plates and their sticks.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The antenna, the switches and the case take the context's current colour, so the caller has
    // to set white before calling.
    cairo_set_line_width(cr, 0.05);
    cairo_move_to(cr, 0.28, -0.2);
    cairo_line_to(cr, 0.4, -0.46);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 0.045);
    for (double x : {-0.3, -0.2, 0.14}) {
        cairo_move_to(cr, x, -0.2);
        cairo_line_to(cr, x, -0.29);
    }
    cairo_stroke(cr);
    pathTransmitter(cr, 1);
    cairo_fill(cr);
    // From here the caller's colour is gone: the plates are dark so that they show on the white
    // case, and white is set again below for the sticks.
    cairo_set_source_rgba(cr, 0.15, 0.15, 0.17, 1);
    for (double x : {-0.18, 0.18})
        roundedRect(cr, x - 0.12, -0.12, 0.24, 0.24, 0.03);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, 0.035);
    for (double x : {-0.18, 0.18}) {
        cairo_move_to(cr, x, 0.0);
        // The sticks lean apart, the left one by -0.04 and the right one by 0.05. The knob drawn
        // after the stroke repeats the same offset, so change both together.
        cairo_line_to(cr, x + (x < 0 ? -0.04 : 0.05), -0.07);
        cairo_stroke(cr);
        cairo_arc(cr, x + (x < 0 ? -0.04 : 0.05), -0.07, 0.035, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

void iconWind(cairo_t* cr) {
    cairo_set_line_width(cr, 0.07);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double ys[] = {-0.2, 0.0, 0.2};
    const double lens[] = {0.6, 0.78, 0.5};
    for (int i = 0; i < 3; ++i) {
        // All three lines start at x = -0.4 and differ in length: the middle one reaches 0.38 and
        // the bottom one only 0.1.
        double y = ys[i], x0 = -0.4, x1 = x0 + lens[i];
        cairo_move_to(cr, x0, y);
        cairo_line_to(cr, x1 - 0.08, y);
        // The centre lies 0.08 above the line and the radius is 0.08 as well, so the arc begins
        // exactly at the line's end and joins it without a gap.
        cairo_arc(cr, x1 - 0.08, y - 0.08, 0.08, M_PI / 2, -M_PI / 2 + 0.4);
        cairo_stroke(cr);
    }
}

void iconFailures(cairo_t* cr) {
    cairo_move_to(cr, 0, -0.4);
    cairo_line_to(cr, 0.42, 0.34);
    cairo_line_to(cr, -0.42, 0.34);
    cairo_close_path(cr);
    // Without round joins the sharp corners of the triangle would run out into long mitred points.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 0.06);
    cairo_stroke(cr);
    // The bar ends at y = 0.14 and the dot starts at 0.185, which leaves the gap that makes an
    // exclamation mark.
    roundedRect(cr, -0.035, -0.16, 0.07, 0.3, 0.03);
    cairo_fill(cr);
    cairo_arc(cr, 0, 0.23, 0.045, 0, 2 * M_PI);
    cairo_fill(cr);
}

void iconGraphics(cairo_t* cr) {
    roundedRect(cr, -0.42, -0.32, 0.84, 0.52, 0.05);
    cairo_set_line_width(cr, 0.06);
    cairo_stroke(cr);
    polygon(cr, {{-0.3, 0.12}, {-0.1, -0.12}, {0.05, 0.04}, {0.15, -0.05}, {0.3, 0.12}});
    cairo_fill(cr);
    // The stand and its foot overlap between y = 0.3 and 0.32. They are filled as one path, and
    // under cairo's default winding rule the overlap stays solid.
    cairo_rectangle(cr, -0.05, 0.2, 0.1, 0.12);
    cairo_rectangle(cr, -0.2, 0.3, 0.4, 0.05);
    cairo_fill(cr);
}

void iconSound(cairo_t* cr) {
    polygon(cr, {{-0.4, -0.12}, {-0.24, -0.12}, {-0.04, -0.32}, {-0.04, 0.32}, {-0.24, 0.12}, {-0.4, 0.12}});
    cairo_fill(cr);
    cairo_set_line_width(cr, 0.055);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 1; i <= 3; ++i) {
        // Radii of 0.12, 0.24 and 0.36, each covering 0.8 radians to either side of the +x axis,
        // so the waves open to the right, away from the loudspeaker.
        cairo_arc(cr, -0.02, 0, 0.12 * i, -0.8, 0.8);
        // Each arc is stroked by itself. Left in one path, cairo would join the end of one arc to
        // the start of the next with a straight line.
        cairo_stroke(cr);
    }
}

void iconKeys(cairo_t* cr) {
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            // Keys are 0.17 wide and 0.215 apart; the middle row is shifted by 0.05 like the
            // staggered rows of a keyboard.
            double x = -0.42 + col * 0.215 + (row == 1 ? 0.05 : 0), y = -0.3 + row * 0.22;
            if (row == 2 && (col == 0 || col == 3))
                continue;
            // In the last row column 1 becomes the space bar, 0.38 wide from -0.205 to 0.175.
            // Column 2 is still added at 0.01 to 0.18 and merges with the bar, while columns 0 and
            // 3 are left out.
            roundedRect(cr, x, y, row == 2 && col == 1 ? 0.38 : 0.17, 0.17, 0.03);
        }
    cairo_fill(cr);
}

void iconHelp(cairo_t* cr) {
    cairo_arc(cr, 0, 0, 0.4, 0, 2 * M_PI);
    cairo_set_line_width(cr, 0.06);
    cairo_stroke(cr);
    // drawText has no colour argument, so the character comes out in the context's source, the
    // same colour as the ring.
    drawText(cr, "?", 0, 0.02, 0.6, true, Align::Centre);
}

void iconReturn(cairo_t* cr) {
    cairo_set_line_width(cr, 0.1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The negative variant runs anticlockwise, from 27 degrees below the right side over the top
    // to the left side. cairo_arc with the same angles would draw the lower part of the circle
    // instead.
    cairo_arc_negative(cr, 0, 0.02, 0.3, M_PI * 0.15, -M_PI * 1.0);
    cairo_stroke(cr);
    // The arrow head sits on the left end of the arc at (-0.3, 0.02), with its tip pointing down
    // in the direction of travel.
    cairo_move_to(cr, -0.44, -0.06);
    cairo_line_to(cr, -0.3, 0.2);
    cairo_line_to(cr, -0.14, -0.05);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, 0.04, 0.04);
    // About 67 degrees anticlockwise, so the small aircraft in the middle flies left and slightly
    // upwards.
    cairo_rotate(cr, -M_PI / 2 + 0.4);
    cairo_scale(cr, 0.17, 0.17);
    pathAircraftTop(cr);
    cairo_restore(cr);
    cairo_fill(cr);
}

void iconExit(cairo_t* cr) {
    cairo_set_line_width(cr, 0.09);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The ring leaves 0.55 radians open on either side of straight up, a gap of 63 degrees in
    // which the bar below stands: the usual power symbol.
    cairo_arc(cr, 0, 0.04, 0.33, -M_PI / 2 + 0.55, 1.5 * M_PI - 0.55);
    cairo_stroke(cr);
    cairo_move_to(cr, 0, -0.42);
    cairo_line_to(cr, 0, 0.02);
    cairo_stroke(cr);
}

void iconOnePilot(cairo_t* cr) {
    cairo_save(cr);
    // The aircraft takes the upper right and the pilot the lower left, so the two do not run into
    // each other.
    cairo_translate(cr, 0.12, -0.14);
    cairo_rotate(cr, M_PI / 3);
    cairo_scale(cr, 0.3, 0.3);
    pathAircraftTop(cr);
    cairo_restore(cr);
    cairo_fill(cr);
    // The pilot.
    cairo_arc(cr, -0.24, 0.08, 0.07, 0, 2 * M_PI);
    cairo_fill(cr);
    roundedRect(cr, -0.34, 0.17, 0.2, 0.24, 0.07);
    cairo_fill(cr);
}

void iconTwoPilots(cairo_t* cr) {
    for (int i = 0; i < 2; ++i) {
        // The head and the body share this centre line: the body is 0.2 wide and starts at x -
        // 0.1.
        double x = i ? 0.24 : -0.24;
        cairo_arc(cr, x, 0.1, 0.07, 0, 2 * M_PI);
        cairo_fill(cr);
        roundedRect(cr, x - 0.1, 0.19, 0.2, 0.22, 0.07);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_translate(cr, i ? 0.2 : -0.2, -0.24);
        // 72 degrees to either side, so the left aircraft heads left and the right one heads
        // right.
        cairo_rotate(cr, i ? M_PI / 2.5 : -M_PI / 2.5);
        cairo_scale(cr, 0.17, 0.17);
        pathAircraftTop(cr);
        cairo_restore(cr);
        cairo_fill(cr);
    }
}

void iconSpanner(cairo_t* cr) {
    // Drawn on a layer of its own, so cutting the jaw leaves the plate whole.
    cairo_pattern_t* colour = cairo_get_source(cr);
    // cairo_get_source only lends the pattern. The extra reference keeps it alive while the group
    // replaces the context's source, and the destroy at the end gives that reference back.
    cairo_pattern_reference(colour);
    // Everything up to the pop is painted on a temporary transparent surface. The pop also
    // restores the state saved here, so the rotation and the CLEAR operator end with the group.
    cairo_push_group(cr);
    cairo_set_source(cr, colour);
    cairo_rotate(cr, -M_PI / 4);
    roundedRect(cr, -0.06, -0.2, 0.12, 0.55, 0.05);
    cairo_fill(cr);
    cairo_arc(cr, 0, -0.26, 0.16, 0, 2 * M_PI);
    cairo_fill(cr);
    // CLEAR erases whatever lies under the path. Used directly on the picture it would punch a
    // hole through the button face as well.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    // The slot runs from above the head down to the centre of its circle, y = -0.46 to -0.26, and
    // is 0.12 wide against a head of 0.32.
    cairo_rectangle(cr, -0.06, -0.46, 0.12, 0.2);
    cairo_fill(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    // After the pop the group is the context's source, so the colour the caller had set is put
    // back.
    cairo_set_source(cr, colour);
    cairo_pattern_destroy(colour);
}

void iconWhiteKnight(cairo_t* cr) {
    // A mother ship carrying a glider beneath it.
    cairo_save(cr);
    cairo_translate(cr, 0, -0.08);
    cairo_scale(cr, 0.42, 0.42);
    pathAircraftTop(cr);
    cairo_restore(cr);
    cairo_fill(cr);
    // The glider is painted dark and at less than half the size, so it stands out against the
    // white aircraft on which it lies.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.85);
    cairo_save(cr);
    cairo_translate(cr, 0, 0.02);
    cairo_scale(cr, 0.2, 0.2);
    pathAircraftTop(cr);
    cairo_restore(cr);
    cairo_fill(cr);
    // Gives the context back in white, the colour in which icons are expected to be drawn.
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
}

void iconTutorial(cairo_t* cr) {
    polygon(cr, {{0, -0.3}, {0.45, -0.1}, {0, 0.1}, {-0.45, -0.1}});
    cairo_fill(cr);
    // The cap below the board follows the board's lower edges at a small distance: its notch is at
    // y = 0.12 and the corner of the board at 0.1. The thin gap keeps the two white shapes apart.
    cairo_move_to(cr, -0.25, 0.0);
    cairo_line_to(cr, -0.25, 0.22);
    cairo_curve_to(cr, -0.1, 0.34, 0.1, 0.34, 0.25, 0.22);
    cairo_line_to(cr, 0.25, 0.0);
    cairo_line_to(cr, 0, 0.12);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_line_width(cr, 0.035);
    cairo_move_to(cr, 0.38, -0.08);
    cairo_line_to(cr, 0.38, 0.22);
    cairo_stroke(cr);
}

void iconCredits(cairo_t* cr) {
    cairo_new_path(cr);
    // Ten points, 36 degrees apart, alternate between the radii 0.42 and 0.17 and give a
    // five-pointed star with its first tip straight up. With no current point, the first line_to
    // acts as a move_to.
    for (int i = 0; i < 10; ++i) {
        double a = -M_PI / 2 + i * M_PI / 5;
        double r = i % 2 ? 0.17 : 0.42;
        // A star with a tip at the top reaches 0.42 up but only 0.34 down, so it is lowered by
        // 0.03 to look centred.
        cairo_line_to(cr, r * std::cos(a), r * std::sin(a) + 0.03);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
}

using Icon = std::function<void(cairo_t*)>;

// A tile of the thumb row or a round main-menu button with its icon.
void iconPicture(const std::string& path, const Icon& icon, double aspect, bool round) {
    Painter p(128, 128);
    cairo_t* cr = p.cr();
    double h = designSpace(cr, 128, 128, aspect);
    // The face must fit the shorter side. An aspect of 4:3 gives h = 96 and a face of 88 units;
    // 0.4 / 0.36 gives h = 115.2 and a face of 107.2.
    double cx = 64, cy = h / 2, size = std::min(128.0, h) - 8;
    if (round) {
        double r = size / 2;
        // The inner circle is moved up and to the left, which puts the highlight there and makes
        // the disc look domed.
        cairo_pattern_t* g = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.4, r * 0.1, cx, cy, r);
        cairo_pattern_add_color_stop_rgba(g, 0, 0.42, 0.44, 0.46, 0.95);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.04, 0.04, 0.05, 0.95);
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // The stroke is 3.5 wide and centred 2.5 inside the disc, so its outer edge lies 0.75
        // within the disc's edge.
        cairo_arc(cr, cx, cy, r - 2.5, 0, 2 * M_PI);
        strokePath(cr, {0.95, 0.95, 0.95, 1}, 3.5);
        cairo_arc(cr, cx, cy, r - 8, 0, 2 * M_PI);
        strokePath(cr, {1, 1, 1, 0.25}, 1.5);
    } else {
        paintPlate(cr, cx - size / 2, cy - size / 2, size, size, size * 0.16, 3);
    }
    // The restore after the icon call undoes the matrix, colour, line width and caps that the
    // icons change freely.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // The icon's unit square is made 82 % of the face, so line widths inside an icon are fractions
    // of the icon's size: 0.1 is a tenth of it.
    cairo_scale(cr, size * 0.82, size * 0.82);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    icon(cr);
    cairo_restore(cr);
    save(p, path);
}

// --- Credits logo sheet ------------------------------------------------------

void logoSheet() {
    // 2 columns x 8 rows of 256 x 32 frames, shown 0.3 x 0.06 of a 4:3
    // screen (6.67 : 1): a model aircraft crosses the word, leaving its trail.
    const int cols = 2, rows = 8, cw = 256, ch = 32;
    Painter p(cols * cw, rows * ch);
    cairo_t* cr = p.cr();
    for (int f = 0; f < cols * rows; ++f) {
        // Each frame has its own save and restore. Otherwise the offsets, the clips and the scale
        // from designSpace would add up from frame to frame.
        cairo_save(cr);
        cairo_translate(cr, (f % cols) * cw, (f / cols) * ch);
        // The clip is set before the design scale, in plain pixels, and keeps the trail and the
        // aircraft from spilling into the neighbouring frames.
        cairo_rectangle(cr, 0, 0, cw, ch);
        cairo_clip(cr);
        double dh = designSpace(cr, cw, ch, 6.67);
        // t runs from 0 to 1 over the 16 frames, hence the division by 15, the number of the last
        // frame.
        double t = f / 15.0;
        // From -20 in the first frame to 280 in the last. The aircraft is about 18 units wide, so
        // it starts and ends outside the 256-unit frame and the animation can repeat without a
        // visible jump.
        double planeX = -20 + t * 300;
        cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
        roundedRect(cr, 2, 2, cw - 4, dh - 4, 8);
        cairo_fill(cr);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, dh);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.7, 1, 0.75);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.1, 0.7, 0.3);
        cairo_set_source(cr, g);
        drawText(cr, "VOLANTRIX", 128, dh / 2 + 1, dh * 0.55, true, Align::Centre);
        cairo_pattern_destroy(g);
        // Trail and aircraft.
        cairo_pattern_t* trail = cairo_pattern_create_linear(planeX - 120, 0, planeX, 0);
        // The trail is transparent 120 units behind the aircraft and grows denser towards it; the
        // gradient moves with planeX in each frame.
        cairo_pattern_add_color_stop_rgba(trail, 0, 1, 1, 1, 0);
        cairo_pattern_add_color_stop_rgba(trail, 1, 1, 1, 1, 0.75);
        cairo_set_source(cr, trail);
        cairo_set_line_width(cr, 1.6);
        cairo_move_to(cr, planeX - 120, dh * 0.78);
        // The trail climbs from 0.78 to 0.3 of the height, the level of the aircraft, and ends 8
        // units behind its centre.
        cairo_curve_to(cr, planeX - 60, dh * 0.78, planeX - 30, dh * 0.3, planeX - 8, dh * 0.3);
        cairo_stroke(cr);
        cairo_pattern_destroy(trail);
        cairo_save(cr);
        cairo_translate(cr, planeX, dh * 0.3);
        cairo_rotate(cr, M_PI / 2);
        cairo_scale(cr, 9, 9);
        pathAircraftTop(cr);
        cairo_restore(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // Has to come after the last frame, because the rows and columns it clears lie inside the
    // cells that the loop painted.
    p.clearCellBorders(cols, rows, 1);
    save(p, "pics/logoAni.tga");
}

// --- Controller pages --------------------------------------------------------

void tickCrossPicture(bool tick) {
    Painter p(32, 32);
    cairo_t* cr = p.cr();
    cairo_arc(cr, 16, 16, 14, 0, 2 * M_PI);
    if (tick)
        cairo_set_source_rgba(cr, 0.1, 0.7, 0.25, 1);
    else
        cairo_set_source_rgba(cr, 0.8, 0.12, 0.1, 1);
    // Keeps the circle so that the white ring below follows the same path.
    cairo_fill_preserve(cr);
    strokePath(cr, {1, 1, 1, 1}, 1.5);
    cairo_set_line_width(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (tick) {
        cairo_move_to(cr, 9, 16.5);
        cairo_line_to(cr, 14, 21.5);
        cairo_line_to(cr, 23, 10.5);
    } else {
        cairo_move_to(cr, 10.5, 10.5);
        cairo_line_to(cr, 21.5, 21.5);
        cairo_move_to(cr, 21.5, 10.5);
        cairo_line_to(cr, 10.5, 21.5);
    }
    cairo_stroke(cr);
    save(p, tick ? "pics/tick.tga" : "pics/cross.tga");
}

void switchPicture(bool up) {
    // A transmitter toggle switch; shown 0.032 x 0.04 (nearly square).
    Painter p(32, 32);
    cairo_t* cr = p.cr();
    cairo_arc(cr, 16, 18, 9, 0, 2 * M_PI);
    cairo_pattern_t* g = cairo_pattern_create_radial(13, 15, 1, 16, 18, 9);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.95, 0.95, 0.95);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.45, 0.46, 0.48);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // y grows downwards, so 3.5 is the upper position. With a knob radius of 3.2 both positions
    // stay just inside the 32-pixel picture.
    double tipY = up ? 3.5 : 28.5;
    cairo_set_line_width(cr, 4.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 16, 18);
    cairo_line_to(cr, 16, tipY);
    cairo_set_source_rgba(cr, 0.85, 0.86, 0.88, 1);
    cairo_stroke(cr);
    cairo_arc(cr, 16, tipY, 3.2, 0, 2 * M_PI);
    // Green when up and red when down; the three conditions choose the red, green and blue parts
    // in turn.
    cairo_set_source_rgba(cr, up ? 0.3 : 1, up ? 1 : 0.35, up ? 0.4 : 0.3, 1);
    cairo_fill(cr);
    save(p, up ? "pics/switchup.tga" : "pics/switchdown.tga");
}

void wizardArrowPicture() {
    // Points right; the wizard turns it through its texture coordinates.
    Painter p(32, 32);
    cairo_t* cr = p.cr();
    // The farthest corner lies about 12 pixels from the centre (16, 16), so the arrow stays inside
    // the circle that is cleared around it and keeps its shape at any turn.
    polygon(cr, {{27, 16}, {15, 6}, {15, 12}, {5, 12}, {5, 20}, {15, 20}, {15, 26}});
    cairo_set_source_rgba(cr, 1, 0.85, 0.1, 1);
    cairo_fill_preserve(cr);
    strokePath(cr, {0.2, 0.1, 0, 1}, 1.3);
    p.clearOutsideCircle(1);
    save(p, "pics/wizArrow.tga");
}

// Every length is a multiple of r, so a gimbal can be drawn at any size. Nothing is saved: the
// caller's colour, line width and line cap are changed on return.
void paintGimbal(cairo_t* cr, double x, double y, double r) {
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_pattern_t* g = cairo_pattern_create_radial(x, y, r * 0.2, x, y, r);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.1, 0.1, 0.11);
    cairo_pattern_add_color_stop_rgb(g, 0.85, 0.22, 0.23, 0.25);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.55, 0.56, 0.58);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Trim levers beside and below the gimbal.
    cairo_set_source_rgba(cr, 0.7, 0.7, 0.72, 1);
    roundedRect(cr, x - r * 0.5, y + r * 1.12, r, r * 0.14, r * 0.07);
    cairo_fill(cr);
    // Stick and its knurled top, centred.
    cairo_set_line_width(cr, r * 0.16);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_source_rgba(cr, 0.78, 0.8, 0.82, 1);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x, y - r * 0.55);
    cairo_stroke(cr);
    cairo_arc(cr, x, y - r * 0.6, r * 0.2, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0.92, 0.93, 0.95, 1);
    cairo_fill(cr);
    // Painted last, so that the pivot covers the rounded foot of the stick.
    cairo_arc(cr, x, y, r * 0.12, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0.4, 0.4, 0.42, 1);
    cairo_fill(cr);
}

void wizardTransmitterPicture() {
    // Shown at 0.3 x 0.4 of the screen (square on 4:3); its stick centres are
    // where the wizard aims its arrows: (0.267, 0.3875) and (0.733, 0.3875).
    const double S = 256;
    // The picture is shown square, so no design scale is needed and all positions are plain
    // fractions of S.
    Painter p(256, 256);
    cairo_t* cr = p.cr();
    // Antenna.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 7);
    cairo_set_source_rgba(cr, 0.2, 0.2, 0.22, 1);
    cairo_move_to(cr, S * 0.78, S * 0.2);
    cairo_line_to(cr, S * 0.9, S * 0.03);
    cairo_stroke(cr);
    // Case with carrying handle.
    cairo_set_line_width(cr, 6);
    cairo_set_source_rgba(cr, 0.55, 0.57, 0.6, 1);
    cairo_move_to(cr, S * 0.36, S * 0.21);
    cairo_curve_to(cr, S * 0.38, S * 0.1, S * 0.62, S * 0.1, S * 0.64, S * 0.21);
    cairo_stroke(cr);
    roundedRect(cr, S * 0.06, S * 0.19, S * 0.88, S * 0.66, S * 0.09);
    cairo_pattern_t* body = cairo_pattern_create_linear(0, S * 0.19, 0, S * 0.85);
    cairo_pattern_add_color_stop_rgb(body, 0, 0.34, 0.36, 0.4);
    cairo_pattern_add_color_stop_rgb(body, 1, 0.12, 0.13, 0.15);
    cairo_set_source(cr, body);
    cairo_fill_preserve(cr);
    // The body gradient is still the context's source here; the context holds its own reference,
    // so our release is harmless.
    cairo_pattern_destroy(body);
    strokePath(cr, {0.75, 0.77, 0.8, 1}, 2.5);
    // Switches on the shoulders.
    for (int i = 0; i < 4; ++i) {
        // Two switches on each side, at 0.12 and 0.20 and at 0.72 and 0.80 of the width.
        double x = S * (i < 2 ? 0.12 + i * 0.08 : 0.72 + (i - 2) * 0.08);
        cairo_set_source_rgba(cr, 0.8, 0.82, 0.84, 1);
        // The switches reach from 0.16 to 0.23 while the case begins at 0.19, so their lower
        // halves lie over its front.
        roundedRect(cr, x, S * 0.16, S * 0.03, S * 0.07, 3);
        cairo_fill(cr);
    }
    // These centres must match the points at which the wizard aims its arrows. In pixels they are
    // about (68, 99) and (188, 99), each with a radius of 31.
    paintGimbal(cr, S * 0.2667, S * 0.3875, S * 0.12);
    paintGimbal(cr, S * 0.7333, S * 0.3875, S * 0.12);
    // Display and buttons.
    roundedRect(cr, S * 0.36, S * 0.6, S * 0.28, S * 0.13, 5);
    cairo_set_source_rgb(cr, 0.55, 0.68, 0.55);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.1, 0.18, 0.1);
    drawText(cr, "CH1-8", S * 0.5, S * 0.665, S * 0.05, true, Align::Centre);
    for (int i = 0; i < 3; ++i) {
        cairo_arc(cr, S * (0.4 + i * 0.1), S * 0.78, S * 0.022, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 0.7, 0.72, 0.75, 1);
        cairo_fill(cr);
    }
    cairo_set_source_rgba(cr, 0.85, 0.87, 0.9, 0.9);
    drawText(cr, "VOLANTRIX", S * 0.5, S * 0.54, S * 0.045, true, Align::Centre);
    save(p, "pics/wizardTransmitter.tga");
}

// --- Backgrounds --------------------------------------------------------

void paintLogo(cairo_t* cr, double x, double y, double size) {
    cairo_save(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    // The shadow is drawn first, shifted right and down by a small part of the text size, so the
    // offset grows with the logo.
    drawText(cr, "VOLANTRIX", x + size * 0.04, y + size * 0.05, size, true, Align::Centre);
    // The gradient spans one text size centred on y, matching text that is itself centred
    // vertically on y.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y - size / 2, 0, y + size / 2);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(g, 0.55, 0.8, 1, 0.82);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.2, 0.75, 0.35);
    cairo_set_source(cr, g);
    drawText(cr, "VOLANTRIX", x, y, size, true, Align::Centre);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
}

void mainBackground() {
    // Full screen, painted for 4:3. The button circle sits around (0.5, 0.51)
    // with a radius of 0.3; the language flags at the bottom right.
    Painter p(1024, 1024);
    cairo_t* cr = p.cr();
    double h = designSpace(cr, 1024, 1024, 4.0 / 3.0);
    double w = 1024;
    paintLandscape(cr, w, h, 0.58, false);
    paintFlyingModel(cr, w * 0.83, h * 0.16, w * 0.05, -0.5);
    // The buttons stand on an ellipse (a circle in screen fractions) round
    // (0.5, 0.51) with radii of a quarter of the width and of the height: a
    // darkened glass dish with a track joining them.
    double cx = w * 0.5, cy = h * 0.51;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // With h = 768 one unit becomes 256 across and 192 down, so circles of radius 1 turn into the
    // ellipse on which the buttons stand.
    cairo_scale(cr, w * 0.25, h * 0.25);
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1.45);
    // The dish stays almost evenly dark out to 0.8 of its radius and then fades to nothing at
    // 1.45, so it shows no hard edge against the landscape.
    cairo_pattern_add_color_stop_rgba(g, 0, 0, 0.03, 0.07, 0.5);
    cairo_pattern_add_color_stop_rgba(g, 0.8, 0, 0.03, 0.07, 0.42);
    cairo_pattern_add_color_stop_rgba(g, 1, 0, 0.03, 0.07, 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, 0, 0, 1.45, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // The path is built under the uneven scale but stroked after the restore. Stroked before it,
    // the pen would be scaled too, and the line would be far too wide and uneven.
    cairo_arc(cr, 0, 0, 1.0, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 0.55, 1, 0.65, 0.35);
    // A wide, faint stroke makes the glow; the path is preserved and stroked again with a thin
    // bright line.
    cairo_set_line_width(cr, 10);
    cairo_stroke_preserve(cr);
    strokePath(cr, {0.8, 1, 0.85, 0.6}, 1.5);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, w * 0.25, h * 0.25);
    cairo_arc(cr, 0, 0, 0.62, 0, 2 * M_PI);
    cairo_restore(cr);
    strokePath(cr, {1, 1, 1, 0.12}, 1.5);
    paintLogo(cr, w * 0.5, h * 0.085, h * 0.1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    drawText(cr, "RADIO-CONTROL FLIGHT SIMULATOR", w * 0.5, h * 0.15, h * 0.024, false, Align::Centre);
    // A bar for the language flags.
    roundedRect(cr, w * 0.735, h * 0.915, w * 0.3, h * 0.12, h * 0.02);
    cairo_set_source_rgba(cr, 0, 0.02, 0.05, 0.35);
    cairo_fill_preserve(cr);
    strokePath(cr, {1, 1, 1, 0.25}, 1.5);
    save(p, "pics/background.bmp");
}

void menuBackdrop() {
    // Behind every option page and message: a dark instrument-panel blue with
    // a faint grid, the thumb bar on top and the help line at the bottom.
    Painter p(1024, 1024);
    cairo_t* cr = p.cr();
    double h = designSpace(cr, 1024, 1024, 4.0 / 3.0);
    double w = 1024;
    verticalGradient(cr, 0, 0, w, h, {0.07, 0.14, 0.24}, {0.02, 0.04, 0.07});
    cairo_pattern_t* glow = cairo_pattern_create_radial(w * 0.5, h * 0.45, 0, w * 0.5, h * 0.45, w * 0.6);
    cairo_pattern_add_color_stop_rgba(glow, 0, 0.2, 0.4, 0.55, 0.35);
    cairo_pattern_add_color_stop_rgba(glow, 1, 0.2, 0.4, 0.55, 0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0.6, 0.8, 1, 0.06);
    // 32 columns over 1024 units and 24 rows over 768 both give a spacing of 32, so the cells are
    // square on the screen. The outer edges get no line.
    for (int i = 1; i < 32; ++i) {
        cairo_move_to(cr, w * i / 32, 0);
        cairo_line_to(cr, w * i / 32, h);
    }
    for (int i = 1; i < 24; ++i) {
        cairo_move_to(cr, 0, h * i / 24);
        cairo_line_to(cr, w, h * i / 24);
    }
    // All lines go into one stroke. Stroked one by one, the crossings would be painted twice and
    // show as brighter dots at this low alpha.
    cairo_stroke(cr);
    // A faint aircraft watermark.
    cairo_save(cr);
    cairo_translate(cr, w * 0.8, h * 0.62);
    cairo_rotate(cr, -0.6);
    cairo_scale(cr, h * 0.32, h * 0.32);
    pathAircraftTop(cr);
    // The matrix is restored before painting; the outline keeps its place and size.
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 0.6, 0.8, 1, 0.05);
    cairo_fill(cr);
    // Thumb bar and help line.
    verticalGradient(cr, 0, 0, w, h * 0.1, {0, 0, 0}, {0.02, 0.05, 0.09}, 0.7, 0.5);
    cairo_rectangle(cr, 0, h * 0.1, w, 1.5);
    cairo_set_source_rgba(cr, 0.4, 0.9, 0.5, 0.5);
    cairo_fill(cr);
    // The help line starts at 0.895 and is 0.105 high, so it ends exactly at the bottom edge. It
    // darkens towards the edge, the mirror image of the bar on top.
    verticalGradient(cr, 0, h * 0.895, w, h * 0.105, {0.02, 0.05, 0.09}, {0, 0, 0}, 0.5, 0.8);
    cairo_rectangle(cr, 0, h * 0.895, w, 1.5);
    cairo_set_source_rgba(cr, 0.4, 0.9, 0.5, 0.4);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.25);
    drawText(cr, "VOLANTRIX", w * 0.985, h * 0.965, h * 0.028, true, Align::Right);
    save(p, "pics/backgroundmenu.bmp");
}

void creditsBackground() {
    Painter p(1024, 1024);
    cairo_t* cr = p.cr();
    double h = designSpace(cr, 1024, 1024, 4.0 / 3.0);
    double w = 1024;
    // The horizon is lower than in the main menu, 0.72 against 0.58, and the evening light is
    // switched on.
    paintLandscape(cr, w, h, 0.72, true);
    // A glass panel behind the text lines (0.22 to 0.72 of the height) and
    // the OK button (0.75 to 0.825).
    roundedRect(cr, w * 0.18, h * 0.21, w * 0.64, h * 0.64, h * 0.03);
    // The panel runs from 0.21 to 0.85 of the height, which covers the text lines and the button
    // together. Its darkness is what keeps light text readable over the landscape.
    cairo_set_source_rgba(cr, 0.0, 0.03, 0.07, 0.62);
    cairo_fill_preserve(cr);
    strokePath(cr, {0.6, 1, 0.7, 0.45}, 2);
    paintLogo(cr, w * 0.5, h * 0.1, h * 0.09);
    save(p, "pics/backgroundCredits.bmp");
}

void exitBackground() {
    Painter p(1024, 1024);
    cairo_t* cr = p.cr();
    double h = designSpace(cr, 1024, 1024, 4.0 / 3.0);
    double w = 1024;
    paintLandscape(cr, w, h, 0.62, true);
    paintFlyingModel(cr, w * 0.3, h * 0.3, w * 0.07, 0.9);
    // The logo is painted after the landscape and the aircraft, so it stays on top of both.
    paintLogo(cr, w * 0.5, h * 0.42, h * 0.12);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
    drawText(cr, "Thank you for flying.", w * 0.5, h * 0.51, h * 0.04, false, Align::Centre);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.75);
    drawText(cr, "Blue skies and happy landings!", w * 0.5, h * 0.56, h * 0.028, false, Align::Centre);
    save(p, "pics/backgrounddemo.bmp");
}

void darkGreenPicture() {
    Painter p(64, 64);
    verticalGradient(p.cr(), 0, 0, 64, 64, {0.02, 0.22, 0.08}, {0.01, 0.12, 0.04});
    save(p, "pics/darkGreen.bmp");
}

void envMapPicture() {
    // A sphere map of sky over a green field, for the aircraft preview's shine.
    Painter p(256, 256);
    cairo_t* cr = p.cr();
    cairo_set_source_rgb(cr, 0.25, 0.35, 0.2);
    // Fills the corners outside the sphere with a green, so that texels beyond the disc are not
    // left empty.
    cairo_paint(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 256);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.3, 0.5, 0.85);
    cairo_pattern_add_color_stop_rgb(g, 0.5, 0.85, 0.92, 1.0);
    // Sky turns to ground between 0.5 and 0.56 of the height, about 15 pixels, which gives a soft
    // but clear horizon.
    cairo_pattern_add_color_stop_rgb(g, 0.56, 0.5, 0.62, 0.42);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.22, 0.34, 0.16);
    cairo_arc(cr, 128, 128, 127, 0, 2 * M_PI);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    paintCloud(cr, 90, 70, 30, 0.7);
    paintCloud(cr, 170, 95, 22, 0.6);
    // The brightening starts 90 pixels from the centre and grows towards the rim, like the
    // stronger reflection at the edge of a glossy ball.
    cairo_pattern_t* rim = cairo_pattern_create_radial(128, 128, 90, 128, 128, 128);
    cairo_pattern_add_color_stop_rgba(rim, 0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(rim, 1, 1, 1, 1, 0.35);
    cairo_set_source(cr, rim);
    cairo_arc(cr, 128, 128, 127, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(rim);
    save(p, "pics/envmap.bmp");
}

// --- Flight display ---------------------------------------------------------

void loadingPicture() {
    // Behind the "Loading" caption: 0.2 x 0.075 (3.55 : 1).
    Painter p(256, 64);
    cairo_t* cr = p.cr();
    double h = designSpace(cr, 256, 64, 3.55);
    roundedRect(cr, 2, 2, 252, h - 4, 10);
    cairo_set_source_rgba(cr, 0.05, 0.08, 0.12, 0.9);
    cairo_fill_preserve(cr);
    strokePath(cr, {0.3, 0.85, 0.45, 1}, 2);
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6;
        // Twelve dots, 30 degrees apart, grow from an alpha of 0.15 to 0.92 clockwise, which reads
        // as a turning wheel although the picture stands still.
        cairo_set_source_rgba(cr, 0.3, 0.85, 0.45, 0.15 + 0.07 * i);
        cairo_arc(cr, 24 + 10 * std::cos(a), h / 2 + 10 * std::sin(a), 2.4, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    save(p, "pics/loading.tga");
}

void paintTransmitterIcon(cairo_t* cr, double cx, double cy, double s, int waves, double waveAlpha) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, s, s);
    // Radio waves from the antenna tip.
    cairo_set_line_width(cr, 0.055);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 1; i <= waves; ++i) {
        // Radii of 0.12, 0.22 and 0.32 round a point near the antenna tip; the angles from -153 to
        // -27 degrees cover the upper side only.
        cairo_arc(cr, 0.3, -0.38, 0.1 * i + 0.02, -M_PI * 0.85, -M_PI * 0.15);
        // The waves weaken outwards: 0.9, 0.7 and 0.5 times waveAlpha for the first three. With
        // waves = 0 the loop draws nothing.
        cairo_set_source_rgba(cr, 1, 1, 1, waveAlpha * (1.1 - 0.2 * i));
        cairo_stroke(cr);
    }
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    // A dark backing slightly larger than the case, so that the white icon can be seen against a
    // bright sky.
    roundedRect(cr, -0.4, -0.16, 0.8, 0.56, 0.12);
    cairo_fill(cr);
    // iconTransmitter starts with whatever colour is set, so white must be chosen again after the
    // backing.
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    iconTransmitter(cr);
    cairo_restore(cr);
}

void transmitterSheets() {
    // Range indicator: 4 x 2 frames of radio waves pulsing out from the
    // transmitter, shown 0.075 x 0.1 (square on 4:3).
    {
        Painter p(256, 128);
        cairo_t* cr = p.cr();
        for (int f = 0; f < 8; ++f) {
            // Cells are 64 pixels square and frames run row by row: frame 5 is in column 1 of row
            // 1, centred at (96, 98). The 34 puts the icon 2 pixels below the cell's middle.
            double cx = (f % 4) * 64 + 32, cy = (f / 4) * 64 + 34;
            // Each row counts from no wave to three, and the second row repeats this with weaker
            // waves.
            int waves = f % 4;
            paintTransmitterIcon(cr, cx, cy, 56, waves, f < 4 ? 1.0 : 0.6);
        }
        p.clearCellBorders(4, 2, 1);
        save(p, "pics/transmitterinflight.tga");
    }
    // Glitch: 2 x 2 frames of interference over the transmitter.
    {
        Painter p(128, 128);
        cairo_t* cr = p.cr();
        for (int f = 0; f < 4; ++f) {
            double cx = (f % 2) * 64 + 32, cy = (f / 2) * 64 + 34;
            paintTransmitterIcon(cr, cx, cy, 56, 0, 0);
            cairo_save(cr);
            cairo_translate(cr, cx, cy - 8);
            cairo_set_line_width(cr, 3);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
            // Every second frame mirrors the lightning bolt, so it seems to jump from side to
            // side.
            double flip = (f % 2) ? -1 : 1;
            cairo_move_to(cr, flip * 6, -22);
            cairo_line_to(cr, flip * -4, -6);
            cairo_line_to(cr, flip * 5, -4);
            cairo_line_to(cr, flip * -7, 14);
            cairo_set_source_rgba(cr, 1, 0.9, 0.1, f < 2 ? 1 : 0.7);
            cairo_stroke(cr);
            cairo_restore(cr);
            for (int k = 0; k < 5; ++k) {
                // The remainder scatters the five lines without a random generator, so every run
                // writes the same picture. Frame 1 gives the offsets 7, 18, 29, 0 and 11, counted
                // from 24 pixels above the centre.
                double y = cy - 24 + ((f * 7 + k * 11) % 40);
                cairo_rectangle(cr, cx - 26, y, 52, 1.6);
            }
            cairo_set_source_rgba(cr, 1, 1, 1, 0.45);
            cairo_fill(cr);
        }
        p.clearCellBorders(2, 2, 1);
        save(p, "pics/transmitterZap.tga");
    }
}

void windArrowPicture() {
    // Points up; the flight turns it through its texture coordinates.
    Painter p(64, 64);
    cairo_t* cr = p.cr();
    polygon(cr, {{32, 5}, {50, 27}, {39, 27}, {39, 55}, {25, 55}, {25, 27}, {14, 27}});
    // The gradient runs across the arrow, light blue at both edges and white in the middle, which
    // makes the shaft look rounded.
    cairo_pattern_t* g = cairo_pattern_create_linear(14, 0, 50, 0);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.55, 0.8, 1);
    cairo_pattern_add_color_stop_rgb(g, 0.5, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.55, 0.8, 1);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    cairo_set_source_rgba(cr, 0.05, 0.15, 0.3, 1);
    cairo_set_line_width(cr, 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    p.clearOutsideCircle(1.5);
    save(p, "pics/windarrow.tga");
}

// Angle clockwise from straight up, in radians, as the needle turns.
void polar(double cx, double cy, double r, double degrees, double& x, double& y) {
    // The argument is in degrees and is converted here. 0 gives the point straight above the
    // centre and 90 the point to its right, because the sine goes to x and the cosine, negated, to
    // y.
    double a = degrees * M_PI / 180;
    x = cx + r * std::sin(a);
    y = cy - r * std::cos(a);
}

// c serves as both x and y of the centre, so this works only for square pictures. r is the outer
// edge of the rim.
void paintBezel(cairo_t* cr, double c, double r) {
    cairo_arc(cr, c, c, r, 0, 2 * M_PI);
    cairo_pattern_t* rim = cairo_pattern_create_linear(0, c - r, 0, c + r);
    cairo_pattern_add_color_stop_rgb(rim, 0, 0.75, 0.77, 0.8);
    cairo_pattern_add_color_stop_rgb(rim, 1, 0.2, 0.21, 0.23);
    cairo_set_source(cr, rim);
    cairo_fill(cr);
    cairo_pattern_destroy(rim);
    // The face covers 93 % of the radius and leaves the rest of the first disc visible as the
    // metal ring.
    cairo_arc(cr, c, c, r * 0.93, 0, 2 * M_PI);
    cairo_pattern_t* face = cairo_pattern_create_radial(c, c * 0.8, 0, c, c, r);
    cairo_pattern_add_color_stop_rgba(face, 0, 0.14, 0.15, 0.17, 0.92);
    cairo_pattern_add_color_stop_rgba(face, 1, 0.03, 0.03, 0.04, 0.92);
    cairo_set_source(cr, face);
    cairo_fill(cr);
    cairo_pattern_destroy(face);
}

void rpmDial(const std::string& name, const std::string& caption) {
    // Needle angles run from -157.5 (0 %) clockwise to +67.5 degrees (100 %),
    // leaving the lower right quarter free for the altitude and speed texts.
    const double S = 256, c = S / 2, r = S / 2 - 3;
    Painter p(256, 256);
    cairo_t* cr = p.cr();
    paintBezel(cr, c, r);
    // The scale sweeps 225 degrees. These limits must agree with the angles by which the needle is
    // turned, or the readings will be off.
    const double a0 = -157.5, a1 = 67.5;
    // Red band above 90 %.
    cairo_set_line_width(cr, r * 0.09);
    cairo_set_source_rgba(cr, 0.9, 0.15, 0.1, 0.9);
    // cairo measures angles from the +x axis, while the dial counts from straight up, hence the
    // -90. The band begins at -157.5 + 0.9 * 225 = 45 on the dial, which is -45 for cairo.
    double start = (a0 + (a1 - a0) * 0.9 - 90) * M_PI / 180, end = (a1 - 90) * M_PI / 180;
    cairo_arc(cr, c, c, r * 0.8, start, end);
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 0.2, 0.8, 0.3, 0.8);
    // The green band runs from 50 % up to the start of the red one, so the two meet without
    // overlapping.
    cairo_arc(cr, c, c, r * 0.8, (a0 + (a1 - a0) * 0.5 - 90) * M_PI / 180, start);
    cairo_stroke(cr);
    for (int i = 0; i <= 50; ++i) {
        // 51 ticks, one for every 2 %, are 4.5 degrees apart.
        double a = a0 + (a1 - a0) * i / 50;
        // Every fifth tick is a longer one with a number: i = 35 stands for 70 % and is labelled
        // 7, as the "x10 %" text explains.
        bool major = i % 5 == 0;
        double x0, y0, x1, y1;
        polar(c, c, r * (major ? 0.7 : 0.77), a, x0, y0);
        polar(c, c, r * 0.86, a, x1, y1);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_set_line_width(cr, major ? 4 : 1.6);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        // Stroked inside the loop because the width changes from tick to tick and cairo applies a
        // single width to a whole path.
        cairo_stroke(cr);
        if (major) {
            double tx, ty;
            polar(c, c, r * 0.57, a, tx, ty);
            drawText(cr, std::to_string(i / 5), tx, ty, S * 0.075, true, Align::Centre);
        }
    }
    cairo_set_source_rgba(cr, 0.85, 0.9, 1, 0.95);
    drawText(cr, caption, c - r * 0.08, c - r * 0.26, S * 0.06, true, Align::Centre);
    cairo_set_source_rgba(cr, 0.7, 0.75, 0.8, 0.9);
    drawText(cr, "x10 %", c - r * 0.08, c - r * 0.13, S * 0.042, false, Align::Centre);
    save(p, "pics/" + name);
}

void needleRpmPicture() {
    const double S = 256, c = S / 2;
    Painter p(256, 256);
    cairo_t* cr = p.cr();
    // The needle points straight up, the zero direction of polar, and turns about the picture's
    // centre. The tip is 110 pixels above the centre and the tail 22 below it.
    polygon(cr, {{c - 6, c + 22}, {c - 2.5, c - S * 0.4}, {c, c - S * 0.43}, {c + 2.5, c - S * 0.4}, {c + 6, c + 22}});
    cairo_pattern_t* g = cairo_pattern_create_linear(0, c - S * 0.43, 0, c + 22);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.35, 0.1);
    cairo_pattern_add_color_stop_rgb(g, 0.3, 1, 0.65, 0.2);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.95, 0.95);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_arc(cr, c, c, 13, 0, 2 * M_PI);
    cairo_pattern_t* hub = cairo_pattern_create_radial(c - 4, c - 4, 1, c, c, 13);
    cairo_pattern_add_color_stop_rgb(hub, 0, 0.9, 0.9, 0.92);
    cairo_pattern_add_color_stop_rgb(hub, 1, 0.25, 0.25, 0.28);
    cairo_set_source(cr, hub);
    cairo_fill(cr);
    cairo_pattern_destroy(hub);
    // The needle's tip lies well inside the remaining circle, so nothing of it is cut off.
    p.clearOutsideCircle(2);
    save(p, "pics/needleRPM.tga");
}

void orientationDial() {
    const double S = 128, c = S / 2, r = S / 2 - 2;
    Painter p(128, 128);
    cairo_t* cr = p.cr();
    paintBezel(cr, c, r);
    // Sky above, ground below the level line.
    cairo_save(cr);
    cairo_arc(cr, c, c, r * 0.9, 0, 2 * M_PI);
    // Confines the two rectangular gradients to the round face; the restore lifts the clip again
    // before the level line and the ticks are drawn.
    cairo_clip(cr);
    // An alpha of 0.75 lets the dark face shine through and mutes the colours, so the yellow
    // needles stand out.
    verticalGradient(cr, 0, 0, S, c, {0.12, 0.3, 0.55}, {0.3, 0.55, 0.85}, 0.75, 0.75);
    verticalGradient(cr, 0, c, S, c, {0.45, 0.3, 0.15}, {0.25, 0.16, 0.08}, 0.75, 0.75);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, c - r * 0.9, c);
    cairo_line_to(cr, c + r * 0.9, c);
    cairo_stroke(cr);
    for (int i = 0; i < 36; ++i) {
        double x0, y0, x1, y1;
        // Ticks every 10 degrees, with a longer and thicker one every 30.
        bool major = i % 3 == 0;
        polar(c, c, r * (major ? 0.74 : 0.82), i * 10.0, x0, y0);
        polar(c, c, r * 0.9, i * 10.0, x1, y1);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_set_line_width(cr, major ? 2.2 : 1);
        cairo_stroke(cr);
    }
    save(p, "pics/dialOrient.tga");
}

void attitudeNeedle(bool pitch) {
    // Pitch: the aircraft from the side, nose right (0 degrees is level).
    // Roll: from behind, wings level.
    const double S = 128, c = S / 2;
    Painter p(128, 128);
    cairo_t* cr = p.cr();
    cairo_save(cr);
    cairo_translate(cr, c, c);
    // A span of 2 units becomes about 92 of the 128 pixels, which leaves room for the aircraft to
    // turn inside the circle.
    cairo_scale(cr, S * 0.36, S * 0.36);
    if (pitch)
        pathAircraftSide(cr);
    else
        pathAircraftRear(cr);
    // Restored before the outline is stroked, so that its width of 1.5 means pixels and is not
    // multiplied by the scale of 46.
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 0.78, 0.1, 1);
    cairo_fill_preserve(cr);
    strokePath(cr, {0.1, 0.05, 0, 1}, 1.5);
    // Marks the centre of the picture, the point about which the needle turns.
    cairo_arc(cr, c, c, 2.5, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0.1, 0.05, 0, 1);
    cairo_fill(cr);
    p.clearOutsideCircle(2);
    save(p, pitch ? "pics/needlePitch.tga" : "pics/needleRoll.tga");
}

// --- Flag, window icon, cursor --------------------------------------------

void englishFlag() {
    // The Union Flag; shown 0.03 x 0.025 of the screen beside the others.
    const double W = 64, H = 32;
    Painter p(64, 32);
    cairo_t* cr = p.cr();
    cairo_set_source_rgb(cr, 0.0, 0.14, 0.49);
    cairo_paint(cr);
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, W, H);
    cairo_clip(cr);
    // The layers follow one another from back to front: white diagonals, red diagonals, white
    // cross, red cross. Another order would cover the wrong parts.
    cairo_set_line_width(cr, H * 0.2);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, W, H);
    cairo_move_to(cr, W, 0);
    cairo_line_to(cr, 0, H);
    cairo_stroke(cr);
    cairo_set_line_width(cr, H * 0.067);
    cairo_set_source_rgb(cr, 0.78, 0.06, 0.18);
    // The red saltire is offset (counterchanged) against the white.
    const double o = H * 0.033;
    // Each red arm runs only to the middle, because the left arms are shifted down by o and the
    // right arms up. The meeting point is hidden by the upright cross painted later.
    cairo_move_to(cr, 0, o);
    cairo_line_to(cr, W / 2, H / 2 + o);
    cairo_move_to(cr, W, H - o);
    cairo_line_to(cr, W / 2, H / 2 - o);
    // The flag is twice as wide as it is high, so moving the end by 2 * o along the edge shifts
    // the diagonal by o vertically, the same as for the other arms.
    cairo_move_to(cr, W - o * 2, 0);
    cairo_line_to(cr, W / 2, H / 2 - o);
    cairo_move_to(cr, o * 2, H);
    cairo_line_to(cr, W / 2, H / 2 + o);
    cairo_stroke(cr);
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, W / 2 - H * 0.167, 0, H * 0.333, H);
    // Both bars of the cross go into one path, so the overlap in the middle is filled once.
    cairo_rectangle(cr, 0, H / 2 - H * 0.167, W, H * 0.333);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.78, 0.06, 0.18);
    cairo_rectangle(cr, W / 2 - H * 0.1, 0, H * 0.2, H);
    cairo_rectangle(cr, 0, H / 2 - H * 0.1, W, H * 0.2);
    cairo_fill(cr);
    save(p, "languages/English.tga");
}

void windowIcon() {
    // The picture has exactly the size of the icon's design units, so no scaling is needed.
    Painter p(APP_ICON_SIZE, APP_ICON_SIZE);
    paintAppIcon(p.cr());
    save(p, "pics/windowIcon.tga");
}

void cursorPicture() {
    // An arrow with its hot spot at the top-left pixel.
    Painter p(32, 32);
    cairo_t* cr = p.cr();
    // The tip at (1, 1) leaves room for the outline, which extends 0.7 pixels beyond the shape.
    polygon(cr, {{1, 1}, {1, 23}, {6.5, 18}, {10.5, 27}, {14, 25.5}, {10, 17}, {17, 16.5}});
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1.4);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    save(p, "pics/cursor.tga");
}

} // namespace

// Returns 2 for wrong usage, 1 when at least one picture could not be written and 0 when all were.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <content folder>\n", argv[0]);
        return 2;
    }
    // Must come before the first picture, since save builds its paths from it.
    outDir = argv[1];

    buttonPicture("button.tga", 0);
    buttonPicture("okButton.tga", 1);
    buttonPicture("cancelButton.tga", 2);
    tabPicture();
    checkBoxPicture(false);
    checkBoxPicture(true);
    dividerPicture(true);
    dividerPicture(false);
    arrowButtonPicture(true);
    arrowButtonPicture(false);
    blackPicture();
    sliderPictures();

    // The thumbs are square in screen fractions, which on a 4:3 screen means 4:3 in shape.
    const double thumbAspect = 4.0 / 3.0;
    // The order is the numbering of the files: iconAircraft becomes menuThumb1.tga and iconHelp
    // menuThumb9.tga. Moving an entry changes which page shows which icon.
    const Icon thumbs[9] = {iconAircraft, iconLandscape, iconTransmitter, iconWind, iconFailures, iconGraphics,
        iconSound, iconKeys, iconHelp};
    for (int i = 0; i < 9; ++i)
        iconPicture("pics/menuThumb" + std::to_string(i + 1) + ".tga", thumbs[i], thumbAspect, false);
    // Return of the pause menu: 0.1 x 0.125 of a 4:3 screen. Its Exit button
    // shares "button_exit.tga" with the main menu.
    iconPicture("pics/button_return.tga", iconReturn, 0.4 / 0.375, true);
    // The main menu circle: 0.1 x 0.12.
    const double mainAspect = 0.4 / 0.36;
    iconPicture("pics/button_onepilot.tga", iconOnePilot, mainAspect, true);
    iconPicture("pics/button_twopilots.tga", iconTwoPilots, mainAspect, true);
    iconPicture("pics/button_spanner.tga", iconSpanner, mainAspect, true);
    iconPicture("pics/button_whiteKnight.tga", iconWhiteKnight, mainAspect, true);
    iconPicture("pics/button_tutorial.tga", iconTutorial, mainAspect, true);
    iconPicture("pics/button_credits.tga", iconCredits, mainAspect, true);
    // The same drawing as the ninth thumb, here on a round face and with the main menu's aspect.
    iconPicture("pics/button_help.tga", iconHelp, mainAspect, true);
    iconPicture("pics/button_exit.tga", iconExit, mainAspect, true);

    logoSheet();
    tickCrossPicture(true);
    tickCrossPicture(false);
    switchPicture(true);
    switchPicture(false);
    wizardArrowPicture();
    wizardTransmitterPicture();

    mainBackground();
    menuBackdrop();
    creditsBackground();
    exitBackground();
    darkGreenPicture();
    envMapPicture();

    loadingPicture();
    transmitterSheets();
    windArrowPicture();
    rpmDial("dialRPM.tga", "RPM");
    // Both dials share scale and bands and differ only in file name and caption, so one needle
    // picture fits either.
    rpmDial("dialrotorRPM.tga", "ROTOR");
    needleRpmPicture();
    orientationDial();
    attitudeNeedle(true);
    attitudeNeedle(false);

    englishFlag();
    windowIcon();
    cursorPicture();

    // Comes after the last picture, because many of them draw text and need the fonts until then.
    releaseFonts();
    return failures == 0 ? 0 : 1;
}
