/*
 * Checks reading and writing of .x mesh text, ray intersection, buffer locking and procedural mesh
 * building. The parsing tests feed short literal files, or one fixture on disk, to the reader and
 * compare the flat vertex, index, attribute and material arrays it fills. The round-trip tests
 * pass builder output or a loaded mesh through the writer and read it back. The intersection test
 * compares XMesh with a slow double-precision solver defined here. Tests share only the fixture
 * path and the small helpers, so each one can run alone and in any order.
 */
#include "host/math/Math.h"
#include "host/xfile/MeshBuilder.h"
#include "host/xfile/XMesh.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

using namespace vx;

namespace {

const std::string ROOF = std::string(VOLANTRIX_TEST_DATA) + "/xfile/roof.x";

// Binary mode keeps the bytes as they are on disk, so positions found in the text are file
// offsets. A file that can't be opened yields an empty string rather than an error, which is why
// the caller asserts that the text is not empty.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A local generator, so the tests do not depend on the program's own.
struct TestRandom {
    // Acts as the seed: two instances started with the same value give the same sequence.
    uint32_t state;
    float uniform(float lo, float hi)
    {
        // The unsigned product wraps modulo 2^32, which is the generator's modulus. Dropping the
        // low 8 bits leaves a 24-bit number, which a float holds exactly, so the fraction is at
        // least 0 and below 1.
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(state >> 8) / float(1u << 24);
    }
};

Vector3 position(const MeshVertex& v) { return {v.x, v.y, v.z}; }
Vector3 normal(const MeshVertex& v) { return {v.nx, v.ny, v.nz}; }

// Reports each component separately, so a failure shows which axis is off. The default tolerance
// suits expected values written with six decimals, such as 0.447214 for 1/sqrt(5).
void expectNear(const Vector3& a, const Vector3& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST(XFile, RoofFixtureFlattensFrameSplitsNormalsAndReadsMaterials)
{
    MeshData m;
    ASSERT_EQ(readXFile(ROOF, m), 0);

    // The quad becomes a fan; position 0, 1 and 4 each meet faces of other
    // normals and are split into extra vertices after the five positions.
    ASSERT_EQ(m.vertices.size(), 10u);
    // The quad gives (0,1,2) and (0,2,3). The two triangles then use vertices 5 to 9, which repeat
    // positions 0, 1, 1, 4 and 2 with their own normals, while vertex 4 keeps the normal of the
    // first triangle that uses it.
    EXPECT_EQ(m.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 5, 4, 6, 7, 8, 9}));
    // Three faces, two material entries: the last entry repeats.
    EXPECT_EQ(m.attributes, (std::vector<uint32_t>{0, 0, 1, 1}));

