#pragma once
// Scenery objects on the shared headless device: a generated landscape
// folder as the current directory (models and pictures written into it), a
// scene the objects are read into from their own block text, and frames of
// the scene's own render pass read back as pixels.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LandscapeFixture.h"
#include "host/math/Math.h"
#include "host/xfile/MeshBuilder.h"
#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "world/SceneBase.h"
#include "world/WorldObject.h"

namespace vx::test {

inline int channel(std::uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }
inline int red(std::uint32_t argb) { return channel(argb, 16); }
inline int green(std::uint32_t argb) { return channel(argb, 8); }
inline int blue(std::uint32_t argb) { return channel(argb, 0); }
inline int brightness(std::uint32_t argb) { return red(argb) + green(argb) + blue(argb); }

// Largest channel difference of two colours.
inline int colourGap(std::uint32_t a, std::uint32_t b)
{
    return std::max({std::abs(red(a) - red(b)), std::abs(green(a) - green(b)), std::abs(blue(a) - blue(b))});
}

// A box model of one colour written as a .x file.
inline void writeBoxModel(const std::string& file, const Vector3& minimum, const Vector3& maximum,
                          const GfxColourValue& colour)
{
    MeshBuilder b;
    b.addBox(minimum, maximum, b.addMaterial(MeshBuilder::plainMaterial(colour)));
    writeXFile(file, b.data());
}

// A flat panel from corner along two edges, front the way of their cross product.
inline void writePanelModel(const std::string& file, const Vector3& corner, const Vector3& edgeU,
                            const Vector3& edgeV, const GfxColourValue& colour, const std::string& texture = {})
{
    MeshBuilder b;
    b.addPanel(corner, edgeU, edgeV, b.addMaterial(MeshBuilder::plainMaterial(colour, texture)));
    writeXFile(file, b.data());
}

class SceneryTest : public LandscapeFolderTest {
protected:
    static constexpr int W = SHARED_WIDTH, H = SHARED_HEIGHT;

    void SetUp() override
    {
        LandscapeFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        newScene(SceneSetup{});
    }
    void TearDown() override
    {
        scene.reset();
        LandscapeFolderTest::TearDown();
    }

    void newScene(const SceneSetup& setup)
    {
        scene.reset();
        scene = std::make_unique<SceneBase>(setup);
        scene->fogStart = 5000;
        scene->fogEnd = 9000;
        scene->ambientColour = 0xFF404040;
        scene->sunPosition = {0, 1000, -1000};
    }

    // The object's block read from text and the object added to the scene;
    // null (object deleted) when the block is refused.
    template <class T> T* read(T* object, const std::string& block)
    {
        std::istringstream in(block);
        if (!object->readSceneBlock(in, scene.get())) {
            delete object;
            return nullptr;
        }
        object->scene = scene.get();
        EXPECT_TRUE(scene->addObject(object));
        return object;
    }

    // An object added as the loader adds it, after its block was read.
    template <class T> T* add(T* object)
    {
        object->scene = scene.get();
        EXPECT_TRUE(scene->addObject(object));
        return object;
    }

    void render(const Vector3& eye, const Vector3& at, std::uint32_t clear = 0xFF000000u, float farClip = 10000)
    {
        renderer->setViewport(0, 0, 0, W, H, 0, 1);
        renderer->setProjectionTransform(matrixPerspectiveFovLH(PI / 4, float(W) / H, 0.5f, farClip));
        graphics->clearTargetAndDepth(clear, 1.0f);
        renderer->beginScene();
        const Vector3 direction = vector3Normalize(at - eye);
        scene->renderScene(renderer, matrixLookAtLH(eye, at, {0, 1, 0}), eye, at, direction);
        renderer->endScene();
        pixels = readBackBuffer(*graphics);
    }

    std::uint32_t pixel(int x, int y) const { return pixels[std::size_t(y) * W + std::size_t(x)]; }
    std::uint32_t centre() const { return pixel(W / 2, H / 2); }

    int count(const std::function<bool(std::uint32_t)>& test, int x0 = 0, int y0 = 0, int x1 = W, int y1 = H) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += test(pixel(x, y));
        return n;
    }

    std::unique_ptr<SceneBase> scene;
    std::vector<std::uint32_t> pixels;
};

} // namespace vx::test
