#pragma once
// Part meshes of the shipped aircraft, built with the program's mesh builder:
// lofted fuselages, tapered lifting panels, propellers and rotor blades with
// their spinning discs, wheels and skids. Every mesh is in its part's own
// coordinates (x right along the span, y up, z forward), with its origin where
// the part's forces act.

#include "host/xfile/MeshBuilder.h"

#include <vector>

namespace vxtools {

using vx::MeshData;
using vx::Vector3;
using vx::XMaterial;

// Appends b to a (materials, vertices, triangles).
void appendMesh(MeshData& a, const MeshData& b);
// Every vertex and normal turned by the proper rotation taking x, y, z to the
// given axes (each a unit axis or its negative).
void rotateAxes(MeshData& mesh, const Vector3& newX, const Vector3& newY, const Vector3& newZ);
void translate(MeshData& mesh, const Vector3& by);

// A rounded fuselage section: a superellipse of the given half width and
// half height at each station.
struct FuselageStation {
    float z, y, halfWidth, halfHeight;
};
MeshData fuselage(const std::vector<FuselageStation>& stations, const XMaterial& material);

// A lifting panel with its span along x from -span/2 to span/2, root at the
// given end, chord tapering linearly to the tip; the quarter-chord line runs
// through the origin along x. Thickness is a fraction of the local chord.
MeshData panel(float span, float rootChord, float tipChord, float thickness, bool rootAtPositiveX,
               const XMaterial& material);

// Blades along +x and -x in the x-z plane (the shaft is y), with a hub.
MeshData blades(float radius, float rootChord, float tipChord, int bladeCount, const XMaterial& blade,
                const XMaterial& hub);
// The see-through disc drawn while the rotor spins.
MeshData disc(float radius, float thickness, const XMaterial& material);
// A wheel on an axle along x, centred on the origin, with a strut of the
// given length rising from the hub.
MeshData wheel(float radius, float width, float strutLength, const XMaterial& tyre, const XMaterial& strut);
// A box with its centre at the origin.
MeshData box(const Vector3& size, const XMaterial& material);
// Two runners at x = +-halfTrack, y = 0, with two cross tubes rising by height.
MeshData skids(float halfTrack, float length, float height, const XMaterial& material);

} // namespace vxtools
