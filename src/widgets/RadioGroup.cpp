/*
 * Makes a set of check boxes exclusive: the boxes handle their own clicks, and the group then
 * corrects their checked flags so that the clicked one wins.
 */
#include "widgets/RadioGroup.h"

#include "widgets/CheckBox.h"
#include "widgets/TextLabel.h"

namespace vx {

RadioGroup::~RadioGroup() { members_.fill(nullptr); }

void RadioGroup::addMember(CheckBox* member)
{
    if (count_ >= RADIO_GROUP_MAX_MEMBERS)
        return;
    members_[size_t(count_++)] = member;
}

CheckBox* RadioGroup::memberAt(int index) const
{
    return index >= 0 && index < count_ ? members_[size_t(index)] : nullptr;
}

void RadioGroup::selectMember(int index)
{
    CheckBox* chosen = memberAt(index);
    // An index out of range or a disabled member leaves both the checks and the selected index as
    // they were.
    if (!chosen || !chosen->isEnabled())
        return;
    for (int i = 0; i < count_; ++i)
        members_[size_t(i)]->setChecked(false);
    chosen->setChecked(true);
    selected_ = index;
}

void RadioGroup::updateGroup(int elapsedMs)
{
    for (int i = 0; i < count_; ++i)
        members_[size_t(i)]->updateElement(elapsedMs);
    // A separate pass, after the toggling is done: clicking the box already checked unchecks it in
    // the first pass, and selectMember checks it again here. Were two overlapping boxes clicked at
    // once, the later one would win.
    for (int i = 0; i < count_; ++i)
        if (members_[size_t(i)]->wasClicked())
            selectMember(i);
}

void RadioGroup::drawGroup(GraphicsDevice* graphicsDevice, GfxColour colour, GfxColour labelColour,
                           GfxColour disabledColour, GfxColour disabledLabelColour)
{
    for (int i = 0; i < count_; ++i) {
        CheckBox* member = members_[size_t(i)];
        const bool enabled = member->isEnabled();
        const GfxColour text = enabled ? labelColour : disabledLabelColour;
        if (TextLabel* label = member->label())
            label->setTextColours(text, 0);
        const GfxColour box = !enabled ? disabledColour : member->isMouseOver() ? HIGHLIGHT_COLOUR : colour;
        member->drawCheckBox(graphicsDevice, box, text);
    }
}

} // namespace vx
