/*
 * Edits a working copy of the wind settings through eight sliders and shows its strength and
 * direction as an arrow in a small 3D preview. One table describes the seven whole-number rows,
 * and loading, clamping, captions and reading back all loop over it; thermal strength is handled
 * apart because its slider counts in tenths. Each frame update() moves the slider values into the
 * working copy, from which captions and preview are made. OK copies it to the settings and then
 * tells the parent flight.
 */
#include "screens/WindScreen.h"

#include "host/files/Files.h"
#include "host/math/Matrix.h"
#include "platform/Canvas.h"
#include "platform/GraphicsDevice.h"
#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "screens/FlightScreenBase.h"
#include "screens/OptionWidgets.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/Startup.h"
#include "widgets/Button.h"
#include "widgets/ImageSlider.h"
#include "widgets/TextLabel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vx {

namespace {

// The seven whole-number rows; the thermal row is the eighth slider.
struct WindRow {
    // A pointer to member lets one loop read and write a different setting for each row.
    int32_t WindSettings::*field;
    int minimum, maximum;
    int unitText; // 0: none
    // Must agree with unitText: a row with a unit needs %d and %s, a row without one only %d, as
    // captionValues() passes just those arguments.
    const char* format;
};

// The order is that of the sliders and of the captions from text 66 on, so a row moved here needs
// its text moved too.
constexpr WindRow WIND_ROWS[WIND_THERMAL_SLIDER] = {
    {&WindSettings::strength, 0, 30, 0, "%d mph"},
    {&WindSettings::direction, 0, 359, 74, "%d %s"},
    {&WindSettings::variability, 0, 99, 0, "%d %%"},
    {&WindSettings::turbulence, 0, 99, 0, "%d %%"},
    {&WindSettings::gradient, 0, 100, 0, "%d %%"},
    {&WindSettings::falloff, 20, 300, 75, "%d %s"},
    {&WindSettings::pressure, 800, 1200, 76, "%d %s"},
};
// In tenths, so the slider runs from 0.5 to 1.5.
constexpr int THERMAL_MINIMUM = 5, THERMAL_MAXIMUM = 15;

// Row 3 with a first row at 0.25 lies at 0.25 + 0.18 = 0.43.
float rowY(double first, int i) { return float(first + 0.06 * i); }

} // namespace

WindScreen::WindScreen() = default;

WindScreen::~WindScreen() { unload(); }

// Turns a strength into whole tenths within the slider's range: 1.24 gives 12.4 and so 12, while
// 0.2 gives 2 and is raised to 5.
int WindScreen::thermalSliderValue(float thermalStrength)
{
    const double tenths = double(thermalStrength) * 10.0;
    // Written so that a value that is not a number lands on the minimum.
    if (!(tenths >= double(THERMAL_MINIMUM)))
        return THERMAL_MINIMUM;
    if (tenths >= double(THERMAL_MAXIMUM))
        return THERMAL_MAXIMUM;
    return int(std::floor(tenths + 0.5));
}

// Strength 0 still gives an arrow at half size; 30 gives 1.1 across and 1.5 along, so a stronger
// wind lengthens it more than it thickens it. The scaling comes before the turn so that it
// stretches the arrow along its own axis, and the shift comes last so that the arrow turns on the
// spot.
Matrix WindScreen::arrowTransform(int32_t strength, int32_t direction)
{
    const float across = float(0.5 + strength * 0.02);
    const float along = float(0.5 + strength / 30.0);
    const Matrix scale = matrixScaling(across, across, along);
    const Matrix turn = matrixRotationY(float(direction * M_PI / 180.0));
    return matrixMultiply(matrixMultiply(scale, turn), matrixTranslation(0.35f, 1.0f, -0.25f));
}

void WindScreen::prepare()
{
    MenuScreen::prepare();
    // The whole structure is copied, including fields that have no slider, because OK writes the
    // whole structure back.
    working_ = settings.wind;
    for (const WindRow& row : WIND_ROWS)
        working_.*row.field = std::clamp(working_.*row.field, int32_t(row.minimum), int32_t(row.maximum));
    // Rounded to the slider's steps, so that the copy already equals what update() will read back.
    working_.thermalStrength = float(thermalSliderValue(working_.thermalStrength) * 0.1);
}

