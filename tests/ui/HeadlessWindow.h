#pragma once

// Test helpers for driving components the way the framework does, without a display:
// a desktop window whose native peer is a stand-in, so the framework's own mouse
// routing (MouseInputSource, component under the mouse, button state, click counting)
// delivers real mouse events and Component::isMouseButtonDown answers truthfully;
// rendering a component to an image; and pumping the message loop. What a parameter's
// listeners hear is recorded by support/ParameterEventRecorder.h.
#include <juce_gui_basics/juce_gui_basics.h>

namespace larkspire_test
{
/** A native window stand-in: it lives at its bounds on a virtual screen, never draws. */
class HeadlessPeer : public juce::ComponentPeer
{
public:
    HeadlessPeer (juce::Component& c, int windowStyleFlags) : juce::ComponentPeer (c, windowStyleFlags) {}

    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override
    {
        bounds = newBounds;
        handleMovedOrResized();
    }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> localPos, bool) const override
    {
        return bounds.withZeroOrigin().contains (localPos);
    }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};

/**
    A top-level window on the desktop with a HeadlessPeer, plus a mouse that sends
    events through the peer as the platform layer would. Positions are in the window's
    own coordinates; every event gets a later time stamp than the one before.
*/
class HeadlessWindow : public juce::Component
{
public:
    explicit HeadlessWindow (int width = 300, int height = 300)
    {
        setBounds (0, 0, width, height);
        setOpaque (true);
        addToDesktop (0);
        setVisible (true);
    }

    ~HeadlessWindow() override
    {
        // Leave the shared mouse source with no button down and nothing under it.
        moveTo ({ -1000.0f, -1000.0f });
        removeFromDesktop();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    /** Moves the mouse with no button held. */
    void moveTo (juce::Point<float> p) { send (p, buttonsUp()); }

    /** Presses the left button at p; extra keyboard modifiers (Alt, ...) are held for the event. */
    void press (juce::Point<float> p, juce::ModifierKeys keys = {})
    {
        juce::ModifierKeys::currentModifiers = keys;
        send (p, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
    }

    /** Moves the mouse with the left button held. */
    void dragTo (juce::Point<float> p)
    {
        send (p, juce::ModifierKeys::currentModifiers.withFlags (juce::ModifierKeys::leftButtonModifier));
    }

    /** Releases every button at p and the keyboard modifiers with it. */
    void release (juce::Point<float> p)
    {
        send (p, buttonsUp());
        juce::ModifierKeys::currentModifiers = {};
    }

    /** A full click: press and release at p. */
    void click (juce::Point<float> p, juce::ModifierKeys keys = {})
    {
        press (p, keys);
        release (p);
    }

    /** Turns the mouse wheel at p. */
    void wheel (juce::Point<float> p, float deltaY)
    {
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, p, nextTime(), details);
    }

    juce::ComponentPeer* createNewPeer (int windowStyleFlags, void*) override
    {
        return new HeadlessPeer (*this, windowStyleFlags);
    }

private:
    static juce::ModifierKeys buttonsUp() { return juce::ModifierKeys::currentModifiers.withoutMouseButtons(); }

    juce::int64 nextTime() { return time += 20; }

    void send (juce::Point<float> p, juce::ModifierKeys mods)
    {
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, nextTime());
    }

    juce::int64 time = juce::Time::currentTimeMillis();
};

/** What the component draws right now, children included, on a transparent image of its size. */
inline juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

/** Runs the message loop for ms milliseconds, so timers and async updates are delivered. */
inline void pumpMessages (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** Pumps the message loop until condition holds or about two seconds passed; returns the condition. */
template <typename Condition>
bool pumpUntil (Condition condition)
{
    for (int i = 0; i < 100 && ! condition(); ++i)
        pumpMessages (20);
    return condition();
}
} // namespace larkspire_test
