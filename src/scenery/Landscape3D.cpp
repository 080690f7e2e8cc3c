/*
 * Parses a landscape's scene file word by word into a scene and loads the textures its terrain
 * uses. loadLandscape3D opens the file, sizes the scene from the first value and hands the stream
 * to readSceneFile, which reads header, layers, sounds and objects in that order before the scene
 * is finalised. The small readers share one stream and report failure by returning false, so a
 * value is known only by its place in the file. File lookups go by the current directory, which
 * scoped blocks switch for a single step. A failure before the object section abandons the load,
 * while one inside it costs only objects.
 */
#include "scenery/Landscape3D.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <istream>
#include <limits>
#include <optional>

#include "aircraft/BodyPart.h"
#include "host/files/Files.h"
#include "platform/Canvas.h"
#include "platform/GraphicsDevice.h"
#include "scenery/CloudLayer.h"
#include "scenery/Decal.h"
#include "scenery/ReflectiveWater.h"
#include "scenery/SceneFinaliser.h"
#include "scenery/SkyBox.h"
#include "scenery/SkyDome.h"
#include "scenery/SplatPatch.h"
#include "scenery/SplatTerrainRenderer.h"
#include "scenery/Sun.h"
#include "scenery/TerrainSquare.h"
#include "scenery/ThermalObject.h"
#include "scenery/Tree.h"
#include "scenery/WaterSurface.h"
#include "scenery/Windmill.h"
#include "shell/EndRequests.h"
#include "shell/Globals.h"
#include "widgets/UiTexture.h"
#include "world/GroundModel.h"
#include "world/ParticleEmitter.h"
#include "world/PhysicsWorld.h"
#include "world/Scene.h"
#include "world/WorldObject.h"

