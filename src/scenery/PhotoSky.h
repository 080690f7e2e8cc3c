#pragma once
// The panorama of a photographic landscape: six photographs around the pilot,
// photograph k covering headings 60 (k - 1) to 60 k degrees (heading 0 looks
// along +z, 90 along +x), drawn as full-height screen quads behind the scene.

#include <array>
#include <memory>
#include <vector>

#include "host/math/Vector.h"
#include "world/SceneRender.h"

namespace vx {

class GraphicsDevice;
class ScreenElement;
class UiTexture;

inline constexpr int PHOTO_COUNT = 6;

// One photograph's share of the view: its quad's left and right x in
// pixels and its texture window.
struct PhotoQuad {
    int photo = 0; // 0 to 5
    float left = 0, right = 0;
    float uLeft = 0, uRight = 0;
    float vTop = 0, vBottom = 0;
};

class PhotoSky : public Panorama {
public:
    PhotoSky();
    ~PhotoSky() override;
    PhotoSky(const PhotoSky&) = delete;
    PhotoSky& operator=(const PhotoSky&) = delete;

    // f: how far down the photographs the horizon lies; x: the elevation
    // angle (degrees) a photograph's height covers.
    void setPitchRange(float horizonFraction, float verticalExtent);
    // Held within the pitch range.
    void setPitch(float angle);
    // Owns the photographs from now on (null where one is missing), each
    // shown by a full-screen element (none without a device).
    void buildPhotoElements(std::array<std::unique_ptr<UiTexture>, PHOTO_COUNT> photos,
                            GraphicsDevice* graphicsDevice);
    // The photographs a viewport of width x height pixels shows at the
    // current heading and pitch, left to right.
    std::vector<PhotoQuad> visibleQuads(float width, float height) const;
    // Nothing without the first photograph; a missing other one leaves its
    // part of the view to the clear colour.
    void drawPhotoSky(GraphicsDevice* graphicsDevice);

    float panoramaFieldOfView() const override { return fieldOfView; }
    float lowestPitch() const override { return minimumPitch; }
    float highestPitch() const override { return maximumPitch; }
    void drawPanorama(GraphicsDevice* graphicsDevice, const Vector3& eye, const Vector3& at) override;

    float heading = 0;
    float pitch = 0;
    float minimumPitch = -50;
    float maximumPitch = 50;
    float horizonFraction = 0.66f;
    float verticalExtent = 100;
    float fieldOfView = 54;
    std::array<std::unique_ptr<UiTexture>, PHOTO_COUNT> photographs;
    std::array<std::unique_ptr<ScreenElement>, PHOTO_COUNT> photoElements;
};

// Degrees in [0, 360): the direction from `from` to `to` in the x-z plane,
// 0 along +z and 90 along +x; 0 when the points share x and z.
float headingDegrees(const Vector3& from, const Vector3& to);
// Degrees above (positive) or below the horizontal of the direction from
// `from` to `to`; 0 when the points coincide.
float elevationDegrees(const Vector3& from, const Vector3& to);

} // namespace vx
