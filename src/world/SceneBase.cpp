#include "world/SceneBase.h"

#include "host/files/Files.h"
#include "platform/Mesh.h"
#include "shell/Globals.h"

namespace vx {

namespace {

bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

SceneBase::SceneBase(const SceneSetup& setup_) : setup(setup_) {}

SceneBase::~SceneBase() = default;

Mesh* SceneBase::getModel(const std::string& fileName)
{
    if (fileName.empty())
        return nullptr;
    // Searched before the size test: a full cache still serves what it holds.
    for (std::size_t i = 0; i < modelNames.size(); ++i) {
        if (sameName(modelNames[i], fileName))
            return models[i].get();
    }
    if (static_cast<int>(models.size()) >= MODEL_CACHE_SIZE)
        return nullptr;
    // Content names are plain relative names, found without regard to case.
    const std::optional<std::string> path = findPlainName(fileName);
    std::unique_ptr<Mesh> mesh;
    if (!path || loadMeshFile(mesh, renderer, *path) != 0 || !mesh)
        return nullptr;
    models.push_back(std::move(mesh));
    modelNames.push_back(fileName);
    return models.back().get();
}

} // namespace vx
