// SceneBase: the second camera view, a narrow picture of one of pilot 0's
// cameras in a corner of the screen, framed in white on its inner edges.

#include <algorithm>

#include "host/gfx/GfxDevice.h"
#include "host/math/Math.h"
#include "platform/Canvas.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"
#include "world/SceneBase.h"
#include "world/ScopedViewPass.h"

namespace vx {

namespace {

// 18 degrees from top to bottom.
constexpr float SECOND_VIEW_FIELD = PI / 10;

// The inset's two edges that face the middle of the screen.
void frameInnerEdges(Canvas& canvas, int corner, int x, int y, int w, int h)
{
    const int right = x + w - 1, bottom = y + h - 1;
    // Corner 0 is top right, 1 bottom right, 2 bottom left and 3 top left, so a picture on the
    // right shows its left edge and one at the bottom its top edge.
    const bool leftEdge = corner == 0 || corner == 1;
    const bool topEdge = corner == 1 || corner == 2;
    if (leftEdge)
        canvas.drawLine(x, y, x, bottom);
    else
        canvas.drawLine(right, y, right, bottom);
    if (topEdge)
        canvas.drawLine(x, y, right, y);
    else
        canvas.drawLine(x, bottom, right, bottom);
}

} // namespace

void SceneBase::renderMulticam(Renderer* renderer)
{
    if (multicamSize <= 0 || !renderer)
        return;
    GfxDevice* device = renderer->device();
    GfxViewport screen;
    device->getViewport(screen);
    // A larger setting makes a smaller picture: 1 divides the screen by 2.5, 2 by 3, so 1920 x
    // 1080 at setting 2 gives 640 x 360.
    const float divisor = float(multicamSize) * 0.5f + 2.0f;
    const auto w = std::uint32_t(float(screen.width) / divisor);
    const auto h = std::uint32_t(float(screen.height) / divisor);
    if (w == 0 || h == 0)
        return;
    const int corner = std::clamp(multicamCorner, 0, 3);
    const std::uint32_t x = corner == 0 || corner == 1 ? screen.width - w : 0;
    const std::uint32_t y = corner == 1 || corner == 2 ? screen.height - h : 0;
    {
        // The block ends the pass. The screen viewport was read before it, since the pass works
        // under the small one.
        ScopedViewPass pass(*this, renderer, ScopedViewPass::SECOND_VIEW);
        device->setViewport(GfxViewport{screen.x + x, screen.y + y, w, h, 0.0f, 1.0f});
        pass.clear();
        // Width and height share one divisor, so the screen's aspect ratio also fits the inset,
        // apart from the fraction lost in rounding down.
        renderer->setProjectionTransform(
            matrixPerspectiveFovLH(SECOND_VIEW_FIELD, float(screen.width) / float(screen.height), nearClip, farClip));

        const PilotView& v = views[0];
        const int mode = std::clamp(multicamMode, 0, CAMERA_MODE_COUNT - 1);
        const Vector3 eye = v.cameraEye[mode];
        Vector3 at = v.cameraAt[mode];
        Matrix view = v.viewMatrices[mode];
        // This mode aims at a target of its own, so the stored matrix, made for another look
        // point, can't be used and is rebuilt from the same eye.
        if (mode == CAMERA_STAND) {
            at = secondViewTarget;
            view = matrixLookAtLH(eye, at, Vector3(0, 1, 0));
        }
        renderScene(renderer, view, eye, at, at - eye);

        // Drawn after the scene so that the lines lie on top of it; without a canvas or a lock the
        // picture just stays unframed.
        Canvas* canvas = renderer->graphicsDevice() ? renderer->graphicsDevice()->backBufferCanvas() : nullptr;
        if (canvas && canvas->lockCanvas() == GFX_OK) {
            canvas->setColourArgb(255, 255, 255, 255);
            frameInnerEdges(*canvas, corner, int(screen.x + x), int(screen.y + y), int(w), int(h));
            canvas->unlockCanvas();
        }
    }
}

} // namespace vx
