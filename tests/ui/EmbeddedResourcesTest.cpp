// The compiled-in resources: the generated name tables and accessor, and the map by file name.
#include "ui/EmbeddedResources.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// The name hash the accessor is documented to use: hash * 31 + byte, the byte read as a
// signed char, modulo 2^32. Used only to check the documented examples.
std::uint32_t nameHash (const std::string& name)
{
    // Starts at 0, so the empty name hashes to 0. For "abc" the loop gives 97, then 97 * 31 + 98 =
    // 3105, then 3105 * 31 + 99 = 96354, the value checked in
    // TheNameHashFollowsTheDocumentedExamples.
    std::uint32_t hash = 0;
    // Each char becomes signed char, then int32, then uint32, so a high byte adds its negative
    // value modulo 2^32 whatever the signedness of plain char. Unsigned arithmetic makes the wrap
    // well defined.
    for (char c : name)
        hash = hash * 31u + static_cast<std::uint32_t> (static_cast<std::int32_t> (static_cast<signed char> (c)));
    return hash;
}

// One expected resource: the identifier the accessor takes and the file name the map is keyed by.
// They differ where the file name holds a dash or a dot, as overlay_v1depth_png against
// overlay_v1-depth.png.
struct Row
{
    const char* resourceName;
    const char* fileName;
};

// Every resource the plug-in uses, in the order of the name tables.
const Row resourceTable[] = {
    { "InterUIBold_otf", "InterUIBold.otf" },
    { "PrintChar21_ttf", "PrintChar21.ttf" },
    { "background_png", "background.png" },
    { "knob_filmstrip_72x72_png", "knob_filmstrip_72x72.png" },
    { "knob_quill_filmstrip_72x72_png", "knob_quill_filmstrip_72x72.png" },
    { "layout_json", "layout.json" },
    { "overlay_dry_png", "overlay_dry.png" },
    { "overlay_v1depth_png", "overlay_v1-depth.png" },
    { "overlay_v1phase_png", "overlay_v1-phase.png" },
    { "overlay_v1rate_png", "overlay_v1-rate.png" },
    { "overlay_v1shape_png", "overlay_v1-shape.png" },
    { "overlay_v2depth_png", "overlay_v2-depth.png" },
    { "overlay_v2phase_png", "overlay_v2-phase.png" },
    { "overlay_v2rate_png", "overlay_v2-rate.png" },
    { "overlay_v2shape_png", "overlay_v2-shape.png" },
    { "overlay_v3depth_png", "overlay_v3-depth.png" },
    { "overlay_v3phase_png", "overlay_v3-phase.png" },
    { "overlay_v3rate_png", "overlay_v3-rate.png" },
    { "overlay_v3shape_png", "overlay_v3-shape.png" },
    { "voices1_xoverlay_png", "voices-1_xoverlay.png" },
    { "voices2_xoverlay_png", "voices-2_xoverlay.png" },
    { "voicecount_1_off_png", "voicecount_1_off.png" },
    { "voicecount_1_on_png", "voicecount_1_on.png" },
    { "voicecount_2_off_png", "voicecount_2_off.png" },
    { "voicecount_2_on_png", "voicecount_2_on.png" },
    { "voicecount_3_off_png", "voicecount_3_off.png" },
    { "voicecount_3_on_png", "voicecount_3_on.png" },
};
} // namespace

TEST (EmbeddedResources, TheNameTablesListEveryResourceInTableOrderWithItsFileName)
{
    // Counted from the array itself, 27 rows, so a row added to resourceTable is checked without
    // touching this line.
    constexpr int rows = static_cast<int> (sizeof (resourceTable) / sizeof (resourceTable[0]));
    // Only a lower bound: the name tables may list further resources after these rows, and those
    // go unchecked. It is an assert because the loop below indexes both tables up to rows - 1.
    ASSERT_GE (BinaryData::namedResourceListSize, rows) << "a resource is missing from the name tables";

    for (int i = 0; i < rows; ++i)
    {
        SCOPED_TRACE (resourceTable[i].resourceName);
        // Both tables are compared at the same index as the row, so a resource in another position
        // fails even when its name is present.
        EXPECT_STREQ (BinaryData::namedResourceList[i], resourceTable[i].resourceName) << "resource name or order differs";
        EXPECT_STREQ (BinaryData::originalFilenames[i], resourceTable[i].fileName) << "file name differs at the same index";
    }
}

