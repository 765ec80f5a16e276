// The compiled-in artwork and default layout description: every image decodes with the size and
// channels the editor relies on, the knob filmstrips really move, and the layout text is the
// well-formed description the layout reader falls back to.
#include "BinaryData.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <set>
#include <string>

namespace
{
// Each entry is checked twice by the format test: once against the raw PNG header bytes and once
// against the decoded image.
struct ImageCase
{
    // Used only as the trace label, so a failure names the image it concerns.
    const char* fileName;
    const char* data;
    // Byte count of the resource; the format test requires more than eight bytes before comparing
    // the eight-byte signature.
    int size;
    // Expected decoded size in pixels; the filmstrips' height of 6552 is 91 frames of 72 pixels,
    // matching the frame count the filmstrip test asserts.
    int width;
    int height;
    // Sets both the expected header colour type (6 with alpha, 2 without) and the decoded image's
    // alpha flag; only the background has no alpha.
    bool hasAlpha;
};

// The background's 729 by 751 pixels equal the layout's UI WIDTH and UI HEIGHT checked in the
// layout test, so changing one means changing both.
const ImageCase imageCases[] = {
    { "background.png", BinaryData::background_png, BinaryData::background_pngSize, 729, 751, false },
    { "knob_filmstrip_72x72.png", BinaryData::knob_filmstrip_72x72_png, BinaryData::knob_filmstrip_72x72_pngSize, 72, 6552, true },
    { "knob_quill_filmstrip_72x72.png", BinaryData::knob_quill_filmstrip_72x72_png, BinaryData::knob_quill_filmstrip_72x72_pngSize, 72, 6552, true },
    { "overlay_dry.png", BinaryData::overlay_dry_png, BinaryData::overlay_dry_pngSize, 76, 44, true },
    { "overlay_v1-depth.png", BinaryData::overlay_v1depth_png, BinaryData::overlay_v1depth_pngSize, 55, 74, true },
    { "overlay_v1-phase.png", BinaryData::overlay_v1phase_png, BinaryData::overlay_v1phase_pngSize, 48, 77, true },
    { "overlay_v1-rate.png", BinaryData::overlay_v1rate_png, BinaryData::overlay_v1rate_pngSize, 69, 76, true },
    { "overlay_v1-shape.png", BinaryData::overlay_v1shape_png, BinaryData::overlay_v1shape_pngSize, 69, 65, true },
    { "overlay_v2-depth.png", BinaryData::overlay_v2depth_png, BinaryData::overlay_v2depth_pngSize, 68, 77, true },
    { "overlay_v2-phase.png", BinaryData::overlay_v2phase_png, BinaryData::overlay_v2phase_pngSize, 79, 76, true },
    { "overlay_v2-rate.png", BinaryData::overlay_v2rate_png, BinaryData::overlay_v2rate_pngSize, 72, 73, true },
    { "overlay_v2-shape.png", BinaryData::overlay_v2shape_png, BinaryData::overlay_v2shape_pngSize, 67, 71, true },
    { "overlay_v3-depth.png", BinaryData::overlay_v3depth_png, BinaryData::overlay_v3depth_pngSize, 77, 73, true },
    { "overlay_v3-phase.png", BinaryData::overlay_v3phase_png, BinaryData::overlay_v3phase_pngSize, 62, 79, true },
    { "overlay_v3-rate.png", BinaryData::overlay_v3rate_png, BinaryData::overlay_v3rate_pngSize, 80, 68, true },
    { "overlay_v3-shape.png", BinaryData::overlay_v3shape_png, BinaryData::overlay_v3shape_pngSize, 79, 74, true },
    { "voices-1_xoverlay.png", BinaryData::voices1_xoverlay_png, BinaryData::voices1_xoverlay_pngSize, 419, 289, true },
    { "voices-2_xoverlay.png", BinaryData::voices2_xoverlay_png, BinaryData::voices2_xoverlay_pngSize, 419, 289, true },
    { "voicecount_1_off.png", BinaryData::voicecount_1_off_png, BinaryData::voicecount_1_off_pngSize, 91, 96, true },
    { "voicecount_1_on.png", BinaryData::voicecount_1_on_png, BinaryData::voicecount_1_on_pngSize, 91, 96, true },
    { "voicecount_2_off.png", BinaryData::voicecount_2_off_png, BinaryData::voicecount_2_off_pngSize, 140, 96, true },
    { "voicecount_2_on.png", BinaryData::voicecount_2_on_png, BinaryData::voicecount_2_on_pngSize, 140, 96, true },
    { "voicecount_3_off.png", BinaryData::voicecount_3_off_png, BinaryData::voicecount_3_off_pngSize, 169, 96, true },
    { "voicecount_3_on.png", BinaryData::voicecount_3_on_png, BinaryData::voicecount_3_on_pngSize, 169, 96, true },
};

// Builds the string from pointer and recorded length rather than as a C string, so the text ends
// at the resource's size and not at a first zero byte.
std::string layoutText()
{
    return { BinaryData::layout_json, static_cast<size_t> (BinaryData::layout_jsonSize) };
}

/** Number of pixels whose colour or alpha differs between two equally sized frames of a strip. */
int differingPixels (const juce::Image& strip, int frameA, int frameB, int frameSize)
{
    // Frames are stacked vertically, so row y of frame n sits at n * frameSize + y; frame 90 of a
    // 72-pixel strip starts at row 6480.
    int count = 0;

    // Whole colours are compared, so a pixel that differs only in alpha still counts.
    for (int y = 0; y < frameSize; ++y)
        for (int x = 0; x < frameSize; ++x)
            if (strip.getPixelAt (x, frameA * frameSize + y) != strip.getPixelAt (x, frameB * frameSize + y))
                ++count;

    return count;
}
} // namespace

