#pragma once

#include "engine/InstanceStorage.h"
#include "ui/signals/Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <unordered_map>

class TextureKnob;

/**
    The editor's layout description, parsed from JSON, and the watch on a dropped
    layout file.

    The description names components by key (a top-level component's name; a child's
    key is its parent's key, "-", and its name) and gives each its bounds, hit box,
    hover area and compiled-in images, plus integer constants such as "UI WIDTH" and
    "UI HEIGHT". A new Layout parses the compiled-in description (resources/layout.json).
    A description that does not fit the format is replaced by the compiled-in one.

    Every parse ends by emitting `changed`, synchronously; the editor's slot re-applies
    the layout at once. A dropped layout file is recorded in the shared InstanceStorage
    (so the record outlives the editor) and read again whenever its write time changes;
    the check runs every 62 ms.

    Asset names are looked up only among the compiled-in resources: a description can
    never make the editor open a file. Message thread only; nothing throws out of the
    public operations.
*/
class Layout : public juce::Timer
{
public:
    /** Parses the compiled-in description and starts the 62 ms file watch. Message thread. */
    explicit Layout (std::shared_ptr<InstanceStorage> storage);

    /** Stops the watch; the dropped-file record stays in the InstanceStorage. */
    ~Layout() override;

    /**
        Replaces the whole description with the one in text. A rejected text (not JSON,
        not an object, missing or mistyped constants, a bad rectangle, a non-string asset)
        gives the compiled-in description instead, with status "Failed to load file, reset";
        `changed` then fires twice. Never throws (apart from what a connected slot throws).
    */
    void parse (std::string text);

    /** Stores one component entry under key and recurses into its "children". Used by parse; throws on a rejected entry. */
    void parseComponent (std::string key, nlohmann::json entry);

    /** The named constant, or 0 when the description lacks it. */
    int getConstant (std::string name) const;

    /**
        Places target's children (recursively) by their component IDs: bounds, hit boxes,
        knob filmstrips, button and picture images. With setSize the target first gets the
        description's width and height. prefix is the key of target itself (empty for the
        editor). A null target does nothing.
    */
    void applyTo (juce::Component* target, bool setSize, std::string prefix);

    /**
        Takes the first dropped file as the new layout when its raw bytes begin with "{",
        parse as JSON and carry "FileType" "LAYOUT"; then records it for the watch and parses
        it. Returns false, changing nothing, for any other drop. Never throws.
    */
    bool loadDroppedFile (const juce::StringArray& files);

    /** Reads the watched file again when its last write time has changed; a missing file is left alone. */
    void timerCallback() override;

    /** The accept test of a dropped file's bytes: first byte "{", valid JSON, "FileType" exactly "LAYOUT". Never throws. */
    static bool isLayoutFileText (const std::string& text);

    /** The image of a compiled-in resource by original file name; null for any other name or undecodable bytes. */
    static juce::Image loadAsset (const std::string& fileName);

    /** Gives the knob a filmstrip of filmstripFrameCount frames stacked vertically; a null image changes nothing. */
    static void setKnobFilmstrip (TextureKnob& knob, const juce::Image& image);

    /** Every filmstrip counts this many frames, whatever its size. */
    static constexpr int filmstripFrameCount = 91;

    /** Deepest "children" nesting accepted; a deeper description is rejected. */
    static constexpr int maxNestingDepth = 64;

    using RectangleMap = std::unordered_map<std::string, juce::Rectangle<int>>;

    Signals::Signal<void()> changed;                                                      ///< emitted at the end of every parse
    std::shared_ptr<InstanceStorage> instanceStorage;                                     ///< the processor's storage, holding the dropped-file record
    RectangleMap bounds;                                                                  ///< "bounds" by component key
    RectangleMap hitboxes;                                                                ///< "hitbox" by key, or the bounds
    RectangleMap hoverRects;                                                              ///< "hover" by key, or the bounds (never the hit box)
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> assets; ///< by key: asset key to resource file name
    std::unordered_map<std::string, int> constants;                                       ///< "Constants" and "<name> handle offset"
    std::string status;                                                                   ///< empty, or "Failed to load file, reset" after a rejection
    int width = 100;                                                                      ///< "UI WIDTH" of the description in force, pixels
    int height = 100;                                                                     ///< "UI HEIGHT" of the description in force, pixels

private:
    void parseText (std::string text, bool isFallback);
    void parseComponentAt (std::string key, nlohmann::json& entry, int depth);

    JUCE_DECLARE_NON_COPYABLE (Layout)
};

/** The key of a child component: parent + "-" + child; nothing is escaped. */
std::string childKey (std::string parent, std::string child);
