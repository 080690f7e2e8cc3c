#pragma once
// The flying field both landscape generators build from: a 2 x 2 km
// heightfield (a flat mown strip and pilot area at the centre, gentle fields,
// a ridge to the north for slope soaring, hills at the edges, a small lake),
// its surface layers and baked lighting, the buildings, trees and windmill,
// and the sun they are all lit by. +x is east, +z north, y up.
//
// The terrain repeats beyond its edges (the scene tiles it), so the edge band
// is made only of terms periodic over the terrain's size.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/math/Vector.h"

namespace field {

using vx::Vector3;

constexpr float kHalfSize = 1000.0f;          // the terrain spans -1000..1000 m in x and z
constexpr float kSize = 2 * kHalfSize;
constexpr int kCells = 128;                   // 15.6 m grid
constexpr int kPatchCells = 16;               // 8 x 8 patches of 289 vertices
constexpr int kPatches = kCells / kPatchCells;
constexpr float kCellSize = kSize / kCells;
constexpr float kWaterLevel = -1.0f;

inline const char* const kLandscapeName = "Ridgefield";
// The sky dome's radius and height, as its scene block gives them.
constexpr float kDomeRadius = 3000, kDomeHeight = 900;
// The photographic twin: the horizon's fraction down the photographs, the
// elevation a photograph's height covers and the view's width, in degrees.
constexpr float kPhotoHorizon = 0.6f, kPhotoVertical = 90, kPhotoFieldOfView = 54;

// The splat layers in drawing order.
enum Layer { GRASS, CROP, MOWN, DIRT, ROCK, LAYER_COUNT };
inline const char* const kLayerNames[LAYER_COUNT] = {"grass", "crop", "mown", "dirt", "rock"};

struct Colour {
    float r = 0, g = 0, b = 0;
};

// A house-like block: walls and a gabled roof whose ridge runs along the
// building's local x; its doors (if any) face local -z.
struct Building {
    std::string model;                         // file name of the mesh, "hangar.x"
    float x = 0, z = 0, heading = 0;           // heading in radians about y
    float width = 0, depth = 0, wallHeight = 0, roofHeight = 0;
    Colour wall, roof;
    bool hangarDoors = false;
    bool chimney = false;
};

struct Tree {
    float x = 0, z = 0, height = 0;
};

struct StartPoint {
    Vector3 position, direction;
    int flag = 1;
};

struct Thermal {
    Vector3 bottom, top;
    float bottomRadius = 0, topRadius = 0;
};

struct AmbientSound {
    std::string file;
    int shape = 1;                             // 1 sphere, 2 box
    Vector3 position;
    float radius = 0;
    Vector3 size;
    int minInterval = 0, maxInterval = 0;      // both 0: looped
};

class FieldDesign {
public:
    FieldDesign();

    // Height of the grid surface (what the meshes show) and of the analytic field.
    float height(float x, float z) const;
    float gridHeight(int i, int k) const { return heights_[std::size_t(i) * (kCells + 1) + std::size_t(k)]; }
    Vector3 normal(float x, float z) const;
    // Cover of each layer at a point, 0 to 1 (grass is the ground everywhere else).
    std::array<float, LAYER_COUNT> layerCover(float x, float z) const;
    // Lighting baked into the terrain textures (the terrain is drawn unlit):
    // ambient plus the sun on the slope, 0.85 on level ground, 1 at most.
    float shade(float x, float z) const;
    // 0 lit to 1 in full shadow, from rays towards the sun over the terrain,
    // the buildings and the tree crowns.
    float shadow(float x, float z) const;
    // The colour the far terrain shows (base texture), unshaded.
    Colour groundColour(float x, float z) const;

    // Unit vector towards the sun and its position for the scene's light block.
    Vector3 sunDirection() const { return sunDirection_; }
    Vector3 sunPosition() const { return sunDirection_ * 1000.0f; }

    const std::vector<Building>& buildings() const { return buildings_; }
    const std::vector<Tree>& trees() const { return trees_; }
    Vector3 windmillHub() const { return windmillHub_; }
    float windmillHubHeight() const { return 14.0f; }
    Vector3 lakeCentre() const { return {-430.0f, kWaterLevel, -420.0f}; }
    float lakeRadius() const { return 75.0f; }
    // The chimney top of the clubhouse, where its smoke rises.
    Vector3 chimneyTop() const;
    // Start lists 0 to 3 (categories 1, 3, 2 and water aircraft).
    const std::array<std::vector<StartPoint>, 4>& startLists() const { return starts_; }
    const std::vector<Thermal>& thermals() const { return thermals_; }
    const std::vector<AmbientSound>& sounds() const { return sounds_; }
    // Where the pilot stands: 10 m behind the first start, eye 1.7 m above the ground.
    Vector3 pilotEye() const;
    // Heading of the first start (radians from +z towards +x).
    float pilotHeading() const;

private:
    float naturalHeight(float x, float z) const;
    float heightWithBuildings(float x, float z) const;

    std::vector<float> heights_;
    Vector3 sunDirection_;
    std::vector<Building> buildings_;
    std::vector<Tree> trees_;
    Vector3 windmillHub_;
    std::array<std::vector<StartPoint>, 4> starts_;
    std::vector<Thermal> thermals_;
    std::vector<AmbientSound> sounds_;
};

// Deterministic noise for the generators: 0 to 1 per integer lattice point,
// and smooth value noise periodic over `period` lattice cells.
float latticeValue(int x, int y, std::uint32_t seed);
float periodicNoise(float u, float v, int period, std::uint32_t seed);

float smoothstep(float edge0, float edge1, float x);

// How far from the centre of the dome texture the dome's point at angle
// `theta` from the zenith lies: 0.05 at the top to 0.5 at the rim.
float domeTextureRadius(float theta);

} // namespace field