    // Rows 0 to 4 are the file's positions in their order, rows 5 to 9 the added copies. The
    // slanted normals follow from the winding: for face (5,4,6) the edges (0.5,1,0.5) and (1,0,0)
    // have the cross product (0,0.5,-1), which normalizes to (0,0.447214,-0.894427).
    const struct {
        int vertex;
        Vector3 position, normal;
        float u, v;
    } expected[] = {
        {0, {10, 0, 0}, {0, -1, 0}, 0, 0},
        {1, {11, 0, 0}, {0, -1, 0}, 1, 0},
        {2, {11, 0, 1}, {0, -1, 0}, 1, 1},
        {3, {10, 0, 1}, {0, -1, 0}, 0, 1},
        {4, {10.5f, 1, 0.5f}, {0, 0.447214f, -0.894427f}, 0.5f, 0.5f},
        {5, {10, 0, 0}, {0, 0.447214f, -0.894427f}, 0, 0},
        {6, {11, 0, 0}, {0, 0.447214f, -0.894427f}, 1, 0},
        {7, {11, 0, 0}, {0.894427f, 0.447214f, 0}, 1, 0},
        {8, {10.5f, 1, 0.5f}, {0.894427f, 0.447214f, 0}, 0.5f, 0.5f},
        {9, {11, 0, 1}, {0.894427f, 0.447214f, 0}, 1, 1},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.vertex);
        const MeshVertex& v = m.vertices[size_t(e.vertex)];
        expectNear(position(v), e.position);
        expectNear(normal(v), e.normal);
        // Exact comparison works here because 0, 0.5 and 1 have exact float values and texture
        // coordinates are not touched by the frame transform.
        EXPECT_EQ(v.u, e.u);
        EXPECT_EQ(v.v, e.v);
    }

    // Has to be fatal, since the references below index both entries.
    ASSERT_EQ(m.materials.size(), 2u);
    const XMaterial& red = m.materials[0];
    EXPECT_EQ(red.material.diffuse, (GfxColourValue{1, 0, 0, 1}));
    EXPECT_EQ(red.material.power, 20);
    EXPECT_EQ(red.material.specular, (GfxColourValue{1, 1, 1, 1}));
    EXPECT_EQ(red.material.emissive, (GfxColourValue{0, 0, 0, 1}));
    EXPECT_EQ(red.textureFileName, "wood.bmp");
    const XMaterial& blue = m.materials[1];
    EXPECT_EQ(blue.material.diffuse, (GfxColourValue{0, 0, 1, 0.5f}));
    EXPECT_EQ(blue.material.power, 5);
    EXPECT_EQ(blue.material.specular, (GfxColourValue{0.25f, 0.25f, 0.25f, 1}));
    EXPECT_EQ(blue.material.emissive, (GfxColourValue{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(blue.textureFileName, "Sky.BMP");
}

TEST(XFile, WritersPunctuationHabitsReadAlike)
{
    // One triangle and one quad with a material, as different writers lay it out.
    const char* variants[] = {
        // The common layout: ';' after values, ',' between records, ';;' at the end.
        "xof 0303txt 0032\nMesh m {\n 4;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 1.0;0.0;1.0;,\n 0.0;0.0;1.0;;\n"
        " 2;\n 3;0,2,1;,\n 4;0,3,2,1;;\n MeshMaterialList {\n  1;\n  2;\n  0,\n  0;;\n"
        "  Material {\n   0.5;0.5;0.5;1.0;;\n   8.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n  }\n }\n}\n",
        // Everything on one line, no blanks, single closing semicolons.
        "xof 0302txt 0064Mesh{4;0;0;0;,1;0;0;,1;0;1;,0;0;1;;2;3;0;2;1;,4;0;3;2;1;;"
        "MeshMaterialList{1;2;0;0;Material{.5;.5;.5;1;8;0;0;0;0;0;0;}}}",
        // Blanks only, no separators at all, comments of both kinds.
        "xof 0303txt 0032\r\n# comment\r\nMesh {\r\n 4 // vertices\r\n 0 0 0 1 0 0 1 0 1 0 0 1\r\n 2 3 0 2 1 4 0 3 2 1\r\n"
        " MeshMaterialList { 1 2 0 0 Material { 5e-1 0.5 +0.5 1 8 0 0 0 0 0 0 } } }\r\n",
        // Commas everywhere, a GUID after the name, a trailing stray semicolon.
        "xof 0303txt 0032 Mesh m <00000000-0000-0000-0000-000000000000> { 4, 0,0,0, 1,0,0, 1,0,1, 0,0,1,"
        " 2, 3,0,2,1, 4,0,3,2,1, MeshMaterialList { 1, 2, 0, 0, Material { 0.5,0.5,0.5,1, 8, 0,0,0, 0,0,0 } } } ;",
    };
    // The first layout is checked against literal values, then serves as the yardstick for the
    // others. An error in how it is read would otherwise be repeated unnoticed in the comparisons.
    MeshData first;
    ASSERT_EQ(parseXFile(variants[0], first), 0);
    ASSERT_EQ(first.vertices.size(), 4u);
    // The triangle keeps its order 0,2,1. The quad 0,3,2,1 is fanned from its first corner into
    // (0,3,2) and (0,2,1).
    EXPECT_EQ(first.indices, (std::vector<uint16_t>{0, 2, 1, 0, 3, 2, 0, 2, 1}));
    EXPECT_EQ(first.materials.at(0).material.diffuse, (GfxColourValue{0.5f, 0.5f, 0.5f, 1}));
    // No normals in the file: computed from the faces (all face up).
    for (const MeshVertex& v : first.vertices)
        expectNear(normal(v), {0, 1, 0});
    for (size_t i = 1; i < std::size(variants); ++i) {
        SCOPED_TRACE(i);
        MeshData m;
        ASSERT_EQ(parseXFile(variants[i], m), 0);
        // Vertices are compared exactly, computed normals included: spellings such as .5, 5e-1 and
        // +0.5 must end up as the same float.
        EXPECT_EQ(m.vertices, first.vertices);
        EXPECT_EQ(m.indices, first.indices);
        EXPECT_EQ(m.attributes, first.attributes);
        EXPECT_EQ(m.materials, first.materials);
    }
}

TEST(XFile, NestedFramesComposeTransformsAndFollowMeshReferences)
{
    // The child frame turns its mesh 90 degrees about y, the parent moves it
    // by (0, 0, 5); the mesh is defined once at top level and referenced.
    // The top-level mesh itself also loads, untransformed, like any other.
    const std::string text = R"(xof 0303txt 0032
Mesh Tri {
 3; 1;0;0;, 0;1;0;, 0;0;0;;
 1; 3;0,1,2;;
 MeshNormals { 1; 0;0;-1;; 1; 3;0,0,0;; }
}
Frame Parent {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,5,1;; }
 Frame Child {
  FrameTransformMatrix { 0,0,-1,0, 0,1,0,0, 1,0,0,0, 0,0,0,1;; }
  { Tri }
 }
}
)";
    MeshData m;
    ASSERT_EQ(parseXFile(text, m), 0);
    ASSERT_EQ(m.vertices.size(), 6u);
    // Vertices 0 to 2 come from the top-level definition and 3 to 5 from the reference inside
    // Child. Each use gets its own vertices because the transforms differ.
    EXPECT_EQ(m.indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    // Neither use has a material list, so each brings one default material, and the attributes of
    // the second are shifted to 1 to match.
    EXPECT_EQ(m.materials.size(), 2u);
    EXPECT_EQ(m.attributes, (std::vector<uint32_t>{0, 1}));
    expectNear(position(m.vertices[0]), {1, 0, 0});
    // (1, 0, 0) turned: row 1 of the child matrix is (0, 0, -1); then moved.
    expectNear(position(m.vertices[3]), {0, 0, 4});
    // The child matrix applies first, then the parent. In the opposite order vertex 3 would move
    // to (1,0,5) and then turn to (5,0,-1) instead of (0,0,4). Vertex 5 starts at the origin, so
    // it shows the translation alone.
    expectNear(position(m.vertices[4]), {0, 1, 5});
    expectNear(position(m.vertices[5]), {0, 0, 5});
    // (0, 0, -1) turned by the rotation (row 3 is (1, 0, 0)): (-1, 0, 0).
    expectNear(normal(m.vertices[3]), {-1, 0, 0});
}

TEST(XFile, MissingPartsGetDefaults)
{
    // No normals, texture coordinates or materials.
    MeshData m;
    ASSERT_EQ(parseXFile("xof 0303txt 0032 Mesh { 3; 0;0;0;, 0;0;1;, 1;0;0;; 1; 3;0,1,2;; }", m), 0);
    // A mesh without a material list still gets one white, untextured material, so that attribute
    // 0 refers to an existing entry.
    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(m.materials[0].material.diffuse, (GfxColourValue{1, 1, 1, 1}));
    EXPECT_TRUE(m.materials[0].textureFileName.empty());
    EXPECT_EQ(m.attributes, (std::vector<uint32_t>{0}));
    for (const MeshVertex& v : m.vertices) {
        // The normal comes from the winding: edges (0,0,1) and (1,0,0) have the cross product
        // (0,1,0).
        expectNear(normal(v), {0, 1, 0});
        EXPECT_EQ(v.u, 0);
        EXPECT_EQ(v.v, 0);
    }
}

TEST(XFile, MalformedFilesFailCleanly)
{
    // A valid one-triangle mesh body without its closing brace. Most cases add a single defect to
    // it, so the expected code can be traced to that defect.
    const std::string tri = "3; 0;0;0;, 0;0;1;, 1;0;0;; 1; 3;0,1,2;;";
    // The expected codes separate three stages. A header that is unsuitable gives a file type or
    // version error, broken block structure gives a parse error, and well-formed blocks with
    // impossible contents give invalid data. For example, index 3 with three vertices is invalid
    // data, since valid indices end at 2, and a face with two corners can't form a triangle.
    // Blocks that are sound but yield no faces report no mesh data.
    const struct {
        const char* what;
        std::string text;
        int32_t result;
    } cases[] = {
        {"empty", "", XFILEERR_BADFILETYPE},
        {"short header", "xof 0303", XFILEERR_BADFILETYPE},
        {"not an x file", "solid cube\nfacet normal 0 0 1\n", XFILEERR_BADFILETYPE},
        {"binary", "xof 0303bin 0032\x01\x02", XFILEERR_BADFILETYPE},
        {"compressed", "xof 0303tzip0032", XFILEERR_BADFILETYPE},
        {"float size", "xof 0303txt 0016 Mesh { " + tri + " }", XFILEERR_BADFILETYPE},
        {"version", "xof 0201txt 0032 Mesh { " + tri + " }", XFILEERR_BADFILEVERSION},
        {"no mesh", "xof 0303txt 0032 Header { 1; 0; 1; }", XFILEERR_NOMESHDATA},
        {"no faces", "xof 0303txt 0032 Mesh { 3; 0;0;0;, 0;0;1;, 1;0;0;; 0;; }", XFILEERR_NOMESHDATA},
        {"unclosed", "xof 0303txt 0032 Mesh { " + tri, XFILEERR_PARSEERROR},
        {"extra close", "xof 0303txt 0032 Mesh { " + tri + " } }", XFILEERR_PARSEERROR},
        {"unclosed template", "xof 0303txt 0032 template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433>",
         XFILEERR_PARSEERROR},
        {"unterminated string",
         "xof 0303txt 0032 Mesh { " + tri + " MeshMaterialList { 1;1;0;; Material { 1;1;1;1;;0;0;0;0;;0;0;0;;"
         " TextureFilename { \"a.bmp; } } } }",
         XFILEERR_PARSEERROR},
        {"bad reference", "xof 0303txt 0032 Frame { { 1 2 } }", XFILEERR_PARSEERROR},
        {"count beyond data", "xof 0303txt 0032 Mesh { 1000000; 0;0;0;; 1; 3;0,0,0;; }", GFXERR_INVALIDDATA},
        {"index out of range", "xof 0303txt 0032 Mesh { 3; 0;0;0;, 0;0;1;, 1;0;0;; 1; 3;0,1,3;; }",
         GFXERR_INVALIDDATA},
        {"negative index", "xof 0303txt 0032 Mesh { 3; 0;0;0;, 0;0;1;, 1;0;0;; 1; 3;0,-1,2;; }",
         GFXERR_INVALIDDATA},
        {"fractional count", "xof 0303txt 0032 Mesh { 2.5; 0;0;0;, 0;0;1;, 1;0;0;; 1; 3;0,1,2;; }",
         GFXERR_INVALIDDATA},
        {"two-corner face", "xof 0303txt 0032 Mesh { 3; 0;0;0;, 0;0;1;, 1;0;0;; 1; 2;0,1;; }",
         GFXERR_INVALIDDATA},
        {"normal index", "xof 0303txt 0032 Mesh { " + tri + " MeshNormals { 1; 0;1;0;; 1; 3;0,0,1;; } }",
         GFXERR_INVALIDDATA},
        {"normal faces", "xof 0303txt 0032 Mesh { " + tri + " MeshNormals { 1; 0;1;0;; 2; 3;0,0,0;, 3;0,0,0;; } }",
         GFXERR_INVALIDDATA},
        {"normal corners", "xof 0303txt 0032 Mesh { " + tri + " MeshNormals { 1; 0;1;0;; 1; 4;0,0,0,0;; } }",
         GFXERR_INVALIDDATA},
        {"few texture coordinates", "xof 0303txt 0032 Mesh { " + tri + " MeshTextureCoords { 2; 0;0;, 1;1;; } }",
         GFXERR_INVALIDDATA},
        {"material index", "xof 0303txt 0032 Mesh { " + tri
         + " MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
         GFXERR_INVALIDDATA},
        {"missing material", "xof 0303txt 0032 Mesh { " + tri
         + " MeshMaterialList { 2; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
         GFXERR_INVALIDDATA},
        {"unknown reference", "xof 0303txt 0032 Mesh { " + tri + " MeshMaterialList { 1; 1; 0;; { Nothing } } }",
         GFXERR_INVALIDDATA},
        {"short material", "xof 0303txt 0032 Mesh { " + tri + " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; } } }",
         GFXERR_INVALIDDATA},
        {"short matrix", "xof 0303txt 0032 Frame { FrameTransformMatrix { 1,0,0,0;; } Mesh { " + tri + " } }",
         GFXERR_INVALIDDATA},
        {"huge number", "xof 0303txt 0032 Mesh { 3; 0;0;1e999;, 0;0;1;, 1;0;0;; 1; 3;0,1,2;; }",
         GFXERR_INVALIDDATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MeshData m;
        // Puts stale content in the output, so the emptiness check below proves that a failed
        // parse clears it. With a fresh object the check would pass even if the parser left the
        // output alone.
        m.vertices.resize(3);
        EXPECT_EQ(parseXFile(c.text, m), c.result);
        EXPECT_TRUE(m.vertices.empty() && m.indices.empty() && m.attributes.empty() && m.materials.empty());
    }
}

TEST(XFile, EveryTruncationOfTheFixtureFails)
{
    const std::string text = readText(ROOF);
    ASSERT_FALSE(text.empty());
    // Bytes after the last closing brace don't matter to the result, so cutting there would not be
    // an error. The loop therefore stays short of that brace.
    const size_t end = text.rfind('}');
    for (size_t n = 0; n < end; ++n) {
        MeshData m;
        // Only failure is asserted, not a particular code, because the reason changes with the
        // cut: a short prefix breaks the header, a longer one leaves a block open or a value
        // missing.
        ASSERT_NE(parseXFile(std::string_view(text).substr(0, n), m), 0) << "prefix of " << n << " bytes";
    }
    MeshData m;
    // The counterpart to the loop: the text up to and including the last brace must load, which
    // shows that the failures came from the cuts and not from the fixture.
    EXPECT_EQ(parseXFile(std::string_view(text).substr(0, end + 1), m), 0);
}

TEST(XFile, VertexLimitAndNestingDepth)
{
    // Builds a mesh with the given number of vertices, laid out in rows of 100, and a single face.
    // That face uses (0,0,0), (1,0,0) and (2,0,0), which lie on one line, so loading also has to
    // cope with a triangle of zero area.
    auto meshWith = [](int vertices) {
        std::string t = "xof 0303txt 0032 Mesh { " + std::to_string(vertices) + ";";
        for (int i = 0; i < vertices; ++i)
            t += " " + std::to_string(i % 100) + ";" + std::to_string(i / 100) + ";0;,";
        return t + "; 1; 3;0,1,2;; }";
    };
    MeshData m;
    EXPECT_EQ(parseXFile(meshWith(65535), m), 0);
    // Vertices that no face uses are kept, and their count is what the limit applies to.
    EXPECT_EQ(m.vertices.size(), 65535u);
    EXPECT_EQ(parseXFile(meshWith(65536), m), GFXERR_INVALIDDATA);
    // The same object still held 65535 vertices from the successful load, so this also shows that
    // a refusal discards earlier contents.
    EXPECT_TRUE(m.vertices.empty());

    // One hundred frames opened inside one mesh block.
    const std::string nested = [] {
        std::string t = "xof 0303txt 0032 Mesh { 3; 0;0;0;, 0;0;1;, 1;0;0;; 1; 3;0,1,2;; ";
        for (int i = 0; i < 100; ++i)
            t += "Frame { ";
        return t;
    }();
    // All 101 opened braces are closed again, 100 for the frames and one for the mesh, so the
    // parse error can only come from the depth and not from an unclosed block.
    EXPECT_EQ(parseXFile(nested + std::string(100, '}') + " }", m), XFILEERR_PARSEERROR);
}

TEST(XFile, WrittenMeshReadsBackExactly)
{
    // Values such as 1/3, 0.1 and 7e-8 have no short exact decimal form. They survive only if the
    // writer emits enough digits to identify each float.
    MeshBuilder b;
    XMaterial red = MeshBuilder::plainMaterial({1, 0, 0, 1}, "red brick.bmp");
    red.material.power = 12.5f;
    red.material.specular = {0.3f, 0.3f, 0.3f, 1};
    XMaterial glass = MeshBuilder::plainMaterial({0.2f, 0.4f, 0.6f, 0.25f});
    glass.material.emissive = {0.125f, 0, 1.0f / 3.0f, 1};
    const uint32_t r = b.addMaterial(red);
    const uint32_t g = b.addMaterial(glass);
    ASSERT_TRUE(b.addBox({-1.5f, 0, -0.1f}, {1.0f / 3.0f, 2, 7e-8f}, r));
    ASSERT_TRUE(b.addPanel({0, 2, 0}, {1, 0, 0}, {0, 0.5f, 0.25f}, g, true));
    // Reuses the first material after the second one, so the attributes run r, g, r. A writer or
    // reader that sorted faces by material would change the order and fail the comparison.
    ASSERT_TRUE(b.addBox({5, 5, 5}, {6, 6, 6}, r));
    MeshData built = b.take();

    const std::string text = formatXFile(built.vertices, built.indices, built.attributes, built.materials);
    ASSERT_FALSE(text.empty());
    MeshData read;
    ASSERT_EQ(parseXFile(text, read), 0);
    // Exact equality also requires that reading neither merges nor splits vertices: the written
    // normals must lead back to the same vertex list in the same order.
    EXPECT_EQ(read.vertices, built.vertices);
    EXPECT_EQ(read.indices, built.indices);
    EXPECT_EQ(read.attributes, built.attributes);
    ASSERT_EQ(read.materials.size(), built.materials.size());
    for (size_t i = 0; i < read.materials.size(); ++i) {
        SCOPED_TRACE(i);
        // Files carry no ambient colour.
        XMaterial expected = built.materials[i];
        expected.material.ambient = read.materials[i].material.ambient;
        EXPECT_EQ(read.materials[i], expected);
    }
}

TEST(XFile, WriterRefusesInconsistentArrays)
{
    const std::vector<MeshVertex> v(3);
    const std::vector<XMaterial> one(1);
    // The consistent set comes first and must be accepted. The calls after it change one thing
    // each, so an empty result can be put down to that change.
    EXPECT_FALSE(formatXFile(v, std::vector<uint16_t>{0, 1, 2}, std::vector<uint32_t>{0}, one).empty());
    // Index 3 is one past the last of three vertices.
    EXPECT_TRUE(formatXFile(v, std::vector<uint16_t>{0, 1, 3}, std::vector<uint32_t>{0}, one).empty());
    // Attribute 1 asks for a second material, but there is only one.
    EXPECT_TRUE(formatXFile(v, std::vector<uint16_t>{0, 1, 2}, std::vector<uint32_t>{1}, one).empty());
    // Four indices don't match one attribute, which stands for exactly three.
    EXPECT_TRUE(formatXFile(v, std::vector<uint16_t>{0, 1, 2, 0}, std::vector<uint32_t>{0}, one).empty());
    std::vector<XMaterial> quoted(1);
    // A quote inside the name would end the quoted string early in the file.
    quoted[0].textureFileName = "a\"b.bmp";
    EXPECT_TRUE(formatXFile(v, std::vector<uint16_t>{0, 1, 2}, std::vector<uint32_t>{0}, quoted).empty());
    // The arrays are the accepted ones from above, so the failure comes from the path, whose
    // folder does not exist.
    EXPECT_EQ(writeXFile("/nonexistent-folder/out.x", v, std::vector<uint16_t>{0, 1, 2}, std::vector<uint32_t>{0},
                         one),
              GFX_E_FAIL);
}

// ---------------------------------------------------------------------------
// Mesh arrays and ray intersection

namespace {

// The nearest hit found so far. The face and t mean something only when hit is true; t counts
// lengths of the ray direction, which need not be a unit vector.
struct BruteHit {
    bool hit = false;
    size_t face = 0;
    double t = 0;
};

// Double-precision reference: solve origin + t dir = p0 + u e1 + v e2 by
// Cramer's rule for every face.
// Sets ambiguous when the ray grazes an edge of a face or starts on one, where
// rounding may decide either way.
BruteHit bruteForce(const MeshData& m, const Vector3& o, const Vector3& d, bool& ambiguous)
{
    BruteHit best;
    ambiguous = false;
    for (size_t f = 0; f < m.attributes.size(); ++f) {
        const MeshVertex* p[3] = {&m.vertices[m.indices[3 * f]], &m.vertices[m.indices[3 * f + 1]],
                                  &m.vertices[m.indices[3 * f + 2]]};
        // The first operand is widened before subtracting, so the difference is formed in double
        // and not rounded to float first.
        const double e1[3] = {double(p[1]->x) - p[0]->x, double(p[1]->y) - p[0]->y, double(p[1]->z) - p[0]->z};
        const double e2[3] = {double(p[2]->x) - p[0]->x, double(p[2]->y) - p[0]->y, double(p[2]->z) - p[0]->z};
        const double s[3] = {double(o.x) - p[0]->x, double(o.y) - p[0]->y, double(o.z) - p[0]->z};
        const double nd[3] = {-double(d.x), -double(d.y), -double(d.z)};
        // Determinant of the matrix whose columns are a, b and c, expanded along its first row.
        auto det3 = [](const double* a, const double* b, const double* c) {
            return a[0] * (b[1] * c[2] - b[2] * c[1]) - b[0] * (a[1] * c[2] - a[2] * c[1])
                + c[0] * (a[1] * b[2] - a[2] * b[1]);
        };
        // Columns e1, e2, -d: [u v t] = s.
        const double det = det3(e1, e2, nd);
        // A determinant near zero means the ray runs parallel to the face or the face has no area,
        // so dividing by it would give meaningless values. Its sign only tells which side the ray
        // comes from; taking the absolute value keeps both sides.
        if (std::fabs(det) < 1e-12)
            continue;
        // Each unknown is found by putting s in place of its own column: the first for u, the
        // second for v, the third for t.
        const double u = det3(s, e2, nd) / det;
        const double v = det3(e1, s, nd) / det;
        const double t = det3(e1, e2, s) / det;
        // The smallest of the three corner weights: positive inside the face, zero on an edge,
        // negative outside. With u=0.2 and v=0.3 it is 0.2; with u=0.7 and v=0.4 it is -0.1.
        const double inside = std::min({u, v, 1 - u - v});
        // The flag is never lowered again within the loop. One doubtful face marks the whole ray,
        // even if a clear hit lies nearer, so rays are given up rather than compared on a doubtful
        // result.
        if ((std::fabs(inside) < 1e-4 && t > -1e-4) || (std::fabs(t) < 1e-4 && inside > -1e-4))
            ambiguous = true;
        if (u < 0 || v < 0 || u + v > 1 || t < 0)
            continue;
        // The strict comparison keeps the lowest face number when two faces lie at the same
        // distance.
        if (!best.hit || t < best.t)
            best = {true, f, t};
    }
    return best;
}

MeshData randomScene()
{
    MeshBuilder b;
    const uint32_t m = b.addMaterial(MeshBuilder::plainMaterial({1, 1, 1, 1}));
    // The height function stays between -1 and 1 and gives faces of many slopes. With the boxes
    // and the capped loft added, a ray can cross several faces, so finding the nearest one is
    // really put to the test.
    b.addGrid({-10, 0, -10}, 20, 20, 12, 12, m, [](float x, float z) { return std::sin(x * 0.5f) * std::cos(z * 0.3f); });
    b.addBox({-2, 1, -2}, {2, 3, 1}, m);
    b.addBox({4, 0.5f, 4}, {6, 4, 5}, m);
    const Vector2 section[] = {{1, 0}, {0.7f, 0.7f}, {0, 1}, {-0.7f, 0.7f}, {-1, 0}, {-0.7f, -0.7f}, {0, -1}, {0.7f, -0.7f}};
    const LoftStation stations[] = {{-8, -5, 3, 0.2f, 0.2f}, {-6, -5, 3, 1, 1.2f}, {-2, -5, 3.5f, 0.8f, 0.8f}};
    b.addLoft(section, stations, m, true);
    return b.take();
}

} // namespace

TEST(XMesh, IntersectMatchesBruteForceOnRandomRays)
{
    MeshData scene = randomScene();
    // Copied before the scene is moved into the mesh, since a moved-from object can't be relied on
    // for its contents.
    const MeshData reference = scene;
    std::unique_ptr<XMesh> mesh;
    ASSERT_EQ(XMesh::create(std::move(scene), mesh), 0);

    TestRandom rnd{12345};
    int hits = 0, compared = 0;
    for (int i = 0; i < 3000; ++i) {
        // Braces evaluate their elements from left to right, so the draws always fall on the same
        // components. Parentheses would leave that order to the compiler and the rays could differ
        // between builds.
        const Vector3 o{rnd.uniform(-15, 15), rnd.uniform(-5, 10), rnd.uniform(-15, 15)};
        // Half the rays aim at a random point of the scene's volume, so many hit.
        const Vector3 target{rnd.uniform(-10, 10), rnd.uniform(-1, 4), rnd.uniform(-10, 10)};
        // The direction is deliberately not normalized. For the aimed rays, with odd i, distance 1
        // is the target point itself.
        const Vector3 d = (i % 2) ? target - o : Vector3{rnd.uniform(-1, 1), rnd.uniform(-1, 1), rnd.uniform(-1, 1)};
        bool ambiguous = false;
        const BruteHit expected = bruteForce(reference, o, d, ambiguous);
        const RayHit got = mesh->intersect(o, d);
        if (ambiguous)
            continue;
        ++compared;
        ASSERT_EQ(got.hit, expected.hit) << "ray " << i;
        if (!got.hit)
            continue;
        ++hits;
        // The tolerance grows with the distance but has a floor: 0.001 up to distance 1, 0.02 at
        // distance 20.
        EXPECT_NEAR(got.distance, expected.t, 1e-3 * std::max(1.0, expected.t)) << "ray " << i;
        // Only a tie between faces at the same distance may pick another face.
        if (got.faceIndex != expected.face) {
            EXPECT_NEAR(got.distance, expected.t, 1e-4 * std::max(1.0, expected.t)) << "ray " << i;
        }
        // The barycentrics give back the hit point.
        const uint16_t* idx = &reference.indices[3 * got.faceIndex];
        const Vector3 p0 = position(reference.vertices[idx[0]]);
        const Vector3 p = p0 + (position(reference.vertices[idx[1]]) - p0) * got.u
            + (position(reference.vertices[idx[2]]) - p0) * got.v;
        expectNear(p, o + d * got.distance, 1e-3f);
    }
    // Keeps the test from passing without having tested much: fewer than 100 of the 3000 rays may
    // be dropped as ambiguous, and over 1000 must really hit.
    EXPECT_GT(compared, 2900);
    EXPECT_GT(hits, 1000);
}

TEST(XMesh, IntersectSeesBothSidesCountsHitsAndIgnoresBehind)
{
    MeshBuilder b;
    b.addBox({-1, -1, -1}, {1, 1, 1}, b.addMaterial({}));
    MeshData data = b.take();
    std::unique_ptr<XMesh> mesh;
    ASSERT_EQ(XMesh::create(std::move(data), mesh), 0);

    // From outside along +z: the -z side first, at 4 direction lengths of 0.5.
    RayHit h = mesh->intersect({0.1f, 0.2f, -3}, {0, 0, 0.5f});
    ASSERT_TRUE(h.hit);
    EXPECT_FLOAT_EQ(h.distance, 4);
    // Counts the whole line ahead: entry through z = -1 at distance 4 and exit through z = 1 at
    // distance 8.
    EXPECT_EQ(h.hitCount, 2u);
    EXPECT_EQ(mesh->attributes().size(), 12u);
    EXPECT_GE(h.faceIndex, 10u); // the -z side is the last one built
    // From inside: the back of the +z side.
    h = mesh->intersect({0.1f, 0.2f, 0}, {0, 0, 1});
    ASSERT_TRUE(h.hit);
    EXPECT_FLOAT_EQ(h.distance, 1);
    // The side at z = -1 now lies behind the origin and is not counted.
    EXPECT_EQ(h.hitCount, 1u);
    // Pointing away from the box.
    EXPECT_FALSE(mesh->intersect({0, 0, -3}, {0, 0, -1}).hit);
    // Runs parallel to the z axis at y = 5, above the box, whose top is at y = 1.
    EXPECT_FALSE(mesh->intersect({0, 5, -3}, {0, 0, 1}).hit);
}

TEST(XMesh, LocksAndCounts)
{
    std::unique_ptr<XMesh> mesh;
    // The arguments are the face count, then the vertex count. One vertex too many and a negative
    // face count are both refused, and the pointer stays null.
    EXPECT_EQ(XMesh::create(1, 65536, mesh), GFXERR_INVALIDCALL);
    EXPECT_EQ(XMesh::create(-1, 3, mesh), GFXERR_INVALIDCALL);
    EXPECT_FALSE(mesh);
    ASSERT_EQ(XMesh::create(2, 4, mesh), 0);
    EXPECT_EQ(mesh->faceCount(), 2);
    EXPECT_EQ(mesh->vertexCount(), 4);
    // Nothing has been locked yet, so there is nothing to release.
    EXPECT_EQ(mesh->unlockVertexBuffer(), GFXERR_INVALIDCALL);

    MeshVertex* v = nullptr;
    uint16_t* i = nullptr;
    uint32_t* a = nullptr;
    ASSERT_EQ(mesh->lockVertexBuffer(0, v), 0);
    ASSERT_EQ(mesh->lockIndexBuffer(0, i), 0);
    ASSERT_EQ(mesh->lockAttributeBuffer(0, a), 0);
    // Only positions are given; the remaining members start at zero, so the upward normals checked
    // later must come from computeNormals.
    const MeshVertex quad[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    std::copy(std::begin(quad), std::end(quad), v);
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    std::copy(std::begin(idx), std::end(idx), i);
    a[1] = 7;
    EXPECT_EQ(mesh->unlockVertexBuffer(), 0);
    EXPECT_EQ(mesh->unlockIndexBuffer(), 0);
    EXPECT_EQ(mesh->unlockAttributeBuffer(), 0);
    EXPECT_EQ(mesh->attributes()[1], 7u);

    ASSERT_EQ(mesh->computeNormals(), 0);
    for (const MeshVertex& x : mesh->vertices())
        expectNear(normal(x), {0, 1, 0});
    // At x = 0.25, z = 0.5 the ray falls on face 0, the half of the quad where z is greater than
    // x.
    EXPECT_TRUE(mesh->intersect({0.25f, 1, 0.5f}, {0, -1, 0}).hit);

    // An index written out of range is never followed.
    ASSERT_EQ(mesh->lockIndexBuffer(0, i), 0);
    // Spoils the last corner of face 1 and leaves face 0 intact.
    i[5] = 4000;
    mesh->unlockIndexBuffer();
    // At x = 0.75, z = 0.25 only face 1 lies below the ray. With its index out of range the face
    // is passed over, so the result is a miss. Computing normals likewise carries on and reports
    // success.
    EXPECT_EQ(mesh->intersect({0.75f, 1, 0.25f}, {0, -1, 0}).hit, false);
    EXPECT_EQ(mesh->computeNormals(), 0);
}

TEST(XMesh, LoadAndSaveFiles)
{
    std::unique_ptr<XMesh> mesh;
    std::vector<XMaterial> materials;
    EXPECT_EQ(loadXMesh("/nonexistent/file.x", mesh, materials), XFILEERR_FILENOTFOUND);
    EXPECT_FALSE(mesh);
    ASSERT_EQ(loadXMesh(ROOF, mesh, materials), 0);
    EXPECT_EQ(mesh->faceCount(), 4);
    EXPECT_EQ(materials.size(), 2u);

    const test::ScratchFolder scratch("vx-xfile");
    const std::string saved = scratch.file("saved.x");
    ASSERT_EQ(saveXMesh(saved, *mesh, materials), 0);
    std::unique_ptr<XMesh> again;
    std::vector<XMaterial> againMaterials;
    ASSERT_EQ(loadXMesh(saved, again, againMaterials), 0);
    EXPECT_TRUE(std::ranges::equal(again->vertices(), mesh->vertices()));
    EXPECT_TRUE(std::ranges::equal(again->indices(), mesh->indices()));
    EXPECT_TRUE(std::ranges::equal(again->attributes(), mesh->attributes()));
    // Unlike the test on builder output, no ambient colour has to be patched here, as both
    // material lists were read from files.
    EXPECT_EQ(againMaterials, materials);
}

// ---------------------------------------------------------------------------
// Mesh building

TEST(MeshBuilder, FacesPointAlongTheirNormalsAndOutwards)
{
    MeshBuilder b;
    const uint32_t m = b.addMaterial({});
    ASSERT_TRUE(b.addBox({1, 2, 3}, {2, 4, 7}, m));
    const Vector2 section[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const LoftStation stations[] = {{10, 0, 0, 1, 1}, {12, 0, 0, 2, 2}, {15, 0, 0, 1, 0.5f}};
    ASSERT_TRUE(b.addLoft(section, stations, m, true));
    ASSERT_TRUE(b.addGrid({-5, -1, -5}, 10, 10, 4, 4, m));
    ASSERT_TRUE(b.addPanel({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, m, true));
    // The faces stand in the order of the four calls above, and the ranges used below depend on
    // it.
    const MeshData& d = b.data();
    ASSERT_EQ(d.indices.size(), d.attributes.size() * 3);

    // The box has 6 sides of 2 triangles. The loft has 2 spans of 4 sides of 2 triangles, then 2
    // caps of 4. The grid has 4 by 4 cells of 2 triangles.
    const size_t boxFaces = 12, loftFaces = 2 * 4 * 2 + 2 * 4, gridFaces = 32;
    ASSERT_EQ(d.attributes.size(), boxFaces + loftFaces + gridFaces + 4);
    for (size_t f = 0; f < d.attributes.size(); ++f) {
        SCOPED_TRACE(f);
        const Vector3 p0 = position(d.vertices[d.indices[3 * f]]);
        const Vector3 p1 = position(d.vertices[d.indices[3 * f + 1]]);
        const Vector3 p2 = position(d.vertices[d.indices[3 * f + 2]]);
        // The direction comes purely from the corner order, independent of the stored normals, so
        // the two can be checked against each other.
        const Vector3 faceNormal = vector3Normalize(vector3Cross(p1 - p0, p2 - p0));
        const Vector3 centre = (p0 + p1 + p2) / 3.0f;
        // Outward from the box centre, from the loft axis, or up for the grid.
        Vector3 out;
        // The loft runs along z from 10 to 15 around x = y = 0. Its first 16 faces are sides,
        // measured from that axis; the other 8 are caps, measured from the middle at 12.5, so the
        // cap at z = 10 gets -2.5 and must face backwards. Of the panel's 4 faces the last two are
        // the reverse side.
        if (f < boxFaces)
            out = centre - Vector3{1.5f, 3, 5};
        else if (f < boxFaces + loftFaces)
            out = f < boxFaces + 16 ? Vector3{centre.x, centre.y, 0} : Vector3{0, 0, centre.z - 12.5f};
        else if (f < boxFaces + loftFaces + gridFaces)
            out = {0, 1, 0};
        else
            out = f < d.attributes.size() - 2 ? Vector3{0, 1, 0} : Vector3{0, -1, 0};
        EXPECT_GT(vector3Dot(faceNormal, out), 0.0f);
        // Only the sign is tested, because a vertex normal smoothed over neighbouring faces need
        // not equal the normal of any one of them.
        for (int k = 0; k < 3; ++k)
            EXPECT_GT(vector3Dot(normal(d.vertices[d.indices[3 * f + k]]), faceNormal), 0.0f);
    }
}

TEST(MeshBuilder, RefusesBadArgumentsAndTheVertexLimit)
{
    MeshBuilder b;
    const uint32_t m = b.addMaterial({});
    const Vector2 line[] = {{0, 0}, {1, 0}};
    const LoftStation two[] = {{0}, {1}};
    // Two points enclose no area, so they can't serve as a cross section.
    EXPECT_FALSE(b.addLoft(line, two, m, false));
    EXPECT_FALSE(b.addGrid({}, 1, 1, 0, 3, m));
    // A grid has one more vertex than cells in each direction: 257 * 257 = 66049, which is over
    // the limit of 65535. The next call needs 255 * 255 = 65025 and fits.
    EXPECT_FALSE(b.addGrid({}, 1, 1, 256, 256, m));
    ASSERT_TRUE(b.addGrid({}, 1, 1, 254, 254, m)); // 65025 vertices
    EXPECT_EQ(b.data().vertices.size(), 65025u);
    // 510 vertices are left: 21 boxes of 24 fit, the 22nd is refused whole.
    int boxes = 0;
    // The bound of 30 ends the loop even if the builder never refuses a box.
    while (boxes < 30 && b.addBox({0, 0, 0}, {1, 1, 1}, m))
        ++boxes;
    EXPECT_EQ(boxes, 21);
    // The refused box must leave nothing behind: 21 * 24 = 504 vertices were added, and the 6
    // still free are not partly filled.
    EXPECT_EQ(b.data().vertices.size(), 65025u + 21 * 24);
    EXPECT_EQ(b.data().indices.size(), b.data().attributes.size() * 3);
}
