#pragma once
// What the loader-level fuzz targets share: the headless graphics device the
// loaders draw their textures and meshes with, and a scratch folder where an
// input becomes the files a loader opens.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx {
class GraphicsDevice;
}

namespace vx::fuzz {

// One hidden window and its device for the life of the process, installed as
// the program's graphics device and renderer. Null when no device can be made.
GraphicsDevice* graphics();

// A folder of this process's own under the temporary folder, made on first use.
const std::string& scratchFolder(const std::string& stem);

void writeFile(const std::string& path, const uint8_t* data, size_t size);
void writeFile(const std::string& path, const std::string& text);

// An input that is several files: pieces cut at each line holding only
// "--8<--", each piece a first line naming the file (letters, digits, '.', '_'
// and '-' kept) and the file's bytes after it. Writes them into the folder and
// returns their paths, so the caller can remove them after the case.
std::vector<std::string> writeFiles(const std::string& folder, const uint8_t* data, size_t size);
void removeFiles(const std::vector<std::string>& paths);

} // namespace vx::fuzz