TEST (EmbeddedResources, EveryTableRowIsFoundByNameAndByFileNameWithTheSameBytes)
{
    const auto& map = resourcesByFileName();
    // Compares addresses, so the map must be one object, not a fresh copy on each call.
    EXPECT_EQ (&map, &resourcesByFileName()) << "every call must return the same map";

    for (const auto& row : resourceTable)
    {
        SCOPED_TRACE (row.resourceName);
        // Starts at -1 so an accessor that leaves size untouched fails the size check instead of
        // passing on a stale value.
        int size = -1;
        const char* data = BinaryData::getNamedResource (row.resourceName, size);
        ASSERT_NE (data, nullptr) << "resource name not found by the accessor";
        EXPECT_GT (size, 0) << "a resource has no bytes";
        // Reads the byte just past the block, which the test requires to be a zero terminator.
        EXPECT_EQ (data[size], '\0') << "the block is not followed by a zero byte";

        ASSERT_TRUE (hasResourceForFileName (map, row.fileName)) << "file name missing from the map";
        const auto byFile = resourceForFileName (map, row.fileName);
        // Pointer identity, not equal contents: the map must hand out the accessor's own bytes.
        EXPECT_EQ (byFile.data, data) << "the map points at other bytes than the accessor";
        EXPECT_EQ (byFile.size, size) << "the map holds another size than the accessor";
    }

    // The generated size constants agree with what the accessor reports.
    int size = 0;
    // The named accessor and the generated size constant must report the same length for
    // layout_json.
    EXPECT_NE (BinaryData::getNamedResource ("layout_json", size), nullptr);
    EXPECT_EQ (size, BinaryData::layout_jsonSize);
    // The returned pointer must be the generated array itself.
    EXPECT_EQ (BinaryData::getNamedResource ("background_png", size), BinaryData::background_png);
    EXPECT_EQ (size, BinaryData::background_pngSize);
}

TEST (EmbeddedResources, AVoiceCountImageIsAPngBlockOfItsDeclaredSize)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource ("voicecount_1_on_png", size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (size, BinaryData::voicecount_1_on_pngSize);
    ASSERT_GE (size, 8);
    EXPECT_EQ (std::memcmp (data, "\x89PNG\r\n\x1a\n", 8), 0) << "the block does not start with the PNG signature";
}

TEST (EmbeddedResources, TheNameHashFollowsTheDocumentedExamples)
{
    // 96354 is the value traced in nameHash for "abc".
    EXPECT_EQ (nameHash ("abc"), 96354u);
    EXPECT_EQ (nameHash ("layout_json"), 0x77E214DDu);
    EXPECT_EQ (nameHash ("background_png"), 0x551AEF98u);
    // Byte 0xE9 is 233, read as signed char it is -23, so the hash is 0 * 31 - 23, which wraps to
    // 2^32 - 23.
    EXPECT_EQ (nameHash ("\xE9"), static_cast<std::uint32_t> (-23)) << "a high byte must add its signed value";
}

TEST (EmbeddedResources, TheAccessorMatchesByHashOnly)
{
    struct Case
    {
        const char* name;
        const char* expected; // resource the name must resolve to, or null
        const char* why;
    };

    // Non-null rows must hash like "layout_json". In "layout_jspO" the 'o' becomes 'p' (+1 at
    // weight 31) and the final 'n' becomes 'O' (-31 at weight 1), so the sum is unchanged. The
    // third text relies on 0xE9 counting as -23, as checked above.
    const Case cases[] = {
        { "layout_json", BinaryData::layout_json, "the resource name itself" },
        { "layout_jspO", BinaryData::layout_json, "another ASCII text with the same hash (o+1, n-31)" },
        { "layok\xE9>lweb", BinaryData::layout_json, "a text whose 0xE9 byte must count as -23 to collide" },
        { "Background_png", nullptr, "the first letter in upper case changes the hash" },
        { "layout.json", nullptr, "a file name is not a resource name" },
        { "", nullptr, "the empty name" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        if (c.expected != nullptr)
        {
            // Guards the test's own collision texts, so a failure below means the accessor and not
            // a wrong test string.
            ASSERT_EQ (nameHash (c.name), nameHash ("layout_json")) << "the test's collision text is wrong";
        }

        // 12345 is a sentinel: each case must overwrite it, with the resource size or with 0.
        int size = 12345;
        EXPECT_EQ (BinaryData::getNamedResource (c.name, size), c.expected);
        EXPECT_EQ (size, c.expected != nullptr ? BinaryData::layout_jsonSize : 0) << "size not set as documented";
    }

    int size = 12345;
    // A null name must be accepted, return null and still reset the size.
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr) << "a null name must find nothing";
    EXPECT_EQ (size, 0) << "a null name must set the size to 0";
}

TEST (EmbeddedResources, TheFileNameMapComparesWholeNamesExactly)
{
    const auto& map = resourcesByFileName();

    struct Case
    {
        const char* fileName;
        bool present;
    };

    const Case cases[] = {
        { "layout.json", true },
        { "layout_json", false },
        { "Layout.json", false },
        { "overlay_v1-depth.png", true },
        { "overlay_v1depth.png", false },
        { "layout.json ", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        EXPECT_EQ (hasResourceForFileName (map, c.fileName), c.present);
        const auto r = resourceForFileName (map, c.fileName);
        EXPECT_EQ (r.data != nullptr, c.present) << "lookup and presence disagree";
        if (! c.present)
        {
            EXPECT_EQ (r.size, 0) << "a missing name must give the empty entry";
        }
    }
}
