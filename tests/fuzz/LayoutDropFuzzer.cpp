// libFuzzer target: the accept test of a dropped file. Each input is written to a real
// file and dropped; the drop must be taken exactly when the bytes begin with "{", parse
// as JSON and carry "FileType" "LAYOUT", must install the watch record only then, and
// must never let an exception out.
#include "ui/Layout.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
struct Harness
{
    Harness() { layout.stopTimer(); }

    juce::ScopedJuceInitialiser_GUI juce;
    std::shared_ptr<InstanceStorage> storage = std::make_shared<InstanceStorage>();
    Layout layout { storage };
    juce::File file = juce::File::createTempFile (".json");
};

void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}

/** The accept rule written out independently of Layout. */
bool expectedAccept (const std::string& text)
{
    if (text.empty() || text[0] != '{')
        return false;

    try
    {
        const auto root = nlohmann::json::parse (text);
        return root.is_object() && root.contains ("FileType") && root["FileType"] == "LAYOUT";
    }
    catch (...)
    {
        return false;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static auto* harness = new Harness(); // lives for the whole run
    const std::string text (reinterpret_cast<const char*> (data), size);
    const bool expected = expectedAccept (text);

    check (Layout::isLayoutFileText (text) == expected);

    check (harness->file.replaceWithData (data, size));
    harness->storage->watchedLayoutFile.reset();
    const bool taken = harness->layout.loadDroppedFile (juce::StringArray { harness->file.getFullPathName() });

    check (taken == expected);
    check ((harness->storage->watchedLayoutFile != nullptr) == taken);
    return 0;
}
