#include "ui/CorvImageButton.h"

#include "BinaryData.h"

namespace
{
/** Decodes the compiled-in resource of that name; a null image when there is none. */
juce::Image imageForResourceName (const std::string& resourceName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (resourceName.c_str(), size);

    if (data == nullptr || size <= 0)
        return {};

    return juce::ImageCache::getFromMemory (data, size);
}
} // namespace

CorvImageButton::CorvImageButton (const std::string& name, const std::string& imageBase, juce::Button::Listener* listener, bool swap)
    : juce::ImageButton (juce::String (name)),
      hitbox (0, 0, 0, 0)
{
    const auto onImage = imageForResourceName (imageBase + "_on_png");
    const auto offImage = imageForResourceName (imageBase + "_off_png");

    const auto& normalState = swap ? offImage : onImage;
    const auto& downState = swap ? onImage : offImage;

    // The over image is the normal one: hovering changes nothing, only pressing or toggling does.
    // clang-format off
    setImages (true, false, true,
               normalState, 1.0f, juce::Colours::transparentWhite,
               normalState, 1.0f, juce::Colours::transparentWhite,
               downState, 1.0f, juce::Colours::transparentWhite,
               0.0f);
    // clang-format on
    setWantsKeyboardFocus (false);

    if (listener != nullptr)
        addListener (listener);

    setClickingTogglesState (true);
    setComponentID (juce::String (name));
}

CorvImageButton::~CorvImageButton() = default;

void CorvImageButton::setHitbox (int x, int y, int width, int height)
{
    hitbox = juce::Rectangle<int> (x, y, width, height);
}

bool CorvImageButton::hitTest (int x, int y)
{
    const int parentX = x + getX();
    const int parentY = y + getY();

    // Only the width decides whether a hit box is set.
    const auto area = hitbox.getWidth() > 0 ? hitbox : getBounds();

    return area.getX() <= parentX && parentX < area.getRight()
           && area.getY() <= parentY && parentY < area.getBottom();
}
