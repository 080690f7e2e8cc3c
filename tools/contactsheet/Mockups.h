#pragma once
// Screens composed the way the menus and the flight place the pictures
// (positions in fractions of an 800 x 600 back buffer), to judge the artwork
// in use rather than one picture at a time.

#include <cairo.h>

#include <string>

namespace vxtools {

// Draws the main menu, an option page of the pause menu and the flight
// display side by side; pictures are read from the content folder.
cairo_surface_t* drawMockups(const std::string& contentDir);

} // namespace vxtools
