/*
 * Parses the JSON layout description into maps keyed by component, applies them to a component
 * tree, and watches a dropped layout file. The constructor parses the compiled-in text and then
 * starts the timer. parseText clears every map, reads "Constants", then reads each entry of
 * "Components" recursively through parseComponentAt; after any exception it parses the compiled-in
 * text once more with isFallback set. applyTo looks the maps up by component ID, joining nested
 * IDs with childKey. loadDroppedFile puts the file's path and write time in the shared
 * InstanceStorage, and timerCallback parses the file again whenever that write time changes.
 */
#include "ui/Layout.h"

#include "BinaryData.h"
#include "ui/CVIKnob.h"
#include "ui/CorvImageButton.h"
#include "ui/EmbeddedResources.h"
#include "ui/JsonInt.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace
{
// Set after the fallback parse has run. That parse clears status when it succeeds, so setting it
// afterwards lets the caller still see that its own text was refused.
const char* const rejectedStatus = "Failed to load file, reset";

std::string compiledInDescription()
{
    return std::string (BinaryData::layout_json, static_cast<std::size_t> (BinaryData::layout_jsonSize));
}

/** Reads a rectangle object; its members are converted in the order h, w, y, x. Throws when it is not one. */
juce::Rectangle<int> readRectangle (nlohmann::json& r)
{
    // The non-const operator[] turns a missing member into null, and jsonToInt throws on null, so
    // all four members are required; anything but an object ends in a throw.
    const int h = jsonToInt (r["h"]);
    const int w = jsonToInt (r["w"]);
    const int y = jsonToInt (r["y"]);
    const int x = jsonToInt (r["x"]);
    return { x, y, w, h };
}

bool hasMember (const nlohmann::json& value, const char* name)
{
    return value.is_object() && value.contains (name);
}

/** The file's bytes exactly as stored (no byte-order mark handling); empty for a missing or unreadable file or a folder. */
std::string readFileBytes (const juce::File& file)
{
    juce::MemoryBlock block;

    if (! file.existsAsFile() || ! file.loadFileAsData (block) || block.getSize() == 0)
        return {};

    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

/** Paths cross between juce::File and std::filesystem as UTF-8, so every character survives. */
std::filesystem::path toFilesystemPath (const juce::File& file)
{
    return std::filesystem::u8path (file.getFullPathName().toStdString());
}

juce::File toJuceFile (const std::filesystem::path& path)
{
    return juce::File (juce::String::fromUTF8 (path.u8string().c_str()));
}

int clampToInt (std::int64_t v)
{
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int> (v);
}

/** Whether outer encloses inner, edges included; computed without overflow. */
bool encloses (const juce::Rectangle<int>& outer, const juce::Rectangle<int>& inner)
{
    const std::int64_t ox = outer.getX(), oy = outer.getY(), ow = outer.getWidth(), oh = outer.getHeight();
    const std::int64_t ix = inner.getX(), iy = inner.getY(), iw = inner.getWidth(), ih = inner.getHeight();
    // For example, outer {0, 0, 100, 50} and inner {10, 10, 20, 40} give 10 + 20 <= 100 and 10 +
    // 40 <= 50, so the result is true; an inner height of 41 gives false.
    return ox <= ix && oy <= iy && ix + iw <= ox + ow && iy + ih <= oy + oh;
}

/** The asset file name stored under assetKey for a component, or "" when there is none. */
std::string assetName (const std::unordered_map<std::string, std::string>& componentAssets, const char* assetKey)
{
    const auto found = componentAssets.find (assetKey);
    return found != componentAssets.end() ? found->second : std::string();
}
} // namespace

// For example, "Voice 1" and "Dial" give "Voice 1-Dial". parseComponentAt and applyTo both build
// nested keys this way, so child names in a description must match the child components' IDs.
std::string childKey (std::string parent, std::string child)
{
    return parent + "-" + child;
}

Layout::Layout (std::shared_ptr<InstanceStorage> storage)
    : instanceStorage (std::move (storage))
{
    // The watch compares against the write time already in the record, so a record kept in the
    // storage from an earlier editor is read again only after the file next changes.
    parse (compiledInDescription());
    startTimer (62);
}

Layout::~Layout()
{
    stopTimer();
}

//==============================================================================
void Layout::parse (std::string text)
{
    parseText (std::move (text), false);
}

void Layout::parseText (std::string text, bool isFallback)
{
    // Every map starts empty, so no key of the previous description lingers. width and height are
    // not reset; they keep their values until "UI WIDTH" and "UI HEIGHT" are read.
    bounds.clear();
    hitboxes.clear();
    hoverRects.clear();
    assets.clear();
    constants.clear();

    bool rejected = false;

    try
    {
        auto root = nlohmann::json::parse (text);

        // A missing "Constants" becomes null, iterates as empty and then fails at "UI WIDTH", so
        // the section is required. Any constant that is not a number or a Boolean rejects the
        // whole text.
        auto& c = root["Constants"];
        for (auto& item : c.items())
            constants[item.key()] = jsonToInt (item.value());

        width = jsonToInt (c["UI WIDTH"]);
        height = jsonToInt (c["UI HEIGHT"]);

        // A missing "Components" iterates as empty and is accepted. nlohmann::json objects iterate
        // in sorted key order, not file order, and that order decides which entry of a key comes
        // first.
        auto& components = root["Components"];
        for (auto& item : components.items())
        {
            const auto name = item.key();
            auto& entry = item.value();

            // The handle offset is converted before the entry is handed on (moved, not
            // copied, so that deep nesting is never copied recursively); it is stored
            // afterwards, skipped entry or not, replacing a constant of the same name.
            const bool hasHandleOffset = hasMember (entry, "handle offset");
            const int handleOffset = hasHandleOffset ? jsonToInt (entry["handle offset"]) : 0;

            parseComponentAt (name, entry, 0);

            if (hasHandleOffset)
                constants[name + " handle offset"] = handleOffset;
        }

        status.clear();
    }
    catch (...)
    {
        rejected = true;
    }

    if (rejected)
    {
        if (isFallback)
        {
            // The compiled-in description itself did not parse; keep the maps empty
            // rather than recursing for ever.
            bounds.clear();
            hitboxes.clear();
            hoverRects.clear();
            assets.clear();
            constants.clear();
        }
        else
        {
            // isFallback bounds the recursion at one level, and the fallback parse clears the
            // partly filled maps itself.
            parseText (compiledInDescription(), true);
        }

        status = rejectedStatus;
    }

    // Emitted outside the try, so an exception from a slot leaves parse instead of being taken for
    // a rejected text.
    changed.emit();
}

void Layout::parseComponent (std::string key, nlohmann::json entry)
{
    parseComponentAt (std::move (key), entry, 0);
}

void Layout::parseComponentAt (std::string key, nlohmann::json& entry, int depth)
{
    // Depths 0 to 64 pass, so a top-level entry may carry 64 levels of children.
    if (depth > maxNestingDepth)
        throw std::length_error ("layout components nested too deeply");

    // The first entry of a key that has bounds fixes that key.
    if (bounds.count (key) != 0)
        return;

    // count returns 0 on a value that is not an object, so such an entry stores nothing and is not
    // rejected. A key seen earlier without bounds is not fixed: a later entry may overwrite its
    // hit box and hover area and add to its assets.
    const bool hasBounds = entry.count ("bounds") != 0;

    if (hasBounds)
        bounds[key] = readRectangle (entry["bounds"]);

    if (entry.count ("hitbox") != 0)
        hitboxes[key] = readRectangle (entry["hitbox"]);
    else if (hasBounds)
        hitboxes[key] = bounds[key];

    if (hasMember (entry, "hover"))
        hoverRects[key] = readRectangle (entry["hover"]);
    else if (hasBounds)
        hoverRects[key] = bounds[key];

    // Each asset value must be a string; otherwise get throws and the text is rejected. applyTo
    // reads the asset keys "filmstrip", "unset", "set", "over" and "image".
    if (entry.count ("assets") != 0)
        for (auto& item : entry["assets"].items())
            assets[key][item.key()] = item.value().get<std::string>();

    if (hasMember (entry, "children"))
        for (auto& item : entry["children"].items())
            parseComponentAt (childKey (key, item.key()), item.value(), depth + 1);
}

int Layout::getConstant (std::string name) const
{
    const auto found = constants.find (name);
    return found != constants.end() ? found->second : 0;
}

//==============================================================================
juce::Image Layout::loadAsset (const std::string& fileName)
{
    const auto& map = resourcesByFileName();

    if (! hasResourceForFileName (map, fileName))
        return {};

    const auto resource = resourceForFileName (map, fileName);
    return juce::ImageCache::getFromMemory (resource.data, resource.size);
}

void Layout::setKnobFilmstrip (TextureKnob& knob, const juce::Image& image)
{
    // A missing or undecodable asset leaves the knob's previous filmstrip in place.
    if (! image.isValid())
        return;

    knob.filmstrip = image;
    knob.frameCount = filmstripFrameCount;
    knob.frameWidth = image.getWidth();
    // The frame height is found by integer division. A 100 x 9150 image gives frames 100 pixels
    // high, and its last 50 rows are never drawn; an image under 91 rows gives a frame height of
    // 0.
    knob.frameHeight = image.getHeight() / filmstripFrameCount;
}

void Layout::applyTo (juce::Component* target, bool setSize, std::string prefix)
{
    if (target == nullptr)
        return;

    // The editor calls this from resized. A new size calls resized once more, giving a second pass
    // in which the size no longer changes.
    if (setSize)
        target->setSize (width, height);

    const int n = target->getNumChildComponents();

    for (int i = 0; i < n; ++i)
    {
        auto* child = target->getChildComponent (i);

        if (child == nullptr)
            continue;

        auto key = child->getComponentID().toStdString();
        if (! prefix.empty())
            key = childKey (prefix, key);

        const auto foundBounds = bounds.find (key);
        auto r = foundBounds != bounds.end() ? foundBounds->second : child->getBounds();

        const auto foundHitbox = hitboxes.find (key);
        const auto hb = foundHitbox != hitboxes.end() ? foundHitbox->second : r;

        // Where the hit box encloses the bounds the component takes the hit box's area
        // and draws at the offset of its bounds inside it.
        juce::Point<int> offset;
        if (encloses (hb, r))
        {
            offset = { clampToInt (static_cast<std::int64_t> (r.getX()) - hb.getX()),
                       clampToInt (static_cast<std::int64_t> (r.getY()) - hb.getY()) };
            // For example, bounds {110, 210, 40, 40} inside hit box {100, 200, 60, 60} give the
            // child bounds {100, 200, 60, 60} and offset (10, 10). A hit box that does not enclose
            // the bounds leaves the offset at (0, 0) and the child at its bounds.
            r = hb;
        }

        child->setBounds (r);

        const auto foundAssets = assets.find (key);
        const auto* componentAssets = foundAssets != assets.end() ? &foundAssets->second : nullptr;

        if (auto* knob = dynamic_cast<TextureKnob*> (child))
        {
            knob->hitbox = hb;
            knob->drawOffset = offset;

            if (componentAssets != nullptr)
                setKnobFilmstrip (*knob, loadAsset (assetName (*componentAssets, "filmstrip")));
        }
        else if (auto* button = dynamic_cast<CorvImageButton*> (child))
        {
            button->setHitbox (hb.getX(), hb.getY(), hb.getWidth(), hb.getHeight());

            if (componentAssets != nullptr)
            {
                const auto normal = loadAsset (assetName (*componentAssets, "unset"));
                const auto down = loadAsset (assetName (*componentAssets, "set"));
                const auto overName = assetName (*componentAssets, "over");
                // Without an "over" resource, the hover state shows the normal image. An "unset"
                // or "set" name with no resource gives a null image.
                const auto over = hasResourceForFileName (resourcesByFileName(), overName) ? loadAsset (overName) : normal;

                // The first true sets the button to the normal image's size when that image is
                // valid, replacing the layout's width and height while keeping its position. The
                // transparent colours leave the images untinted.
                button->setImages (true,
                                   false,
                                   true,
                                   normal,
                                   1.0f,
                                   juce::Colours::transparentWhite,
                                   over,
                                   1.0f,
                                   juce::Colours::transparentWhite,
                                   down,
                                   1.0f,
                                   juce::Colours::transparentWhite,
                                   0.0f);
            }
        }
        else if (auto* picture = dynamic_cast<juce::ImageComponent*> (child))
        {
            if (componentAssets != nullptr)
            {
                const auto name = assetName (*componentAssets, "image");
                if (hasResourceForFileName (resourcesByFileName(), name))
                    picture->setImage (loadAsset (name));
            }
        }

        if (child->getNumChildComponents() > 0)
            applyTo (child, false, key);
    }
}

//==============================================================================
bool Layout::isLayoutFileText (const std::string& text)
{
    if (text.empty() || text.front() != '{')
        return false;

    try
    {
        const auto root = nlohmann::json::parse (text);
        const auto fileType = root.find ("FileType");
        return fileType != root.end() && fileType->is_string() && fileType->get<std::string>() == "LAYOUT";
    }
    catch (...)
    {
        return false;
    }
}

bool Layout::loadDroppedFile (const juce::StringArray& files)
{
    bool taken = false;

    try
    {
        if (files.isEmpty() || files[0].isEmpty())
            return false;

        const juce::File file (files[0]);
        auto text = readFileBytes (file);

        if (! isLayoutFileText (text))
            return false;

        auto record = std::make_unique<WatchedLayoutFile>();
        record->path = toFilesystemPath (file);
        // The record, with the write time taken now, is stored before the parse, so the next tick
        // does not read the same file again.
        record->refreshWriteTime();
        instanceStorage->watchedLayoutFile = std::move (record);
        taken = true;

        parse (std::move (text));
    }
    catch (...)
    {
        // Only a slot connected to `changed` can get here; the file was taken all the same.
    }

    return taken;
}

void Layout::timerCallback()
{
    try
    {
        auto* record = instanceStorage != nullptr ? instanceStorage->watchedLayoutFile.get() : nullptr;

        if (record == nullptr || record->path.empty())
            return;

        std::error_code error;
        // This error_code overload does not throw. A missing file keeps the current layout and the
        // record, so the watch resumes once the file is back with a new write time.
        const auto writeTime = std::filesystem::last_write_time (record->path, error);

        if (error || writeTime == record->lastWriteTime)
            return;

        // Any different time counts, an earlier one too. A file that has become empty or
        // unreadable gives empty text, which parse replaces with the compiled-in description.
        parse (readFileBytes (toJuceFile (record->path)));

        // Read the time again after the parse, so a save made meanwhile counts as seen.
        // A slot may have replaced the record during the parse; only the same one is refreshed.
        if (instanceStorage->watchedLayoutFile.get() == record)
            record->refreshWriteTime();
    }
    catch (...)
    {
    }
}