int WindScreen::load()
{
    if (int r = MenuScreen::load(); r != 0)
        return r;
    title_->setCaption(text(64));
    {
        // The mesh files are named without a path, so they are loaded while this directory is
        // current.
        ScopedDirectory pics(installPath("pics"));
        // A missing mesh only leaves its part of the preview out.
        if (pics.ok() && !arrowMesh_)
            loadMeshFile(arrowMesh_, renderer, "windArrow.x");
        if (pics.ok() && !terrainMesh_)
            loadMeshFile(terrainMesh_, renderer, "windTerrain.x");
    }
    layoutTop_ = 0.2f;
    previewRect_ = {0.62f, 0.25f, 0.35f, 0.35f};

    // Label 0 is the heading, so the label of slider i is number i + 1.
    rowLabels_[0] = std::make_unique<TextLabel>(text(65), 0.05f, layoutTop_, 0.1f, 0.05f, graphicsDevice, inputDevices);
    char caption[16];
    for (int i = 0; i < WIND_SLIDER_COUNT; ++i) {
        rowLabels_[size_t(i) + 1] = std::make_unique<TextLabel>(text(66 + i), 0.075f, rowY(0.25, i), 0.1f, 0.05f,
                                                                graphicsDevice, inputDevices);
        // The row number only fills the label until captionValues() replaces it.
        std::snprintf(caption, sizeof caption, "%d", i);
        valueLabels_[size_t(i)] =
            std::make_unique<TextLabel>(caption, 0.45f, rowY(0.25, i), 0.2f, 0.05f, graphicsDevice, inputDevices);
    }
    for (auto& label : rowLabels_)
        label->setTextAlignment(ALIGN_CENTRE, ALIGN_START);
    for (int i = 0; i < WIND_THERMAL_SLIDER; ++i) {
        const WindRow& row = WIND_ROWS[i];
        // The slider starts from the clamped working value, since update() copies its position
        // back into the same field.
        windSliders_[size_t(i)] =
            makeOptionSlider(0.28f, rowY(0.26, i), 0.15f, 0.03f, row.minimum, row.maximum, working_.*row.field);
    }
    windSliders_[WIND_THERMAL_SLIDER] = makeOptionSlider(0.28f, rowY(0.26, WIND_THERMAL_SLIDER), 0.15f, 0.03f,
                                                         THERMAL_MINIMUM, THERMAL_MAXIMUM,
                                                         thermalSliderValue(working_.thermalStrength));
    cancelButton_->setCaption(text(42));
    changeDirectory(installDir);
    return 0;
}

void WindScreen::unload()
{
    for (auto& label : rowLabels_)
        label.reset();
    for (auto& label : valueLabels_)
        label.reset();
    for (auto& slider : windSliders_)
        slider.reset();
    arrowMesh_.reset();
    terrainMesh_.reset();
    MenuScreen::unload();
}

void WindScreen::captionValues()
{
    char caption[64];
    for (int i = 0; i < WIND_THERMAL_SLIDER; ++i) {
        const WindRow& row = WIND_ROWS[i];
        if (row.unitText)
            std::snprintf(caption, sizeof caption, row.format, int(working_.*row.field), text(row.unitText));
        else
            std::snprintf(caption, sizeof caption, row.format, int(working_.*row.field));
        valueLabels_[size_t(i)]->setCaption(caption);
    }
    std::snprintf(caption, sizeof caption, "%.1f", double(working_.thermalStrength));
    valueLabels_[WIND_THERMAL_SLIDER]->setCaption(caption);
}

void WindScreen::update()
{
    MenuScreen::update();
    // The first slider stands for the whole set, as load() creates them together and unload()
    // drops them together.
    if (!windSliders_[0])
        return;
    for (auto& slider : windSliders_)
        slider->updateElement(int(frameTime_));
    for (int i = 0; i < WIND_THERMAL_SLIDER; ++i)
        working_.*WIND_ROWS[i].field = windSliders_[size_t(i)]->sliderValue();
    // Back from tenths: slider position 12 becomes 1.2.
    working_.thermalStrength = float(windSliders_[WIND_THERMAL_SLIDER]->sliderValue() * 0.1);
    captionValues();
}

void WindScreen::handleInput()
{
    // Escape and the thumbs are the base's: they end the page with its result.
    MenuScreen::handleInput();
    if (done || !windSliders_[0])
        return;
    if (okButton_ && okButton_->wasClicked()) {
        playClickSound(clickSound);
        // The icon switch is not edited on this page, so its current setting is kept instead of
        // the one copied in prepare().
        const bool showIcon = settings.wind.showIcon;
        settings.wind = working_;
        settings.wind.showIcon = showIcon;
        done = 1;
        // The settings must be complete before this, as the call passes no values of its own.
        if (FlightScreenBase* flight = parentFlightScreen())
            flight->applyWindSettings();
    } else {
        closeOnCancel();
    }
}