namespace vx {

namespace {

// Bounds the index into the terrain's layer arrays as well as the stored layer count.
constexpr int SCENE_LAYERS = SPLAT_LAYERS;
constexpr float BUMP_SCALE = 0.02f;
// Each grid cell is an object of its own, and two are made: a file asking
// for more describes no landscape that could be flown.
constexpr long long MAX_GRID_CELLS = 1 << 20;

// ---- reading values ----------------------------------------------------------

// The rest of the line, however long it is.
void skipLine(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

// The line (from 1) that holds stream position `at`; 0 when the stream cannot
// seek. The stream is left where it was.
int lineAt(std::istream& in, std::streampos at)
{
    // tellg gives -1 when the position cannot be told, and there is then nothing to count up to.
    if (at < 0)
        return 0;
    const std::streampos resume = in.tellg();
    const std::ios::iostate state = in.rdstate();
    // Seeking does nothing while the fail flag is set, so the flags are dropped for the scan and
    // put back at the end.
    in.clear();
    in.seekg(0);
    int line = 1;
    for (std::streamoff i = 0; i < std::streamoff(at) && in; ++i)
        if (in.get() == '\n')
            ++line;
    // The scan may itself have run into the end of the file, and its flags must not block the seek
    // back or be mixed with the saved ones.
    in.clear();
    in.seekg(resume);
    in.setstate(state);
    return line;
}

bool readWord(std::istream& in, std::string& word) { return static_cast<bool>(in >> word); }

// A file that lacks a label has the value swallowed here instead, and the next numeric read then
// meets a label and fails.
bool skipLabel(std::istream& in)
{
    std::string label;
    return readWord(in, label);
}

// A word that is not a number sets the fail flag and stores 0, so the old contents of value cannot
// be relied on after false. An int read from 2.5 takes 2 and leaves .5 in the stream, where the
// next skipLabel takes it for a label.
template <class T> bool readValue(std::istream& in, T& value) { return static_cast<bool>(in >> value); }

template <class T> bool readLabelled(std::istream& in, T& value) { return skipLabel(in) && readValue(in, value); }

// Three numbers under a single label, which the caller must have skipped already. Components read
// before a failure stay written in v.
bool readTriple(std::istream& in, Vector3& v) { return readValue(in, v.x) && readValue(in, v.y) && readValue(in, v.z); }

// An unsigned 32-bit hexadecimal word, "0x" allowed; a sign, a value beyond
// 32 bits or a trailing character makes it malformed.
bool readHexColour(std::istream& in, std::uint32_t& colour)
{
    std::string word;
    if (!readWord(in, word))
        return false;
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // from_chars does not accept the prefix itself, so it is stepped over. A bare "0x" is too
    // short for that: parsing then stops at the x and the word is refused.
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
        first += 2;
    // Parsed into a local, so colour keeps its old value when the word is malformed.
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value, 16);
    // The whole word must be used up: "12G" parses as 12 but stops at the G and is refused.
    if (error != std::errc() || end != last)
        return false;
    colour = value;
    return true;
}

} // namespace

// Kept outside the unnamed namespace because the photographic landscape's loader reads its clear
// colour through it too.
bool readLabelledHex(std::istream& in, std::uint32_t& colour) { return skipLabel(in) && readHexColour(in, colour); }

namespace {

// The comparison turns away NaN as well as zero and negatives; infinity passes it and needs the
// second test.
bool positive(float value) { return value > 0.0f && std::isfinite(value); }

// ---- header sections -----------------------------------------------------------

bool readStartLists(std::istream& in, SceneBase& scene)
{
    // The number of lists is fixed by the program and not stored in the file; each list brings its
    // own count, which may be 0.
    for (int list = 0; list < START_LIST_COUNT; ++list) {
        int count = 0;
        if (!readLabelled(in, count) || count < 0)
            return false;
        // The count doubles as the index of the next free slot, so it must start from 0 before
        // records are stored.
        scene.startCounts[list] = 0;
        for (int i = 0; i < count; ++i) {
            StartPosition record;
            Vector3 position, direction;
            std::int32_t flag = 0;
            // One label covers the whole record of seven numbers: position, direction and flag.
            if (!skipLabel(in) || !readTriple(in, position) || !readTriple(in, direction) || !readValue(in, flag))
                return false;
            // The scene has eight slots per list; the rest are read to keep the stream in step.
            if (scene.startCounts[list] >= START_LIST_CAPACITY)
                continue;
            record.x = position.x, record.y = position.y, record.z = position.z;
            record.directionX = direction.x, record.directionY = direction.y, record.directionZ = direction.z;
            // Any nonzero flag in the file is stored as 1.
            record.flag = flag != 0 ? 1 : 0;
            scene.startLists[list][scene.startCounts[list]++] = record;
        }
    }
    // The directions are stored as the file gives them, so this has to follow the last record of
    // the last list.
    scene.normalizeStartDirections();
    return true;
}

// Each thermal is one label and eight numbers, centre and radius of the bottom and then of the
// top. Records are handed to the scene one at a time, so a failure later in the list comes after
// the earlier ones were already added.
bool readThermals(std::istream& in, SceneBase& scene)
{
    int count = 0;
    if (!readLabelled(in, count) || count < 0)
        return false;
    for (int i = 0; i < count; ++i) {
        ThermalRecord t;
        if (!skipLabel(in) || !readValue(in, t.bottomX) || !readValue(in, t.bottomY) || !readValue(in, t.bottomZ) ||
            !readValue(in, t.bottomRadius) || !readValue(in, t.topX) || !readValue(in, t.topY) ||
            !readValue(in, t.topZ) || !readValue(in, t.topRadius))
            return false;
        scene.addThermal(t);
    }
    return true;
}

// ---- textures ------------------------------------------------------------------

} // namespace

std::unique_ptr<UiTexture> loadTexture(const std::string& name, std::optional<GfxFormat> format, uint32_t mipLevels)
{
    // Each failure comes back as a null pointer, which the readers here store as it is; a missing
    // texture does not fail the landscape.
    if (!graphicsDevice || !graphicsDevice->device())
        return nullptr;
    const std::optional<std::string> path = findPlainName(name);
    if (!path)
        return nullptr;
    UiTexture* texture = nullptr;
    // mipLevels counts only together with a format; without one it is ignored.
    const GfxResult r = format ? createUiTextureWithFormat(&texture, graphicsDevice, *path, *format, mipLevels)
                               : createUiTexture(&texture, graphicsDevice, *path);
    // The raw pointer is adopted only when creation succeeded, and the caller owns the texture
    // from then on.
    return gfxFailed(r) ? nullptr : std::unique_ptr<UiTexture>(texture);
}

// Serves the bump map of both landscape loaders, which go on without one when this returns null.
std::unique_ptr<Canvas> loadCanvas(const std::string& name)
{
    if (!graphicsDevice || !graphicsDevice->device())
        return nullptr;
    const std::optional<std::string> path = findPlainName(name);
    if (!path)
        return nullptr;
    Canvas* canvas = nullptr;
    return gfxFailed(createCanvasFromBitmap(&canvas, graphicsDevice, *path)) ? nullptr
                                                                             : std::unique_ptr<Canvas>(canvas);
}

namespace {

// The landscape's subfolder, matched without regard to case; empty when it does not exist.
std::string subfolder(const std::string& landscapeDir, const std::string& name)
{
    // findPlainName looks in the current directory, so the landscape folder has to be current
    // during the search and is left again on return.
    const ScopedDirectory here(landscapeDir);
    const std::optional<std::string> found = here.ok() ? findPlainName(name) : std::nullopt;
    // The path is built from the spelling that was found, not the one asked for, so it also opens
    // where file names are case-sensitive.
    return found ? landscapeDir + "/" + *found : std::string();
}

// The caller's function wins when it is set. Otherwise the device is asked whether textures of
// this format work with its back buffer format, and having no device counts as no.
bool a8l8Supported(const LandscapeLoadOptions& options)
{
    if (options.a8l8Supported)
        return options.a8l8Supported();
    if (!graphicsDevice || !graphicsDevice->system())
        return false;
    return !gfxFailed(graphicsDevice->system()->checkDeviceFormat(graphicsDevice->adapter(), DEVTYPE_HAL,
                                                                  graphicsDevice->backBufferFormat(), 0, RTYPE_TEXTURE,
                                                                  FMT_A8L8));
}

// Layer count, names and textures, then the layer values.
bool readLayers(std::istream& in, SceneBase& scene, SplatTerrainRenderer& terrain, const std::string& landscapeDir,
                const LandscapeLoadOptions& options)
{
    int count = 0;
    if (!readLabelled(in, count) || count < 0)
        return false;
    // Only the stored count is capped; the loop below still runs to the file's count so that every
    // name is consumed.
    terrain.layerCount = std::min(count, SCENE_LAYERS);

    const std::string splats = subfolder(landscapeDir, "splats");
    // Without a "splats" folder this merely stays in the landscape folder, and the folder flag
    // below then keeps any texture from loading.
    const ScopedDirectory inSplats(splats.empty() ? landscapeDir : splats);
    const bool folder = inSplats.ok() && !splats.empty();
    if (folder) {
        if (scene.setup.terrainBumpmapping)
            terrain.detailTexture = loadTexture("detailmap.tga");
        // With terrain detail on, the base texture goes with the separate layer textures; with it
        // off, the combined picture is loaded and the layers get none.
        terrain.baseTexture = loadTexture(scene.setup.terrainDetail ? "basetex.bmp" : "basetex_combined.bmp");
    }
    // Settled once ahead of the loop, so the support question is put at most once, and not at all
    // when the file names no layers.
    const bool layerTextures = count > 0 && a8l8Supported(options) && scene.setup.terrainDetail && folder;
    for (int i = 0; i < count; ++i) {
        std::string name;
        if (!skipLabel(in) || !readWord(in, name))
            return false;
        // Six slots; further names are read to keep the stream in step.
        if (i >= SCENE_LAYERS)
            continue;
        // The name is kept even when no texture is loaded for it.
        terrain.layerNames[size_t(i)] = name;
        if (layerTextures) {
            terrain.layerTextures[size_t(i)] = loadTexture(name + ".bmp");
            // A layer named grass takes its picture from grass.bmp and its alpha map from
            // grass.tga. Only this second file needs the format asked about above, and it gets a
            // single mip level.
            terrain.layerAlphaMaps[size_t(i)] = loadTexture(name + ".tga", FMT_A8L8, 1);
        }
    }

    float layerDistance = 0;
    if (!readLabelled(in, layerDistance) || !readLabelled(in, terrain.detailDistance) ||
        !readLabelled(in, terrain.layerTiling) || !readLabelled(in, terrain.detailTiling) ||
        !readLabelled(in, terrain.detailFadeLevel))
        return false;
    // The file holds a plain distance and the terrain keeps its square, 300 becoming 90000;
    // detailDistance stays as read.
    terrain.layerDistanceSq = layerDistance * layerDistance;
    return true;
}

// ---- objects -------------------------------------------------------------------

// The objects whose classes this loader builds; others are skipped like unknown words.
WorldObject* makeObject(int code, SceneBase& scene)
{
    // The caller owns the returned object. Null covers both an unknown code and a body without a
    // physics world, and either way the caller skips the block.
    switch (code) {
    case TER_SPLAT:
        return new SplatPatch;
    case TER_SQUARE:
        return new TerrainSquare;
    case SKY_DOME:
        return new SkyDome;
    case SKY_BOX:
        return new SkyBox;
    case SUN:
        return new Sun(scene.cameraEye);
    case CLOUDS:
        return new CloudLayer;
    case WATER:
        return new WaterSurface;
    case WATER_REF:
        return new ReflectiveWater;
    case STANDARD:
        return new WorldObject;
    case TREE:
        return new Tree(scene.cameraEye);
    case WINDMILL:
        return new Windmill;
    case DECAL:
        return new Decal;
    case BODY:
        // A loose body lives in the physics world of a flight's scene.
        return physicsWorld ? new BodyPart : nullptr;
    case PART_EMIT:
        return new ParticleEmitter;
    default:
        return nullptr;
    }
}

// Relies on the numeric order of the type codes: a new code placed between TER_SPLAT and WATER_REF
// would also be built when terrain objects are switched off.
bool madeWithoutTerrainObjects(int code) { return (code >= TER_SPLAT && code <= WATER_REF) || code == DECAL; }

} // namespace

// ---- public readers ----------------------------------------------------------------

bool readLightBlock(std::istream& in, SceneBase& scene)
{
    // A hexadecimal ambient colour, then three number triples with one label each. Fields are
    // written as they are read, so a failure leaves the earlier ones changed.
    return readLabelledHex(in, scene.ambientColour) && skipLabel(in) && readTriple(in, scene.sunPosition) &&
           skipLabel(in) && readTriple(in, scene.sunDiffuse) && skipLabel(in) && readTriple(in, scene.sunSpecular);
}

bool readFogBlock(std::istream& in, SceneBase& scene)
{
    return readLabelledHex(in, scene.fogColour) && readLabelled(in, scene.fogStart) &&
           readLabelled(in, scene.fogEnd);
}

bool readSceneHeader(std::istream& in, SceneBase& scene)
{
    // Bounds and grid go through locals, so the scene receives each group only once it has been
    // read whole.
    Vector3 minimum, size;
    if (!readLabelled(in, minimum.x) || !readLabelled(in, minimum.y) || !readLabelled(in, minimum.z) ||
        !readLabelled(in, size.x) || !readLabelled(in, size.y) || !readLabelled(in, size.z))
        return false;
    scene.sceneMin = minimum;
    scene.sceneSize = size;

    float originX = 0, originZ = 0, sizeX = 0, sizeZ = 0;
    // The cell count is multiplied in 64 bits: 65536 by 65536 would overflow an int, while 1024 by
    // 1024 gives 1048576, exactly the limit, and still passes.
    int columns = 0, rows = 0;
    if (!readLabelled(in, originX) || !readLabelled(in, originZ) || !readLabelled(in, sizeX) ||
        !readLabelled(in, sizeZ) || !readLabelled(in, columns) || !readLabelled(in, rows))
        return false;
    // The grid divides by its cell sizes.
    if (!positive(sizeX) || !positive(sizeZ) || columns < 1 || rows < 1 ||
        static_cast<long long>(columns) * rows > MAX_GRID_CELLS)
        return false;
    scene.gridOriginX = originX, scene.gridOriginZ = originZ;
    scene.gridSizeX = sizeX, scene.gridSizeZ = sizeZ;
    scene.gridColumns = columns, scene.gridRows = rows;

    if (!readLabelled(in, scene.nearClip) || !readLabelled(in, scene.farClip) ||
        !readLabelled(in, scene.cullingDistance))
        return false;
    if (!readStartLists(in, scene) || !readThermals(in, scene))
        return false;
    if (!readLightBlock(in, scene) || !readFogBlock(in, scene))
        return false;
    return readLabelledHex(in, scene.clearColour) && readLabelledHex(in, scene.secondColour);
}

bool readSoundBlock(std::istream& in, std::vector<SceneSoundRecord>* records)
{
    int count = 0;
    if (!readLabelled(in, count) || count < 0)
        return false;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        SceneSoundRecord r;
        // A record opens with the file name itself, with no label before it. Position, the three
        // sizes and the two intervals each share one label.
        if (!readWord(in, r.fileName) || !readLabelled(in, r.shape) || !skipLabel(in) ||
            !readTriple(in, r.position) || !readLabelled(in, r.radius) || !skipLabel(in) ||
            !readValue(in, r.sizeX) || !readValue(in, r.sizeY) || !readValue(in, r.sizeZ) || !skipLabel(in) ||
            !readValue(in, r.minInterval) || !readValue(in, r.maxInterval))
            return false;
        // Null records means the block is only parsed to get past it. kept counts what this call
        // adds, so entries already in the vector do not use up the limit.
        if (records && kept < SCENE_SOUND_SOURCES) {
            records->push_back(std::move(r));
            ++kept;
        }
    }
    return true;
}

