#pragma once
// What the aircraft and landscape pages share: a row of six thumbnails of
// one page of a list, the arrows that step through the list and its pages,
// and the keys and buttons that end the page with OK or Cancel.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class Button;
class MenuScreen;
class UiTexture;

class ThumbnailRow {
public:
    static constexpr int SLOTS = 6;

    ThumbnailRow();
    ~ThumbnailRow();

    // Slots for names[first] onwards, at most `count` names: each the picture
    // "<name>Thumb.tga" of the folder folderOf(name) (empty when it is
    // missing, still clickable), along y 0.7 from x 0.205.
    void load(const std::vector<std::string>& names, int first, int count,
              const std::function<std::string(const std::string&)>& folderOf);
    void free();
    // The slot clicked in this frame, or -1.
    int clickedSlot() const;
    // The slot `selected` in its own colour, the others as buttons.
    void draw(int selected, unsigned selectedColour) const;

    Button* button(int slot) const { return buttons_[size_t(slot)].get(); }
    UiTexture* texture(int slot) const { return textures_[size_t(slot)].get(); }

private:
    std::array<std::unique_ptr<UiTexture>, SLOTS> textures_;
    std::array<std::unique_ptr<Button>, SLOTS> buttons_;
};

// Previous and next under the preview, page left and right beside the thumbnails.
struct SelectionArrows {
    std::unique_ptr<Button> previous, next, pageLeft, pageRight;

    void create(UiTexture* left, UiTexture* right);
    void reset();
    // Page left from the second page on, page right before the last.
    void enableFor(int page, int pageCount);
    void draw() const;
    // The previous button or the Left key; the next button or the Right key.
    bool previousChosen() const;
    bool nextChosen() const;
    // A click on page left or right turns the page while there is one that way.
    void turnPage(int& page, int pageCount) const;
};

// Cancel or Escape; OK, Return or keypad Enter.
bool cancelChosen(const MenuScreen& page);
bool okChosen(const MenuScreen& page);

// "<name>    (<position> of <count>)" with the language's word for "of".
std::string selectionCaption(const std::string& name, int position, int count);

} // namespace vx
