#pragma once
// Private to host/gfx: the GL context shared by a device and its resources.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "host/gfx/GfxDevice.h"

struct SDL_Window;

namespace vx {

struct GfxContext {
    void* gl = nullptr; // SDL_GLContext
    SDL_Window* window = nullptr;
    // Cleared when the device goes; resources released later free only memory.
    bool alive = false;
    // A framebuffer for reading and writing single colour surfaces.
    GLuint utilityFramebuffer = 0;
    GfxStats stats;
    bool pixelsStayInGl = true;
};

struct GlPixelFormat {
    GLint internalFormat;
    GLenum format;
    GLenum type;
};

// How texels of a format are handed to GL; false for formats GL is not given.
bool glPixelFormat(GfxFormat format, GlPixelFormat& out);

} // namespace vx