void addSceneSounds(SceneBase& scene, const std::vector<SceneSoundRecord>& records)
{
    for (const SceneSoundRecord& r : records) {
        const int index = scene.addSound(r.fileName);
        // A sound the scene does not take is passed over, and the remaining ones are still tried.
        if (index < 0)
            continue;
        SoundSource& source = *scene.soundSources[index];
        source.shape = r.shape;
        source.position = r.position;
        source.radius = r.radius;
        source.sizeX = r.sizeX;
        source.sizeY = r.sizeY;
        source.sizeZ = r.sizeZ;
        source.minInterval = r.minInterval;
        source.maxInterval = r.maxInterval;
        source.ambient = 1;
        // The countdown begins at the minimum interval, not at 0.
        source.countdown = r.minInterval;
    }
}

ObjectSectionResult readObjectSection(std::istream& in, SceneBase& scene, const std::string& landscapeDir,
                                      const std::string& fileName)
{
    ObjectSectionResult result;
    // May be null, in which case splat patches are dropped below while other objects still load.
    SplatTerrainRenderer* terrain = scene.splatRenderer.get();
    const std::string terrainDir = subfolder(landscapeDir, "terrain");
    std::string word;
    while (readWord(in, word)) {
        // The blocks load meshes and textures for a while: an end request is not kept waiting.
        endIfAsked();
        if (word == "//") {
            skipLine(in);
            continue;
        }
        if (word == "/*") {
            // The closing mark must be a word of its own: one glued to other text is missed. An
            // unclosed comment uses up the stream, and the section then ends without being marked
            // as ended early.
            while (readWord(in, word) && word != "*/") {
            }
            continue;
        }
        // The word before it was the object's label, which is not looked at further. A label with
        // nothing after it simply ends the section.
        std::string keyword;
        if (!readWord(in, keyword))
            break;
        // Taken before the block is read, so that a refusal names the keyword's line and not the
        // place where reading stopped.
        const std::streampos keywordEnd = in.tellg();
        const int code = objectTypeFromName(keyword);
        if (!scene.setup.terrainObjects && !madeWithoutTerrainObjects(code)) {
            // Skipping goes by line, here and for unknown keywords, so it relies on a block ending
            // with its line; leftovers on the next line would be taken for labels and keywords.
            skipLine(in);
            continue;
        }
        // Owns the object until the scene accepts it, so each early way out of the loop body below
        // also deletes it.
        std::unique_ptr<WorldObject> object(makeObject(code, scene));
        if (!object) {
            skipLine(in);
            continue;
        }
        object->objectType = code;
        const bool terrainBlock = code == TER_SPLAT || code == TER_SQUARE;
        bool read = false;
        {
            // Patches and squares find their files in the "terrain" folder when there is one,
            // other objects in the landscape folder. The scope ends before the object is added.
            const ScopedDirectory blockDir(terrainBlock && !terrainDir.empty() ? terrainDir : landscapeDir);
            read = object->readSceneBlock(in, &scene);
        }
        object->scene = &scene;
        // A malformed value leaves the stream unable to go on.
        if (!read && in.fail()) {
            result.endedEarly = true;
            break;
        }
        // Values that parse but that the object refuses cost only that object.
        if (!read) {
            std::fprintf(stderr, "volantrix: %s, line %d: the %s object's values are refused; that object is left out\n",
                         fileName.empty() ? "scene file" : fileName.c_str(), lineAt(in, keywordEnd), keyword.c_str());
            ++result.objectsRefused;
            continue;
        }
        // Tested before addObject, while the patch can still simply be deleted. A patch dropped
        // here is counted neither as made nor as refused.
        const bool patchRefused = code == TER_SPLAT &&
            (!terrain || static_cast<int>(terrain->patches.size()) >= SplatTerrainRenderer::MAX_PATCHES);
        if (patchRefused)
            continue;
        if (!scene.addObject(object.get())) {
            result.endedEarly = true;
            break;
        }
        // The scene has accepted the object, so ownership is given up here and must not be given
        // up earlier.
        WorldObject* added = object.release();
        if (code == TER_SPLAT)
            terrain->addPatch(static_cast<SplatPatch*>(added));
        ++result.objectsMade;
    }
    return result;
}

