#pragma once
// A generated landscape folder (with its "terrain" and "splats" subfolders)
// as the current directory, over the shared device, with the program's
// graphics device and renderer pointing at it.

#include <fstream>
#include <memory>

#include "LandscapeBuilder.h"
#include "host/files/Files.h"
#include "scenery/Landscape3D.h"
#include "shell/Globals.h"
#include "support/shared_device.h"
#include "world/Scene.h"

namespace vx::test {

class LandscapeFolderTest : public SharedDeviceTest {
protected:
    void SetUp() override
    {
        SharedDeviceTest::SetUp();
        graphicsDevice = graphics;
        vx::renderer = renderer;
        previous = currentDirectory();
        terrainDir = folder.sub("terrain");
        splatsDir = folder.sub("splats");
        ASSERT_TRUE(changeDirectory(folder.path.string()));
    }
    void TearDown() override
    {
        changeDirectory(previous);
        graphicsDevice = nullptr;
        vx::renderer = nullptr;
    }

    void writeScene(const SceneFileValues& values) { std::ofstream(folder.path / "field.scn") << sceneFileText(values); }

    // The scene file last written; A8L8 counts as supported, and `queries` counts the questions.
    std::unique_ptr<Scene> load(const SceneSetup& setup, int* queries = nullptr)
    {
        LandscapeLoadOptions options;
        options.a8l8Supported = [queries] {
            if (queries)
                ++*queries;
            return true;
        };
        options.soundRecords = &sounds;
        return loadLandscape3D("field.scn", setup, nullptr, options);
    }

    std::unique_ptr<Scene> load(const SceneFileValues& values, const SceneSetup& setup)
    {
        writeScene(values);
        return load(setup);
    }

    TempFolder folder{"landscape"};
    std::string previous, terrainDir, splatsDir;
    std::vector<SceneSoundRecord> sounds;
};

} // namespace vx::test
