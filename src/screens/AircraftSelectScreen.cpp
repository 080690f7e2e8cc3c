/*
 * Sorts the installed models into tabs, remembers one position per tab and shows the selected
 * model turning in a private scene. load relies on prepare, which fills the tab lists and picks
 * the starting tab and page. handleInput changes the tab, page and selection without loading
 * anything; update compares them with shownPage_ and shownModel_ and reloads what differs, and
 * render draws the outcome. Preview parts are listed both in the model and in the scene, so they
 * must be freed while the scene still exists.
 */
#include "screens/AircraftSelectScreen.h"

#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "host/files/Files.h"
#include "host/math/Math.h"
#include "platform/GraphicsDevice.h"
#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "scenery/ReflectiveWater.h"
#include "scenery/SceneFinaliser.h"
#include "screens/DrawButton.h"
#include "screens/FlightLoading.h"
#include "shell/ContentLists.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "widgets/Button.h"
#include "widgets/TextLabel.h"
#include "widgets/UiTexture.h"
#include "world/Scene.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

namespace vx {

namespace {

constexpr int TAB_TEXTS[AIRCRAFT_TAB_COUNT] = {82, 83, 84};
constexpr int MODEL_FAILED_TEXT = 223;
// The preview's water, as a scene file's WATER_REF block would give it.
constexpr const char* PREVIEW_WATER_BLOCK =
    "DIM 4 4 POS 0 0 0 RES 8 8 BUMP 0 0 0 0 TEX 1 1 VEL 0 0 0 STY 0 REFL 0.3 REFR 0 TRA 1 SPD 0";
// Below this a model has no size to scale the preview by.
constexpr float SMALLEST_RADIUS = 0.0001f;

// The start category in a model file's head (its first word, model kind,
// reserved integer, start category); 0 when the file is missing or short.
int readStartCategory(const std::string& modelName)
{
    ScopedDirectory folder(installPath("models/" + modelName));
    if (!folder.ok())
        return 0;
    const std::optional<std::string> path = findPlainName(modelName + ".zqm");
    if (!path)
        return 0;
    std::ifstream in(*path);
    std::string magic;
    int kind = 0, reserved = 0, category = 0;
    // A head that breaks off early or holds a non-number where an integer belongs gives 0, which
    // tabOfCategory turns into -1, so the model appears on no tab.
    if (!(in >> magic >> kind >> reserved >> category))
        return 0;
    return category;
}

} // namespace

// The tab order differs from the category order: category 3 takes the middle tab and category 2
// the last.
int AircraftSelectScreen::tabOfCategory(int startCategory)
{
    switch (startCategory) {
    case 1:
        return 0;
    case 3:
        return 1;
    case 2:
        return 2;
    default:
        return -1;
    }
}

// Both members start equal so that the first update does not load the preview a second time; load
// has already done it.
AircraftSelectScreen::AircraftSelectScreen(int32_t aircraft) : selectedModel_(aircraft), shownModel_(aircraft) {}

AircraftSelectScreen::~AircraftSelectScreen() { unload(); }

void AircraftSelectScreen::scanModelTypes()
{
    // One pass: a folder that appears or changes meanwhile cannot make the
    // tabs disagree with what was read.
    for (auto& names : tabNames_)
        names.clear();
    // Names are appended in modelNames order, so each tab keeps the order of the full list.
    for (const std::string& name : modelNames) {
        const int tab = tabOfCategory(readStartCategory(name));
        if (tab >= 0)
            tabNames_[size_t(tab)].push_back(name);
    }
    changeDirectory(installDir);
}

void AircraftSelectScreen::prepare()
{
    MenuScreen::prepare();
    scanModelTypes();
    const bool valid = selectedModel_ >= 0 && selectedModel_ < int32_t(modelNames.size());
    // Looks the selected model up in each tab, and the tab that holds it becomes the current one.
    // If no tab does, currentTab_ keeps its value.
    for (int t = 0; t < AIRCRAFT_TAB_COUNT; ++t) {
        tabPosition_[size_t(t)] = valid ? findString(tabNames_[size_t(t)], modelNames[size_t(selectedModel_)]) : -1;
        if (tabPosition_[size_t(t)] != -1)
            currentTab_ = t;
    }
    // The -1 of a tab without the selected model becomes 0 only after the test above has used it.
    // Those tabs then open on their first entry, and the page divisions get no negative position.
    for (int& position : tabPosition_)
        position = std::max(position, 0);
    perPage_ = PER_PAGE;
    countAircraftPages();
    // countAircraftPages has just set shownPage_ to -1 to force a reload. That is undone here
    // because load fetches this page's thumbnails itself.
    shownPage_ = page_;
    turnAngle_ = 0;
    previewScale_ = 0;
    result = RESULT_CANCEL;
}

void AircraftSelectScreen::countAircraftPages()
{
    currentTabCount_ = int(tabNames_[size_t(currentTab_)].size());
    // Rounds up to whole pages: with six to a page, 6 names give 1 page and 7 give 2. An empty tab
    // still gives 1, because -1 / 6 truncates to 0.
    pageCount_ = (currentTabCount_ - 1) / PER_PAGE + 1;
    page_ = tabPosition_[size_t(currentTab_)] / perPage_;
    // No page has the number -1, so the next update reloads the thumbnails even when the new tab
    // opens on the same page number as the old one.
    shownPage_ = -1;
}

void AircraftSelectScreen::turnToSelectionPage() { page_ = tabPosition_[size_t(currentTab_)] / perPage_; }

// Turns a position within the tab into an index of modelNames. A position outside the tab, as in
// an empty one, leaves the selection as it was.
void AircraftSelectScreen::selectFromTab(int tab)
{
    const std::vector<std::string>& names = tabNames_[size_t(tab)];
    const int position = tabPosition_[size_t(tab)];
    if (position >= 0 && position < int(names.size()))
        selectedModel_ = findString(modelNames, names[size_t(position)]);
}

int AircraftSelectScreen::load()
{
    if (int r = MenuScreen::load(); r != 0)
        return r;
    title_->setCaption(text(81));

    // The scene has to exist before loadPreviewModel, which counts a missing scene as a failed
    // load.
    setupPreviewEnvironment();
    loadAircraftThumbnails();
    loadPreviewModel();

    UiTexture* tab = commonTexture(TEXTURE_TAB);
    for (int t = 0; t < AIRCRAFT_TAB_COUNT; ++t)
        tabButtons_[size_t(t)] = std::make_unique<Button>(text(TAB_TEXTS[t]), 0.05f, 0.2f + 0.05f * float(t), 0.2f,
                                                          0.05f, graphicsDevice, tab, inputDevices);
    arrows_.create(commonTexture(TEXTURE_LEFT_ARROW), commonTexture(TEXTURE_RIGHT_ARROW));
    nameLabel_ = std::make_unique<TextLabel>("Aircraft Name", 0.3f, 0.62f, 0.4f, 0.05f, graphicsDevice, inputDevices);
    featureButton_ = std::make_unique<Button>(text(85), 0.05f, 0.45f, 0.2f, 0.05f, graphicsDevice,
                                              commonTexture(TEXTURE_BUTTON), inputDevices);
    // Aircraft details lead nowhere in this program: greyed, as a page that is not there.
    featureButton_->setEnabled(false);
    arrows_.enableFor(0, pageCount_);

    if (renderer && graphicsDevice) {
        renderer->setZEnable(1);
        previewEye_ = Vector3(0, 1, 2.5f);
        renderer->setViewTransform(matrixLookAtLH(previewEye_, Vector3(0, 0, 0), Vector3(0, 1, 0)));
        const float aspect = float(graphicsDevice->screenWidth()) / float(std::max(graphicsDevice->screenHeight(), 1));
        renderer->setProjectionTransform(matrixPerspectiveFovLH(PI / 4, aspect, 0.15f, 30.0f));
    }
    cancelButton_->setCaption(text(42));
    changeDirectory(installDir);
    return 0;
}

void AircraftSelectScreen::unload()
{
    MenuScreen::unload();
    thumbs_.free();
    // Must come before previewScene_ is reset: the parts are taken out of the scene's list while
    // that list still exists.
    freePreviewModel();
    for (auto& b : tabButtons_)
        b.reset();
    nameLabel_.reset();
    arrows_.reset();
    featureButton_.reset();
    // The scene deletes its objects, the water with them; the environment
    // texture it points at goes after it.
    previewWater_ = nullptr;
    previewScene_.reset();
    environmentTexture_.reset();
}

void AircraftSelectScreen::setupPreviewEnvironment()
{
    SceneSetup setup{};
    static constexpr int32_t REFLECTION_SIZES[] = {0, 128, 256, 512};
    const int32_t reflections = settings.graphics.reflections;
    // The setting is clamped to the table's last index: 0 or less gives no reflection, 2 gives
    // 256, and 3 or more gives 512.
    setup.reflectionSize = reflections <= 0 ? 0 : REFLECTION_SIZES[std::min(reflections, 3)];
    setup.objectVisibility = 50000.0f;

    previewScene_.reset();
    // The water belonged to the scene just deleted, so the pointer would dangle if the new water
    // failed to load.
    previewWater_ = nullptr;
    auto scene = std::make_unique<Scene>(0, setup);
    scene->sceneMin = Vector3(-500, -50, -500);
    scene->sceneSize = Vector3(1000, 550, 1000);
    scene->gridOriginX = scene->gridOriginZ = -500;
    scene->gridSizeX = scene->gridSizeZ = 1000;
    scene->gridColumns = scene->gridRows = 10;
    scene->nearClip = 0.1f;
    scene->farClip = 500;
    scene->cullingDistance = 500;
    scene->sunPosition = Vector3(0, 100, 250);
    scene->sunDiffuse = Vector3(0.6f, 0.6f, 0.6f);
    scene->sunSpecular = Vector3(1, 1, 1);
    scene->fogColour = 0xFF000000u;
    scene->fogStart = scene->fogEnd = 500;
    scene->clearColour = 0xFF717171u;
    scene->previewMode = 1;

    scene->createReflectionTargets(renderer);
    {
        // The model stands on a small mirror; its pictures are the menus'.
        ScopedDirectory pics(installPath("pics"));
        auto water = std::make_unique<ReflectiveWater>();
        water->objectType = WATER_REF;
        std::istringstream block(PREVIEW_WATER_BLOCK);
        // The unique_ptr gives the water up only after the scene has accepted it. If the folder,
        // the block or addObject fails, the water is destroyed at the end of this block and the
        // preview goes without it.
        if (pics.ok() && water->readSceneBlock(block, scene.get()) && scene->addObject(water.get()))
            previewWater_ = water.release();
    }

    environmentTexture_.reset();
    if (settings.graphics.envMapping >= 1 && graphicsDevice) {
        ScopedDirectory pics(installPath("pics"));
        UiTexture* texture = nullptr;
        if (pics.ok() &&
            !gfxFailed(createUiTextureWithFormat(&texture, graphicsDevice, "envmap.bmp",
                                                 graphicsDevice->backBufferFormat(), 0)))
            environmentTexture_.reset(texture);
    }
    // Null when the setting is off or the picture did not load. The scene gets a bare pointer, so
    // environmentTexture_ must outlive it.
    scene->environmentTexture = environmentTexture_ ? environmentTexture_->texture() : nullptr;
    changeDirectory(installDir);
    finaliseScene(*scene);
    previewScene_ = std::move(scene);
}

void AircraftSelectScreen::loadAircraftThumbnails()
{
    // The second argument is the index of the page's first name: page 2 with six to a page starts
    // at 12.
    thumbs_.load(tabNames_[size_t(currentTab_)], page_ * perPage_, currentTabCount_,
                 [](const std::string& name) { return installPath("models/" + name); });
}

void AircraftSelectScreen::loadPreviewModel()
{
    // The old preview goes first, so after a failed load nothing is drawn instead of the
    // previously selected model.
    freePreviewModel();
    FlyingModel* model = nullptr;
    if (!previewScene_ || !loadFlyingModel(model, nullptr, selectedModel_)) {
        changeDirectory(installDir);
        // The message waits for the next update: here the page may still be loading.
        if (!previewFailureShown_)
            previewFailurePending_ = true;
        return;
    }
    previewModel_.reset(model);
    // The order matters: the model is placed at the origin, its joints are stepped and its
    // matrices rebuilt before the lowest point and the bounds are measured, so both describe the
    // pose that is shown.
    model->placeAt(Vector3());
    model->stepJoints(0.01f, false);
    model->updateWorldMatrices();
    previewBase_ = model->lowestPoint();
    model->computeModelBounds();
    previewFailureShown_ = false;
    model->addToScene(previewScene_.get());
    BodyPart* main = model->parts[0];
    const float radius = main ? main->shadowSize : 0.0f;
    // A model without size is shown at its own scale.
    previewScale_ = radius > SMALLEST_RADIUS ? 1.25f / radius : 1.0f;
    previewCentre_ = main ? main->shadowCentre : Vector3();
    restPoses_.clear();
    for (int i = 0; i < model->numParts; ++i) {
        model->parts[size_t(i)]->isScaled = 1;
        // Copied before any turning. drawPreview starts from these matrices each frame, so the
        // turn never accumulates in the parts.
        restPoses_.push_back(model->parts[size_t(i)]->worldMatrix);
    }
    changeDirectory(installDir);
}

// Parts held by the scene are removed from it, deleted and set to null here, so the model is not
// left with pointers to deleted parts when it is destroyed in turn. Parts the scene does not hold
// are left to the model. Without a preview model the call does nothing.
void AircraftSelectScreen::freePreviewModel()
{
    if (!previewModel_)
        return;
    FlyingModel* model = previewModel_.get();
    for (int i = 0; i < model->numParts; ++i) {
        BodyPart* part = model->parts[size_t(i)];
        if (!part)
            continue;
        // Removing one compacts the list: each is looked up where it is now.
        if (previewScene_ && previewScene_->holdsObject(part)) {
            previewScene_->removeObject(part->objectIndex);
            delete part;
            model->parts[size_t(i)] = nullptr;
        }
    }
    if (previewScene_)
        previewScene_->pilotCount = 0;
    previewModel_.reset();
    restPoses_.clear();
}

void AircraftSelectScreen::handleInput()
{
    MenuScreen::handleInput();
    if (!inputDevices)
        return;
    const int tab = currentTab_;
    const int count = int(tabNames_[size_t(tab)].size());
    if (arrows_.previousChosen()) {
        playClickSound(clickSound);
        // An empty tab has nothing to step to.
        if (count > 0) {
            decrementWrap(tabPosition_[size_t(tab)], count);
            selectFromTab(tab);
        }
    }
    if (arrows_.nextChosen()) {
        playClickSound(clickSound);
        if (count > 0) {
            incrementWrap(tabPosition_[size_t(tab)], count);
            selectFromTab(tab);
        }
    }
    // Turning a page leaves the selection alone; update sees that page_ and shownPage_ differ and
    // loads the thumbnails.
    arrows_.turnPage(page_, pageCount_);
    for (int t = 0; t < AIRCRAFT_TAB_COUNT; ++t) {
        if (!tabButtons_[size_t(t)] || !tabButtons_[size_t(t)]->wasClicked())
            continue;
        playClickSound(clickSound);
        // An empty tab clicks but cannot be opened, since it has no model to select.
        if (tabNames_[size_t(t)].empty())
            continue;
        currentTab_ = t;
        // Opening a tab also selects the model at that tab's remembered position, so the preview
        // changes with it.
        selectFromTab(t);
        countAircraftPages();
    }
    // Cancel is tested first and wins if both are chosen in the same pass.
    if (cancelChosen(*this)) {
        playClickSound(clickSound);
        result = RESULT_CANCEL;
        done = 1;
    } else if (okChosen(*this)) {
        playClickSound(clickSound);
        result = selectedModel_;
        done = 1;
    }
    if (const int slot = thumbs_.clickedSlot(); slot >= 0) {
        playClickSound(clickSound);
        // Slots count from the page's first entry: slot 2 on page 1 is position 8. OK has been
        // handled by now, so this click does not alter a result already stored.
        tabPosition_[size_t(currentTab_)] = page_ * perPage_ + slot;
        selectFromTab(currentTab_);
    }
}

void AircraftSelectScreen::update()
{
    MenuScreen::update();
    if (previewFailurePending_) {
        previewFailurePending_ = false;
        previewFailureShown_ = true;
        showMessagePage(MODEL_FAILED_TEXT);
        return;
    }
    turnAngle_ += float(frameTime_) * TURN_RATE;
    if (selectedModel_ != shownModel_) {
        loadPreviewModel();
        // Set even when the load failed; otherwise the same broken model would be tried again on
        // every update.
        shownModel_ = selectedModel_;
        // Done before the page comparison below, so a selection that moves to another page gets
        // its thumbnails in the same update.
        turnToSelectionPage();
    }
    if (page_ != shownPage_) {
        loadAircraftThumbnails();
        shownPage_ = page_;
    }
    arrows_.enableFor(page_, pageCount_);
    if (nameLabel_) {
        const bool valid = selectedModel_ >= 0 && selectedModel_ < int32_t(modelNames.size());
        nameLabel_->setCaption(selectionCaption(valid ? modelNames[size_t(selectedModel_)] : "",
                                                tabPosition_[size_t(currentTab_)] + 1,
                                                int(tabNames_[size_t(currentTab_)].size()))
                                   .c_str());
    }
}

void AircraftSelectScreen::drawPreview()
{
    FlyingModel* model = previewModel_.get();
    if (!model || !previewScene_ || !renderer || !graphicsDevice)
        return;
    const float w = float(graphicsDevice->screenWidth()), h = float(graphicsDevice->screenHeight());
    // The fractions are scaled to pixels: a 1000 by 800 screen gives a 400 by 320 rectangle at
    // 300, 136.
    renderer->setViewport(0, uint32_t(PREVIEW_VIEWPORT[0] * w), uint32_t(PREVIEW_VIEWPORT[1] * h),
                          uint32_t(PREVIEW_VIEWPORT[2] * w), uint32_t(PREVIEW_VIEWPORT[3] * h), 0.0f, 1.0f);
    // Applied from the inside out: the model's centre moves to the vertical axis and its lowest
    // point to height 0, then it is scaled, then turned. Moving first lets the offsets stay in the
    // model's own units and makes it turn on the spot.
    const Matrix turn = matrixMultiply(
        matrixMultiply(matrixTranslation(-previewCentre_.x, -previewBase_, -previewCentre_.z),
                       matrixScaling(previewScale_, previewScale_, previewScale_)),
        matrixRotationY(turnAngle_));
    renderer->setWorldTransform(turn);
    for (int i = 0; i < model->numParts && size_t(i) < restPoses_.size(); ++i) {
        BodyPart* part = model->parts[size_t(i)];
        part->worldMatrix = matrixMultiply(restPoses_[size_t(i)], turn);
        // The bounding centre is moved along with the part, as the matrix was replaced directly.
        if (part->model)
            part->boundCentre = vector3TransformCoord(part->model->boundingCentre(), part->worldMatrix);
    }
    if (BodyPart* main = model->parts[0]) {
        main->boundRadius = 1;
        main->boundRadiusSq = 1;
    }
    // The water gets the same angle as the model, so the two turn as one.
    if (previewWater_)
        previewWater_->worldMatrix = matrixRotationY(turnAngle_);
    renderer->setStageTexture(0, nullptr);
    // Depth left by the page drawn so far must not hide the preview, which is drawn over it.
    graphicsDevice->clearDepth(1.0f);
    renderer->beginScene();
    previewScene_->renderScene(renderer, matrixLookAtLH(previewEye_, Vector3(0, 0, 0), Vector3(0, 1, 0)),
                               previewEye_, Vector3(0, 0, 0), vector3Normalize(-previewEye_));
    renderer->endScene();
    // Back to the full screen; otherwise the thumbnails, label and buttons drawn next would be
    // squeezed into the preview's rectangle.
    renderer->setViewport(0, 0, 0, uint32_t(w), uint32_t(h), 0.0f, 1.0f);
}

void AircraftSelectScreen::render()
{
    MenuScreen::render();
    if (!graphicsDevice)
        return;
    drawPreview();
    // Gives the selected position relative to the page shown: position 8 is slot 2 on page 1.
    // While another page is shown the number falls outside the slots, for example 8 on page 0 or
    // -4 on page 2.
    thumbs_.draw(tabPosition_[size_t(currentTab_)] - page_ * perPage_, 0xFFCCFFCCu);
    if (nameLabel_)
        nameLabel_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    for (int t = 0; t < AIRCRAFT_TAB_COUNT; ++t) {
        Button* b = tabButtons_[size_t(t)].get();
        if (!b)
            continue;
        if (t == currentTab_) {
            b->setTextColours(0xFFFF0000u, 0xFF440000u);
            b->drawElement(graphicsDevice, 0xFFFF0000u);
        } else {
            drawButton(b);
        }
    }
    arrows_.draw();
    if (featureButton_)
        drawButton(featureButton_.get());
}

} // namespace vx