bool readSceneFile(std::istream& in, SceneBase& scene, const std::string& landscapeDir,
                   const LandscapeLoadOptions& options)
{
    // The header's thermals get their tubes as they are read.
    if (!scene.makeThermalTube)
        attachThermalTubes(scene);
    if (!readSceneHeader(in, scene))
        return false;

    // Loaded while the terrain folder is current, but held until finaliseScene has run, since it
    // is applied to the scene's ground model.
    std::unique_ptr<Canvas> bumpMap;
    {
        const std::string terrainDir = subfolder(landscapeDir, "terrain");
        const ScopedDirectory inTerrain(terrainDir.empty() ? landscapeDir : terrainDir);
        if (inTerrain.ok() && !terrainDir.empty()) {
            if (scene.setup.terrainDetail)
                scene.terrainShadowMap = loadTexture("shadowmap.tga");
            bumpMap = loadCanvas("bumpmap.bmp");
        }
    }

    // readLayers takes the renderer by reference, so one must exist by now.
    if (!scene.splatRenderer)
        attachSplatRenderer(scene);
    if (!readLayers(in, scene, *scene.splatRenderer, landscapeDir, options))
        return false;
    std::vector<SceneSoundRecord> sounds;
    if (!readSoundBlock(in, &sounds))
        return false;
    {
        // The sound files are looked up from the current directory, so the landscape folder must
        // be current for both calls.
        const ScopedDirectory inLandscape(landscapeDir);
        addSceneSounds(scene, sounds);
        scene.loadEffectSounds();
    }
    if (options.soundRecords)
        options.soundRecords->insert(options.soundRecords->end(), sounds.begin(), sounds.end());
    // The result is not examined: a section that ended early still gives a finished scene with the
    // objects made so far.
    readObjectSection(in, scene, landscapeDir, options.fileName);

    finaliseScene(scene);
    if (bumpMap && scene.groundModel)
        scene.groundModel->loadBumpMap(bumpMap.get(), BUMP_SCALE);
    return true;
}