// Each case checks the signature, the decoded size and the channels from both the file header and
// the decoder.
TEST (Artwork, EveryImageIsAPngOfTheSizeAndChannelsTheEditorExpects)
{
    // The eight bytes every PNG starts with; comparing them first gives a resource of another
    // format its own failure message.
    const unsigned char pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    for (const auto& c : imageCases)
    {
        SCOPED_TRACE (c.fileName);
        // Stops this case before the eight-byte comparison can read a shorter resource.
        ASSERT_GT (c.size, 8) << "image resource is empty";
        EXPECT_EQ (std::memcmp (c.data, pngSignature, sizeof (pngSignature)), 0) << "resource does not start with the PNG signature";

        const auto image = juce::ImageCache::getFromMemory (c.data, c.size);
        ASSERT_TRUE (image.isValid()) << "image does not decode";
        EXPECT_EQ (image.getWidth(), c.width) << "wrong pixel width";
        EXPECT_EQ (image.getHeight(), c.height) << "wrong pixel height";

        // Byte 25 of a PNG is the colour type of its header: 2 is RGB, 6 is RGB with alpha.
        EXPECT_EQ (static_cast<unsigned char> (c.data[25]), c.hasAlpha ? 6 : 2) << "wrong PNG colour type";
        EXPECT_EQ (image.hasAlphaChannel(), c.hasAlpha) << "decoded image has the wrong channels";
    }
}

// A strip of 91 frames of 72 by 72 pixels, whose frames must differ visibly and whose corners must
// be transparent.
TEST (Artwork, KnobFilmstripsHoldNinetyOneFramesWhosePointerMovesAcrossTheSweep)
{
    struct Strip
    {
        const char* name;
        const char* data;
        int size;
    };

    for (const auto& strip : { Strip { "main", BinaryData::knob_filmstrip_72x72_png, BinaryData::knob_filmstrip_72x72_pngSize },
                               Strip { "quill", BinaryData::knob_quill_filmstrip_72x72_png, BinaryData::knob_quill_filmstrip_72x72_pngSize } })
    {
        SCOPED_TRACE (strip.name);
        const auto image = juce::ImageCache::getFromMemory (strip.data, strip.size);
        ASSERT_TRUE (image.isValid()) << "filmstrip does not decode";
        // Asserted before the division so the frame count is exact: 6552 % 72 is 0 and 6552 / 72
        // is 91.
        ASSERT_EQ (image.getHeight() % 72, 0) << "filmstrip is not a whole number of 72-pixel frames";
        EXPECT_EQ (image.getHeight() / 72, 91) << "filmstrip frame count";

        // Frame 90 is the last of 91 and frame 45 the middle; more than 50 of a frame's 5184
        // pixels (72 * 72) must differ from frame 0.
        EXPECT_GT (differingPixels (image, 0, 90, 72), 50) << "first and last frame look alike: the pointer does not move";
        EXPECT_GT (differingPixels (image, 0, 45, 72), 50) << "middle frame looks like the first";
        // Top-left pixel of the first frame, then (71, 6551), the bottom-right pixel of the last
        // frame and of the whole strip.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "frame corner is not transparent";
        EXPECT_EQ (image.getPixelAt (71, 90 * 72 + 71).getAlpha(), 0) << "last frame's corner is not transparent";
    }
}