void WindScreen::render()
{
    MenuScreen::render();
    if (!graphicsDevice || !windSliders_[0])
        return;
    // Drawn before the labels and sliders; it also puts the full viewport back for them.
    renderWindPreview();
    for (auto& label : rowLabels_)
        label->drawElement(graphicsDevice, OPTION_WHITE);
    for (auto& label : valueLabels_)
        label->drawElement(graphicsDevice, OPTION_WHITE);
    for (auto& slider : windSliders_)
        slider->drawElement(graphicsDevice, OPTION_WHITE);
}

void WindScreen::renderWindPreview()
{
    if ((!arrowMesh_ && !terrainMesh_) || !graphicsDevice || !renderer)
        return;
    const int W = graphicsDevice->screenWidth(), H = graphicsDevice->screenHeight();
    // The rectangle is in fractions of the screen: at 1000 by 800 it becomes x 620, y 200, width
    // 350 and height 280.
    const int x = int(previewRect_[0] * float(W)), y = int(previewRect_[1] * float(H));
    const int w = int(previewRect_[2] * float(W)), h = int(previewRect_[3] * float(H));

    Canvas* canvas = graphicsDevice->backBufferCanvas();
    // If the canvas cannot be locked only the frame is left out, and the meshes are still drawn.
    if (canvas && !gfxFailed(canvas->lockCanvas())) {
        canvas->setColourArgb(255, 190, 190, 190);
        canvas->drawRect(x - 2, y - 2, w + 4, h + 4);
        canvas->setColourArgb(255, 220, 220, 220);
        canvas->drawRect(x - 1, y - 1, w + 2, h + 2);
        canvas->setColourArgb(255, 255, 255, 255);
        canvas->drawRect(x, y, w, h);
        // Unlocked before the 3D drawing below, which goes to the same back buffer.
        canvas->unlockCanvas();
    }

    // One pixel narrower on the left and right than the panel. The width is held at 0 because a
    // negative one would turn into a huge unsigned number.
    renderer->setViewport(0, uint32_t(x + 1), uint32_t(y), uint32_t(std::max(w - 2, 0)), uint32_t(h), 0.0f, 1.0f);
    // Depth left from earlier drawing could otherwise hide the meshes.
    graphicsDevice->clearDepth(1.0f);
    const Vector3 eye{0, 5, -5};
    renderer->setViewTransform(matrixLookAtLH(eye, {0, 1, 0}, {0, 0, 1}));
    // The screen's aspect ratio also fits the preview, because its width and height are the same
    // fraction, 0.35, of the screen's.
    renderer->setProjectionTransform(matrixPerspectiveFovLH(float(M_PI / 4), float(W) / float(H), 0.15f, 3000.0f));
    renderer->beginScene();
    GfxDevice* device = graphicsDevice->device();
    if (arrowMesh_) {
        // Uses the working copy, so the arrow follows the sliders before OK is pressed.
        renderer->setWorldTransform(arrowTransform(working_.strength, working_.direction));
        device->setRenderState(RS_NORMALIZENORMALS, 1);
        device->setRenderState(RS_SPECULARENABLE, 1);
        // From the eye towards the origin.
        renderer->setDirectionalLight(0, -eye.x, -eye.y, -eye.z, 0.6f, 0.6f, 0.6f, 1.0f);
        renderer->setLightSpecular(0, 1.0f, 1.0f, 1.0f, 1.0f);
        renderer->enableLight(0);
        renderer->setAmbientLight(0xFF555555u);
        renderer->drawMesh(arrowMesh_.get());
        // The arrow's specular, normalising and dim ambient settings are undone here, so the
        // terrain and later drawing do not inherit them.
        device->setRenderState(RS_SPECULARENABLE, 0);
        device->setRenderState(RS_NORMALIZENORMALS, 0);
        renderer->setAmbientLight(0xFFFFFFFFu);
    }
    if (terrainMesh_) {
        // Replaces the arrow's transform, which would otherwise scale and turn the terrain too.
        renderer->setWorldTransform(Matrix::identity());
        renderer->drawMesh(terrainMesh_.get());
    }
    renderer->endScene();
    renderer->setViewport(0, 0, 0, uint32_t(W), uint32_t(H), 0.0f, 1.0f);
}

} // namespace vx