std::unique_ptr<Scene> loadLandscape3D(const std::string& sceneFile, const SceneSetup& setup,
                                       SoundDevice* soundDevice, const LandscapeLoadOptions& options)
{
    const std::optional<std::string> path = findPlainName(sceneFile);
    if (!path)
        return nullptr;
    std::ifstream in(*path);
    if (!in)
        return nullptr;
    // The landscape folder is the directory current at the call; its path is noted before any
    // loading step changes directory.
    const std::string landscapeDir = currentDirectory();

    int capacity = 0;
    // The capacity comes first in the file because the scene cannot be constructed without it.
    if (!readLabelled(in, capacity))
        return nullptr;
    auto scene = std::make_unique<Scene>(capacity, setup);
    scene->soundDevice = soundDevice;
    attachSplatRenderer(*scene);
    // A copy, so that the file name can be filled in; its soundRecords pointer still leads to the
    // caller's vector.
    LandscapeLoadOptions named = options;
    named.fileName = landscapeDir + "/" + *path;
    const bool read = readSceneFile(in, *scene, landscapeDir, named);
    // Done before the result is tested, so the caller finds the landscape folder current after a
    // failed read too.
    changeDirectory(landscapeDir);
    if (!read)
        return nullptr;
    return scene;
}

} // namespace vx
