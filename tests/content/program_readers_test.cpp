// The shipped content read by the program's own readers: the image decoder of
// the textures, the .x reader of the meshes and the wave reader of the sounds.

#include "content/content_files.h"

#include "host/image/ImageFile.h"
#include "host/xfile/XFile.h"
#include "platform/WaveFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace content;

// Loads shipped files whole into memory and hands the bytes to the decoders, so a failure names
// the file through the scoped trace. The tests then check facts that hold for any good file of its
// kind, such as buffer sizes that agree with each other, and one picture is checked for
// orientation as well. The loader returns an empty vector when a file cannot be opened, so a
// missing file shows up as empty input rather than as an exception.
std::vector<std::uint8_t> readContent(const std::string& relative) {
    std::ifstream in(std::string(VOLANTRIX_CONTENT_DIR) + "/" + relative, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ProgramReaders, DecodeEveryPicture) {
    for (const PictureCase& c : kShippedPictures) {
        SCOPED_TRACE(c.path);
        std::vector<std::uint8_t> bytes = readContent(c.path);
        ASSERT_FALSE(bytes.empty());
        vx::Image img;
        ASSERT_EQ(vx::decodeImage(bytes.data(), bytes.size(), img), vx::GFX_OK);
        EXPECT_GT(img.width, 0u);
        EXPECT_EQ(img.pixels.size(), std::size_t{img.width} * img.height);
    }
}

TEST(ProgramReaders, PicturesComeOutTheRightWayUp) {
    // The wind arrow's head is at the top: the decoder must honour the
    // bottom-left origin the files are written with.
    std::vector<std::uint8_t> bytes = readContent("pics/windarrow.tga");
    vx::Image img;
    ASSERT_EQ(vx::decodeImage(bytes.data(), bytes.size(), img), vx::GFX_OK);
    // Pixels are packed with alpha in the top byte and stored row by row from the top, so y = 0 is
    // the upper edge.
    auto alpha = [&](uint32_t x, uint32_t y) { return img.pixels[y * img.width + x] >> 24; };
    // A quarter of the way across, the column has to cross the wide head yet pass beside the tail;
    // the middle column would not tell them apart.
    uint32_t quarter = img.width / 4;
    long head = 0, tail = 0;
    for (uint32_t y = 0; y < img.height / 2; ++y) {
        // Row y from the top is paired with row y from the bottom, so a flipped picture would swap
        // the two sums.
        head += alpha(quarter, y);
        tail += alpha(quarter, img.height - 1 - y);
    }
    EXPECT_GT(head, 0);
    EXPECT_EQ(tail, 0);
}

TEST(ProgramReaders, ReadEveryMesh) {
    for (const char* path : kShippedMeshes) {
        SCOPED_TRACE(path);
        std::vector<std::uint8_t> bytes = readContent(path);
        vx::MeshData mesh;
        ASSERT_EQ(vx::parseXFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), mesh), 0);
        EXPECT_FALSE(mesh.indices.empty());
        // Three indices make a triangle, and there is one attribute per triangle.
        EXPECT_EQ(mesh.attributes.size(), mesh.indices.size() / 3);
        EXPECT_FALSE(mesh.materials.empty());
        for (const vx::MeshVertex& v : mesh.vertices) {
            // The squared length needs no root, and for a unit normal it is 1 as well.
            float n2 = v.nx * v.nx + v.ny * v.ny + v.nz * v.nz;
            EXPECT_NEAR(n2, 1.0f, 1e-3f);
        }
    }
}

TEST(ProgramReaders, ReadEverySoundAsA3DSound) {
    for (const char* path : kShippedSounds) {
        SCOPED_TRACE(path);
        std::vector<std::uint8_t> bytes = readContent(path);
        vx::WaveData wave;
        ASSERT_EQ(vx::parseWave(bytes.data(), bytes.size(), wave), 0);
        EXPECT_EQ(wave.format.formatTag, vx::AUDIO_FORMAT_PCM);
        EXPECT_EQ(wave.format.channels, 1u);
        EXPECT_EQ(wave.format.bitsPerSample, 16u);
        // The samples must run to the last byte of the file, with nothing after them.
        EXPECT_EQ(wave.dataOffset + wave.dataLength, bytes.size());
    }
}

} // namespace
