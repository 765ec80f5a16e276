// libFuzzer target: any text given to Layout::parse. The parse must never let an
// exception out, must leave the members consistent (every key with bounds also has a
// hit box and a hover area; a rejection leaves the compiled-in description), and
// applying the result to a small component tree must be safe.
#include "ui/Layout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
struct Harness
{
    Harness()
    {
        layout.stopTimer(); // the watch is not under test and no message loop runs here
        outer.setComponentID ("A");
        inner.setComponentID ("B");
        picture.setComponentID ("P");
        root.addChildComponent (outer);
        outer.addChildComponent (inner);
        root.addChildComponent (picture);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    Layout layout { std::make_shared<InstanceStorage>() };
    juce::Component root, outer, inner;
    juce::ImageComponent picture;
};

void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static auto* harness = new Harness(); // lives for the whole run
    auto& layout = harness->layout;

    layout.parse (std::string (reinterpret_cast<const char*> (data), size));

    check (layout.status.empty() || layout.status == "Failed to load file, reset");
    if (! layout.status.empty())
        check (layout.width == 729 && layout.height == 751 && layout.bounds.size() == 37);

    for (const auto& [key, r] : layout.bounds)
        check (layout.hitboxes.count (key) == 1 && layout.hoverRects.count (key) == 1);

    layout.applyTo (&harness->root, true, {});
    return 0;
}
