// Writer of text .x files in the layout the common tools write: one mesh
// with its normals, texture coordinates and material list. Floats are written
// in their shortest exact form, so a written mesh reads back bit for bit.

#include "host/xfile/XFile.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>

namespace vx {

namespace {

// Builds the whole file in one string, which formatXFile moves out at the end. Each public method
// that writes ends its own line, so calls follow each other in file order with no separators
// between them.
class XWriter {
public:
    void line(int indent, std::string_view text)
    {
        out_.append(size_t(indent), ' ');
        out_ += text;
        out_ += '\n';
    }

    // Values each closed by ';', then the list separator (if any).
    void values(int indent, std::initializer_list<float> v, std::string_view end)
    {
        out_.append(size_t(indent), ' ');
        // Each number closes itself and `end` closes the list: {1, 0.5, 0} with ";" gives
        // "1;0.5;0;;", while {8} with an empty end gives "8;".
        for (const float f : v) {
            number(f);
            out_ += ';';
        }
        out_ += end;
        out_ += '\n';
    }

    // The vertex count, then one record of the chosen fields per vertex.
    template <class Fields>
    void vertexRecords(int indent, std::span<const MeshVertex> vertices, Fields fields)
    {
        count(indent, vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) {
            out_.append(size_t(indent), ' ');
            for (const float f : fields(vertices[i])) {
                number(f);
                out_ += ';';
            }
            // A comma joins records and a second semicolon ends the list, so two positions read
            // "0;0;0;," then "1;0;0;;". With no vertices only the count line "0;" is written.
            out_ += i + 1 < vertices.size() ? ",\n" : ";\n";
        }
    }

    void count(int indent, size_t n)
    {
        out_.append(size_t(indent), ' ');
        out_ += std::to_string(n);
        out_ += ";\n";
    }

    void faces(int indent, std::span<const uint16_t> indices)
    {
        const size_t n = indices.size() / 3;
        count(indent, n);
        for (size_t f = 0; f < n; ++f) {
            out_.append(size_t(indent), ' ');
            // The leading 3 is the corner count of the face. A single face of corners 0, 1 and 2
            // becomes "3;0,1,2;;", and with another face after it the last character is a comma.
            out_ += "3;" + std::to_string(indices[3 * f]) + ',' + std::to_string(indices[3 * f + 1]) + ','
                + std::to_string(indices[3 * f + 2]) + ';' + (f + 1 < n ? ",\n" : ";\n");
        }
    }

    std::string& text() { return out_; }

private:
    void number(float f)
    {
        // The shortest form of a float takes about 15 characters at most, as in "-1.17549435e-38",
        // so 32 are enough. to_chars writes no terminating zero, hence the append up to r.ptr, and
        // it ignores the locale, so the decimal point stays a point.
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, f);
        out_.append(buf, r.ptr);
    }

    std::string out_;
};

// Checks everything the writer below relies on, before any text is made. A mesh with faces needs
// at least one material, because every attribute must be an index into the list; a mesh with no
// faces may have none.
bool consistent(std::span<const MeshVertex> vertices, std::span<const uint16_t> indices,
                std::span<const uint32_t> attributes, std::span<const XMaterial> materials)
{
    if (vertices.size() > size_t(XMESH_MAX_VERTICES) || indices.size() != attributes.size() * 3)
        return false;
    for (const uint16_t i : indices)
        if (i >= vertices.size())
            return false;
    for (const uint32_t a : attributes)
        if (a >= materials.size())
            return false;
    // Names are written between quotes without escaping, so a quote inside one would end the
    // string early.
    for (const XMaterial& m : materials)
        if (m.textureFileName.find('"') != std::string::npos)
            return false;
    return true;
}

} // namespace

// An empty result means the input was refused. It can't be confused with an empty mesh, which
// still yields the header and the empty blocks; writeXFile depends on this.
std::string formatXFile(std::span<const MeshVertex> vertices, std::span<const uint16_t> indices,
                        std::span<const uint32_t> attributes, std::span<const XMaterial> materials)
{
    if (!consistent(vertices, indices, attributes, materials))
        return {};
    XWriter w;
    w.line(0, "xof 0303txt 0032");
    w.line(0, "");
    w.line(0, "Mesh {");
    w.vertexRecords(1, vertices, [](const MeshVertex& v) { return std::array{v.x, v.y, v.z}; });
    w.faces(1, indices);

    w.line(0, "");
    w.line(1, "MeshNormals {");
    w.vertexRecords(2, vertices, [](const MeshVertex& v) { return std::array{v.nx, v.ny, v.nz}; });
    // Normals are stored per vertex, so their face list is the same as the one for the positions:
    // corner k of a face uses the normal of the same vertex.
    w.faces(2, indices);
    w.line(1, "}");

    w.line(0, "");
    w.line(1, "MeshTextureCoords {");
    w.vertexRecords(2, vertices, [](const MeshVertex& v) { return std::array{v.u, v.v}; });
    w.line(1, "}");

    w.line(0, "");
    w.line(1, "MeshMaterialList {");
    // The order is fixed: number of materials, number of faces, one material index per face, then
    // the materials themselves. The indices refer to the materials by their position in this list.
    w.count(2, materials.size());
    w.count(2, attributes.size());
    for (size_t f = 0; f < attributes.size(); ++f)
        w.line(2, std::to_string(attributes[f]) + (f + 1 < attributes.size() ? "," : ";"));
    for (const XMaterial& m : materials) {
        w.line(0, "");
        w.line(2, "Material {");
        w.values(3, {m.material.diffuse.r, m.material.diffuse.g, m.material.diffuse.b, m.material.diffuse.a}, ";");
        // A lone number has only its own semicolon, while the colours around it get a second one
        // that closes the group.
        w.values(3, {m.material.power}, "");
        w.values(3, {m.material.specular.r, m.material.specular.g, m.material.specular.b}, ";");
        w.values(3, {m.material.emissive.r, m.material.emissive.g, m.material.emissive.b}, ";");
        if (!m.textureFileName.empty()) {
            w.line(0, "");
            w.line(3, "TextureFilename {");
            w.line(4, "\"" + m.textureFileName + "\";");
            w.line(3, "}");
        }
        w.line(2, "}");
    }
    w.line(1, "}");
    w.line(0, "}");
    // text() returns a reference, so without the move the whole string would be copied. The writer
    // isn't used again.
    return std::move(w.text());
}

int32_t writeXFile(const std::string& fileName, std::span<const MeshVertex> vertices,
                   std::span<const uint16_t> indices, std::span<const uint32_t> attributes,
                   std::span<const XMaterial> materials)
{
    const std::string text = formatXFile(vertices, indices, attributes, materials);
    if (text.empty())
        return GFXERR_INVALIDCALL;
    // Written beside and renamed, so a failed save never leaves half a file.
    const std::string temporary = fileName + ".tmp";
    {
        // Binary mode keeps the line ends as single '\n' characters on every platform.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
        // Closed before the test, because buffered data may fail to reach the disk only at this
        // point. A failed open also leaves the stream in a failed state, so the one test covers
        // opening, writing and closing.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return GFX_E_FAIL;
        }
    }
    // The old file stays untouched until this step. The temporary has the same folder as the
    // target, so the rename doesn't have to cross file systems.
    if (std::rename(temporary.c_str(), fileName.c_str()) != 0) {
        std::remove(temporary.c_str());
        return GFX_E_FAIL;
    }
    return 0;
}

} // namespace vx
