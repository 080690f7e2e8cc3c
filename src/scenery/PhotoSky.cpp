/*
 * Turns a view direction into textured screen quads cut from six photographs laid side by side
 * around the compass. Each frame drawPanorama derives heading and pitch from the eye and its
 * target, visibleQuads works out which slices of the photographs fill the viewport, and
 * drawPhotoSky copies those slices into the vertices of the prepared elements. The photographs and
 * elements come from buildPhotoElements, which has to run before there is anything to show.
 * setPitchRange belongs before setPitch, because the limits it stores are the ones the pitch is
 * clamped to.
 */
#include "scenery/PhotoSky.h"

#include <algorithm>
#include <cmath>

#include "host/math/Math.h"
#include "platform/GraphicsDevice.h"
#include "widgets/ScreenElement.h"
#include "widgets/UiTexture.h"

namespace vx {

namespace {

constexpr float DEGREES = 180.0f / PI;

// The scene may set any heading: it is taken into [0, 360) before it picks a photograph.
float wrapHeading(float heading)
{
    // NaN or infinity would pass through fmod as NaN, and visibleQuads converts the result to an
    // int index.
    if (!std::isfinite(heading))
        return 0;
    float wrapped = std::fmod(heading, 360.0f);
    // fmod keeps the sign of its argument: -30 stays -30 and becomes 330 here.
    if (wrapped < 0)
        wrapped += 360.0f;
    // A tiny negative such as -0.000001 plus 360 rounds to exactly 360 in a float, so it is folded
    // to 0.
    return wrapped < 360.0f ? wrapped : 0.0f;
}

} // namespace

PhotoSky::PhotoSky() = default;

PhotoSky::~PhotoSky()
{
    for (auto& element : photoElements)
        element.reset();
    for (auto& photo : photographs)
        photo.reset();
}

// The limits lie verticalExtent apart: 0.66 and 100 give -34 to 66 degrees. A pitch stored earlier
// is not clamped again until the next setPitch.
void PhotoSky::setPitchRange(float f, float x)
{
    horizonFraction = f;
    verticalExtent = x;
    minimumPitch = -(1 - f) * x;
    maximumPitch = f * x;
}

void PhotoSky::setPitch(float angle) { pitch = std::clamp(angle, minimumPitch, maximumPitch); }

void PhotoSky::buildPhotoElements(std::array<std::unique_ptr<UiTexture>, PHOTO_COUNT> photos,
                                  GraphicsDevice* graphicsDevice)
{
    // The old elements were built on raw pointers to the old photographs, so they go before the
    // array is replaced.
    for (auto& element : photoElements)
        element.reset();
    photographs = std::move(photos);
    // Without a device there is nothing to draw with (a loader run headless).
    if (!graphicsDevice)
        return;
    for (int k = 0; k < PHOTO_COUNT; ++k)
        photoElements[size_t(k)] = std::make_unique<ScreenElement>(0.0f, 0.0f, 1.0f, 1.0f, graphicsDevice,
                                                                   photographs[size_t(k)].get(), nullptr);
}

// Example: heading 0, field of view 54, 800 x 600. The view starts at 0.925 of the circle, so
// first is 5 and o is 0.55; photograph 5 fills x 0 to 400 and photograph 0, reached through the
// modulo, fills 400 to 800.
std::vector<PhotoQuad> PhotoSky::visibleQuads(float width, float height) const
{
    std::vector<PhotoQuad> quads;
    // Written as negated comparisons so that NaN is turned away too.
    if (!(width > 0) || !(height > 0) || !(fieldOfView > 0) || !(verticalExtent > 0))
        return quads;
    const float a = fieldOfView / 360;
    const float s = fieldOfView * (height / width) / verticalExtent;
    // p is the height of the view centre, measured up from the photograph's bottom edge. Pitch 0
    // in a range of -34 to 66 gives 0.34, which puts the centre at v = 0.66.
    float p = (pitch - minimumPitch) / (maximumPitch - minimumPitch);
    // Max before min: a span above 1 inverts the bounds and ends at 1 - s/2,
    // showing the photograph from its top edge.
    p = std::min(std::max(p, s / 2), 1 - s / 2);
    const float vTop = 1 - p - s / 2;
    const float vBottom = vTop + s;

    float t = wrapHeading(heading) / 360 - a / 2;
    if (t < 0)
        t += 1;
    const float c = 6 * a;
    const int first = int(6 * t);
    const int last = int(6 * (t + a));
    const float o = 6 * t - float(first);
    const int texels = photographs[0] ? photographs[0]->textureWidth() : 0;
    // Half a texel, by which inner joins are inset so that filtering does not reach past a
    // photograph's edge. The first photograph's width serves for all six.
    const float h = texels > 0 ? 0.5f / float(texels) : 0.0f;
    for (int k = 0; k <= last - first; ++k) {
        const float b0 = std::max(float(k), o);
        const float b1 = std::min(float(k + 1), o + c);
        PhotoQuad q;
        q.photo = (first + k) % PHOTO_COUNT;
        q.left = (b0 - o) * width / c;
        q.right = (b1 - o) * width / c;
        // Just the outer edges of the view take their exact position; an edge where two
        // photographs meet takes the inset.
        q.uLeft = k == 0 ? o : h;
        q.uRight = o + c <= float(k + 1) ? o + c - float(k) : 1 - h;
        q.vTop = vTop;
        q.vBottom = vBottom;
        quads.push_back(q);
    }
    return quads;
}

void PhotoSky::drawPhotoSky(GraphicsDevice* graphicsDevice)
{
    if (!photographs[0] || !graphicsDevice || !graphicsDevice->device())
        return;
    GfxViewport viewport;
    graphicsDevice->device()->getViewport(viewport);
    for (const PhotoQuad& q : visibleQuads(float(viewport.width), float(viewport.height))) {
        ScreenElement* element = photoElements[size_t(q.photo)].get();
        if (!element || !photographs[size_t(q.photo)])
            continue;
        ScreenVertex* v = element->quadVertices();
        v[CORNER_TOP_LEFT].x = v[CORNER_BOTTOM_LEFT].x = q.left;
        v[CORNER_TOP_RIGHT].x = v[CORNER_BOTTOM_RIGHT].x = q.right;
        v[CORNER_TOP_LEFT].u = v[CORNER_BOTTOM_LEFT].u = q.uLeft;
        v[CORNER_TOP_RIGHT].u = v[CORNER_BOTTOM_RIGHT].u = q.uRight;
        v[CORNER_TOP_LEFT].v = v[CORNER_TOP_RIGHT].v = q.vTop;
        v[CORNER_BOTTOM_LEFT].v = v[CORNER_BOTTOM_RIGHT].v = q.vBottom;
        element->drawElement(graphicsDevice, 0xFFFFFFFFu);
    }
}

void PhotoSky::drawPanorama(GraphicsDevice* graphicsDevice, const Vector3& eye, const Vector3& at)
{
    heading = headingDegrees(eye, at);
    setPitch(elevationDegrees(eye, at));
    drawPhotoSky(graphicsDevice);
}

float headingDegrees(const Vector3& from, const Vector3& to)
{
    // Height is dropped, so the heading does not depend on how steep the direction is. acos yields
    // 0 to 180, and the sign of x picks the half: due -x gives 90, turned into 270.
    const Vector3 d(to.x - from.x, 0, to.z - from.z);
    if (vector3LengthSq(d) == 0.0f)
        return 0;
    const Vector3 n = vector3Normalize(d);
    const float angle = std::acos(std::clamp(n.z, -1.0f, 1.0f)) * DEGREES;
    // A direction a hair west of +z rounds to an angle of 0, not to 360.
    const float heading = n.x < 0 ? 360.0f - angle : angle;
    return heading < 360.0f ? heading : 0.0f;
}

float elevationDegrees(const Vector3& from, const Vector3& to)
{
    const Vector3 d = vector3Normalize(to - from);
    if (vector3LengthSq(d) == 0.0f)
        return 0;
    // The angle between the direction and its own horizontal part, signed by y. Straight up has no
    // horizontal part, so the dot product is 0 and the result 90; this counts on a zero vector
    // normalizing to zero, as the test above does.
    const Vector3 h = vector3Normalize(Vector3(d.x, 0, d.z));
    const float angle = std::acos(std::clamp(vector3Dot(d, h), -1.0f, 1.0f)) * DEGREES;
    return d.y < 0 ? -angle : angle;
}

} // namespace vx