TEST (Artwork, CompiledInLayoutIsAsciiWithCrLfLineEnds)
{
    const auto text = layoutText();
    ASSERT_FALSE (text.empty()) << "layout description is empty";
    // A leading byte-order mark or blank space fails here.
    EXPECT_EQ (text.front(), '{') << "layout description must begin with an opening brace";

    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto byte = static_cast<unsigned char> (text[i]);
        ASSERT_LT (byte, 0x80) << "non-ASCII byte at offset " << i;

        // Each line feed must follow a carriage return and each carriage return must precede a
        // line feed, so a lone one of either fails; the bounds checks keep the first and last byte
        // in range.
        if (byte == '\n')
        {
            ASSERT_TRUE (i > 0 && text[i - 1] == '\r') << "line feed without carriage return at offset " << i;
        }

        if (byte == '\r')
        {
            ASSERT_TRUE (i + 1 < text.size() && text[i + 1] == '\n') << "carriage return without line feed at offset " << i;
        }
    }
}

TEST (Artwork, CompiledInLayoutDescribesTheWindowAndAllItsComponents)
{
    // Without a callback and with exceptions off, invalid text yields a discarded value instead of
    // throwing, so the next assertion reports it.
    const auto root = nlohmann::json::parse (layoutText(), nullptr, false);
    ASSERT_FALSE (root.is_discarded()) << "layout description is not valid JSON";
    ASSERT_TRUE (root.is_object()) << "layout description is not a JSON object";
    // value() with an empty default turns a missing FileType into a failed comparison rather than
    // an exception.
    EXPECT_EQ (root.value ("FileType", ""), "LAYOUT") << "layout is not marked as a layout file";
    ASSERT_TRUE (root.contains ("Constants") && root.contains ("Components")) << "layout lacks Constants or Components";

    const auto& constants = root.at ("Constants");

    // Asserted first because at() and get<int>() below throw on a missing or non-integer constant.
    for (const auto* name : { "UI WIDTH", "UI HEIGHT", "READOUT FONT SIZE" })
        ASSERT_TRUE (constants.contains (name) && constants.at (name).is_number_integer()) << "missing integer constant " << name;

    EXPECT_EQ (constants.at ("UI WIDTH").get<int>(), 729) << "window width";
    EXPECT_EQ (constants.at ("UI HEIGHT").get<int>(), 751) << "window height";
    EXPECT_EQ (constants.at ("READOUT FONT SIZE").get<int>(), 21) << "readout font size";

    std::set<std::string> fileNames;

    // The original names of all compiled-in resources; each asset a component names must be one of
    // them.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        fileNames.insert (BinaryData::originalFilenames[i]);

    const auto& components = root.at ("Components");
    ASSERT_TRUE (components.is_object()) << "Components is not an object";
    // Of these 37 components, 30 must name an image (checked at the end).
    EXPECT_EQ (components.size(), 37u) << "component count";

    int withAssets = 0;

    for (const auto& [name, entry] : components.items())
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (entry.is_object()) << "component entry is not an object";
        ASSERT_EQ (entry.count ("bounds"), 1u) << "component has no bounds";

        const auto& bounds = entry.at ("bounds");

        for (const auto* key : { "x", "y", "w", "h" })
            EXPECT_TRUE (bounds.contains (key) && bounds.at (key).is_number_integer()) << "bounds lack integer " << key;

        EXPECT_GE (bounds.at ("x").get<int>(), 0) << "component starts left of the window";
        EXPECT_GE (bounds.at ("y").get<int>(), 0) << "component starts above the window";
        // The right edge x + w may equal the window width: a 72-pixel knob at x 657 ends exactly
        // at 729 and passes, at 658 it fails.
        EXPECT_LE (bounds.at ("x").get<int>() + bounds.at ("w").get<int>(), 729) << "component reaches past the window's right edge";
        EXPECT_LE (bounds.at ("y").get<int>() + bounds.at ("h").get<int>(), 751) << "component reaches past the window's bottom edge";

        // Keys the compiled-in layout must not use at all.
        for (const auto* unused : { "hitbox", "hover", "children", "handle offset" })
            EXPECT_EQ (entry.count (unused), 0u) << "compiled-in component has " << unused;

        if (entry.count ("assets") == 0)
            continue;

        ++withAssets;
        // Exactly one asset per component, so the loop below runs once.
        ASSERT_EQ (entry.at ("assets").size(), 1u) << "component names more than one image";

        for (const auto& [key, file] : entry.at ("assets").items())
        {
            EXPECT_TRUE (key == "filmstrip" || key == "image") << "unexpected asset key " << key;
            ASSERT_TRUE (file.is_string()) << "asset value is not a string";
            EXPECT_EQ (fileNames.count (file.get<std::string>()), 1u) << "asset names a file that is not compiled in: " << file;
            // A key of "filmstrip" must go with a name containing "Knob" and "image" with any
            // other name; a mismatch either way fails.
            EXPECT_EQ (key == "filmstrip", name.find ("Knob") != std::string::npos) << "knobs take filmstrips, pictures images";
        }
    }

    EXPECT_EQ (withAssets, 30) << "components naming images";
}
