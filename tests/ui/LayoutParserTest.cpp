// The layout description parser: the compiled-in description, the format rules, the
// fallback to the compiled-in description and the emissions of Layout::changed.
#include "BinaryData.h"
#include "ui/Layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The exact status text after a rejection. ParsedLayout compares both the final status and the
// second emission against it.
const std::string rejected = "Failed to load file, reset";

/** Records every emission of Layout::changed with the status seen at that moment. */
struct ChangeRecorder : Signals::Trackable
{
    explicit ChangeRecorder (Layout& l) : layout (l) { layout.changed.connect (&ChangeRecorder::onChanged, this); }

    // Recording the status at each emission tells the fallback's emission ("") apart from the
    // rejection's emission.
    void onChanged() { statusAtEmission.push_back (layout.status); }

    Layout& layout;
    std::vector<std::string> statusAtEmission;
};

struct ParsedLayout
{
    // Declaration order matters: storage, then layout, then recorder, each built from the one
    // before. The constructor's compiled-in parse happens before the recorder connects, so it is
    // not recorded.
    std::shared_ptr<InstanceStorage> storage = std::make_shared<InstanceStorage>();
    Layout layout { storage };
    ChangeRecorder recorder { layout };

    /** Parses text and says whether it was taken, checking the emissions that go with either outcome. */
    bool parse (const std::string& text)
    {
        // Cleared first, so only the emissions of this parse are compared.
        recorder.statusAtEmission.clear();
        layout.parse (text);

        if (layout.status.empty())
        {
            EXPECT_EQ (recorder.statusAtEmission, (std::vector<std::string> { "" })) << "a taken text must emit once";
            return true;
        }

        EXPECT_EQ (layout.status, rejected);
        EXPECT_EQ (recorder.statusAtEmission, (std::vector<std::string> { "", rejected }))
            << "a rejection must emit twice: from the fallback parse, then with the rejected status";
        return false;
    }
};

// Builds a taken description of 300×200. extraConstants is pasted inside Constants, so it must
// begin with a comma. Components is added only when given, so withConstants("") yields
// {"FileType":"LAYOUT","Constants":{"UI WIDTH":300,"UI HEIGHT":200}}.
std::string withConstants (const std::string& components, const std::string& extraConstants = "")
{
    return R"({"FileType":"LAYOUT","Constants":{"UI WIDTH":300,"UI HEIGHT":200)" + extraConstants + "}"
           + (components.empty() ? std::string() : R"(,"Components":)" + components) + "}";
}

juce::Rectangle<int> rect (int x, int y, int w, int h)
{
    return { x, y, w, h };
}

struct Row
{
    const char* name;
    int x, y, w, h;
    const char* assetKey; // null: no assets
    // The file is read only when assetKey is non-null.
    const char* assetFile;
};

// The compiled-in description's components.
const Row compiledInRows[] = {
    { "Background", 0, 0, 729, 751, nullptr, nullptr },
    { "LastParam", 526, 602, 200, 40, nullptr, nullptr },
    { "LastValue", 526, 623, 200, 40, nullptr, nullptr },
    { "WaveShapeDraw", 676, 633, 45, 18, nullptr, nullptr },
    { "Dry Knob", 107, 226, 72, 72, "filmstrip", "knob_filmstrip_72x72.png" },
    { "Wet Knob", 506, 160, 72, 72, "filmstrip", "knob_filmstrip_72x72.png" },
    { "Mind Knob", 270, 66, 72, 72, "filmstrip", "knob_filmstrip_72x72.png" },
    { "Voices 1 Button", 208, 240, 91, 96, nullptr, nullptr },
    { "Voices 2 Button", 299, 240, 140, 96, nullptr, nullptr },
    { "Voices 3 Button", 439, 240, 169, 96, nullptr, nullptr },
    { "Voice 1 Phase Knob", 91, 465, 72, 72, "filmstrip", "knob_quill_filmstrip_72x72.png" },
    { "Voice 1 Depth Knob", 164, 428, 72, 72, "filmstrip", "knob_quill_filmstrip_72x72.png" },
    { "Voice 1 Rate Knob", 121, 358, 72, 72, "filmstrip", "knob_quill_filmstrip_72x72.png" },
    { "Voice 1 Shape Knob", 210, 356, 72, 72, "filmstrip", "knob_quill_filmstrip_72x72.png" },
    { "Voice 2 Phase Knob", 257, 480, 72, 72, "filmstrip", "knob_quill_filmstrip_72x72.png" },
    { "Voice 2 Depth Knob", 327, 446, 72, 72, "filmstrip", "knob_quill_filmstrip_72x72.png" },
    { "Voice 2 Rate Knob", 299, 364, 72, 72, "filmstrip", "knob_quill_filmstrip_72x72.png" },
    { "Voice 2 Shape Knob", 381, 365, 72, 72, "filmstrip", "knob_quill_filmstrip_72x72.png" },
    { "Voice 3 Phase Knob", 392, 474, 72, 72, "filmstrip", "knob_quill_filmstrip_72x72.png" },
    { "Voice 3 Depth Knob", 477, 478, 72, 72, "filmstrip", "knob_quill_filmstrip_72x72.png" },
    { "Voice 3 Rate Knob", 463, 389, 72, 72, "filmstrip", "knob_quill_filmstrip_72x72.png" },
    { "Voice 3 Shape Knob", 550, 416, 72, 72, "filmstrip", "knob_quill_filmstrip_72x72.png" },
    { "overlay 1 depth", 183, 426, 55, 74, "image", "overlay_v1-depth.png" },
    { "overlay 2 depth", 334, 441, 68, 77, "image", "overlay_v2-depth.png" },
    { "overlay 3 depth", 473, 477, 77, 73, "image", "overlay_v3-depth.png" },
    { "overlay 1 phase", 91, 462, 48, 77, "image", "overlay_v1-phase.png" },
    { "overlay 2 phase", 258, 478, 79, 76, "image", "overlay_v2-phase.png" },
    { "overlay 3 phase", 391, 471, 62, 79, "image", "overlay_v3-phase.png" },
    { "overlay 1 rate", 122, 357, 69, 76, "image", "overlay_v1-rate.png" },
    { "overlay 2 rate", 298, 363, 72, 73, "image", "overlay_v2-rate.png" },
    { "overlay 3 rate", 462, 388, 80, 68, "image", "overlay_v3-rate.png" },
    { "overlay 1 shape", 216, 363, 69, 65, "image", "overlay_v1-shape.png" },
    { "overlay 2 shape", 387, 364, 67, 71, "image", "overlay_v2-shape.png" },
    { "overlay 3 shape", 546, 414, 79, 74, "image", "overlay_v3-shape.png" },
    { "Voice1 Overlay X", 220, 335, 419, 289, "image", "voices-1_xoverlay.png" },
    { "Voice2 Overlay X", 220, 335, 419, 289, "image", "voices-2_xoverlay.png" },
    { "Dry Overlay", 108, 274, 76, 44, "image", "overlay_dry.png" },
};

// Checks the whole compiled-in description. Of the 37 rows, 7 (Background, the two labels,
// WaveShapeDraw and three buttons) name no assets, which leaves 37 - 7 = 30 asset entries. The
// three constants are the two sizes and READOUT FONT SIZE.
void expectCompiledIn (const Layout& layout)
{
    EXPECT_EQ (layout.width, 729) << "UI WIDTH";
    EXPECT_EQ (layout.height, 751) << "UI HEIGHT";
    EXPECT_EQ (layout.getConstant ("READOUT FONT SIZE"), 21);
    EXPECT_EQ (layout.constants.size(), 3u) << "the compiled-in description has three constants";
    EXPECT_EQ (layout.bounds.size(), 37u);
    EXPECT_EQ (layout.hitboxes.size(), 37u);
    EXPECT_EQ (layout.hoverRects.size(), 37u);
    EXPECT_EQ (layout.assets.size(), 30u) << "15 knob filmstrips and 15 picture images expected";

    for (const auto& row : compiledInRows)
    {
        SCOPED_TRACE (row.name);
        const auto expected = rect (row.x, row.y, row.w, row.h);
        // ASSERT returns from expectCompiledIn on the first missing component, before the at()
        // calls below would throw.
        ASSERT_EQ (layout.bounds.count (row.name), 1u) << "component missing";
        EXPECT_EQ (layout.bounds.at (row.name), expected) << "bounds differ";
        EXPECT_EQ (layout.hitboxes.at (row.name), expected) << "the hit box must default to the bounds";
        EXPECT_EQ (layout.hoverRects.at (row.name), expected) << "the hover area must default to the bounds";

        if (row.assetKey == nullptr)
        {
            EXPECT_EQ (layout.assets.count (row.name), 0u) << "this component names no assets";
        }
        else
        {
            ASSERT_EQ (layout.assets.count (row.name), 1u) << "assets missing";
            const auto& a = layout.assets.at (row.name);
            EXPECT_EQ (a.size(), 1u);
            EXPECT_EQ (a.count (row.assetKey), 1u) << "wrong asset key";
            // Guarded so that a wrong key is reported by the count check above rather than by at()
            // throwing.
            if (a.count (row.assetKey) != 0)
            {
                EXPECT_EQ (a.at (row.assetKey), row.assetFile) << "wrong asset file";
            }
        }
    }
}
} // namespace

TEST (LayoutParser, ANewLayoutHoldsTheCompiledInDescription)
{
    auto storage = std::make_shared<InstanceStorage>();
    Layout layout (storage);
    EXPECT_TRUE (layout.status.empty()) << "the compiled-in description was rejected: " << layout.status;
    expectCompiledIn (layout);
    EXPECT_EQ (layout.instanceStorage, storage) << "the layout does not share the given storage";
    // The file watch runs from construction, with a 62 ms interval.
    EXPECT_TRUE (layout.isTimerRunning()) << "the file watch does not run";
    EXPECT_EQ (layout.getTimerInterval(), 62);
}

TEST (LayoutParser, TheCompiledInTextListsItsComponentsInTableOrder)
{
    // The parser sees members in key order, so only the text itself shows the order.
    const std::string text (BinaryData::layout_json, static_cast<size_t> (BinaryData::layout_jsonSize));
    std::size_t previous = 0;

    for (const auto& row : compiledInRows)
    {
        SCOPED_TRACE (row.name);
        const auto quoted = "\"" + std::string (row.name) + "\"";
        const auto at = text.find (quoted);
        ASSERT_NE (at, std::string::npos) << "component missing from the text";
        // A search from just past the first match. It finds any second mention of the same quoted
        // name.
        EXPECT_EQ (text.find (quoted, at + 1), std::string::npos) << "component named twice in the text";
        // previous starts at 0, so even the first row, "Background", must stand after position 0,
        // where the text's opening brace is.
        EXPECT_GT (at, previous) << "component stands out of table order in the text";
        previous = at;
    }
}

TEST (LayoutParser, AskingForAMissingConstantGivesZeroAndInsertsNothing)
{
    ParsedLayout p;
    const auto before = p.layout.constants.size();
    // A missing name reads as 0. The size check then shows that the lookup did not insert the
    // name.
    EXPECT_EQ (p.layout.getConstant ("NO SUCH CONSTANT"), 0);
    EXPECT_EQ (p.layout.constants.size(), before) << "getConstant inserted the name";
}

TEST (LayoutParser, ARejectedTextFallsBackToTheCompiledInDescription)
{
    struct Case
    {
        const char* why;
        std::string text;
    };

    // A taken text must be one JSON object with a Constants object holding both sizes under their
    // exact names. Constants must be numbers (booleans pass, per the next test). Each rectangle
    // needs numeric x, y, w and h, nested ones included. Assets must be strings and handle offsets
    // numbers.
    const Case cases[] = {
        { "empty text", "" },
        { "not JSON", "layout" },
        { "trailing text", withConstants ("") + " x" },
        { "a top-level array", "[1,2]" },
        { "a top-level string", "\"LAYOUT\"" },
        { "null", "null" },
        { "no Constants", R"({"FileType":"LAYOUT","Components":{}})" },
        { "Constants as an array", R"({"Constants":[729,751]})" },
        { "UI HEIGHT missing", R"({"Constants":{"UI WIDTH":300}})" },
        { "UI WIDTH missing", R"({"Constants":{"UI HEIGHT":300}})" },
        { "UI HEIGHT in another case", R"({"Constants":{"UI WIDTH":300,"UI Height":200}})" },
        { "a string constant", withConstants ("", R"(,"READOUT FONT SIZE":"21")") },
        { "a null constant", withConstants ("", R"(,"X":null)") },
        { "an array constant", withConstants ("", R"(,"X":[1])") },
        { "bounds without h", withConstants (R"({"A":{"bounds":{"x":1,"y":2,"w":3}}})") },
        { "bounds with a string member", withConstants (R"({"A":{"bounds":{"x":"1","y":2,"w":3,"h":4}}})") },
        { "bounds as an array", withConstants (R"({"A":{"bounds":[1,2,3,4]}})") },
        { "bounds as a number", withConstants (R"({"A":{"bounds":5}})") },
        { "bounds null", withConstants (R"({"A":{"bounds":null}})") },
        { "a bad hitbox", withConstants (R"({"A":{"bounds":{"x":1,"y":2,"w":3,"h":4},"hitbox":{"x":1}}})") },
        { "a bad hover", withConstants (R"({"A":{"hover":"big"}})") },
        { "a bad rectangle in a child", withConstants (R"({"A":{"children":{"B":{"bounds":{}}}}})") },
        { "a numeric asset", withConstants (R"({"A":{"assets":{"image":5}}})") },
        { "a string handle offset", withConstants (R"({"Dry Knob":{"handle offset":"12"}})") },
    };

    // One ParsedLayout for all cases. Each rejection must restore the compiled-in description,
    // even right after an earlier rejection.
    ParsedLayout p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        EXPECT_FALSE (p.parse (c.text)) << "the text was taken";
        expectCompiledIn (p.layout);
    }
}

TEST (LayoutParser, ConstantsAreConvertedToIntegers)
{
    struct Case
    {
        const char* value;
        int expected;
    };

    // Conversion truncates toward zero: 20.9 gives 20, -3.7 gives -3 and -0.5 gives 0, while true
    // and false give 1 and 0.
    const Case cases[] = {
        { "21", 21 },
        { "20.9", 20 },
        { "-0.5", 0 },
        { "-3.7", -3 },
        { "true", 1 },
        { "false", 0 },
        { "-4", -4 },
    };

    ParsedLayout p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        ASSERT_TRUE (p.parse (withConstants ("", std::string (R"(,"READOUT FONT SIZE":)") + c.value)));
        EXPECT_EQ (p.layout.getConstant ("READOUT FONT SIZE"), c.expected);
    }
}

TEST (LayoutParser, ATextWithoutComponentsOrFileTypeIsTaken)
{
    ParsedLayout p;
    ASSERT_TRUE (p.parse (R"({"Constants":{"UI WIDTH":800,"UI HEIGHT":600,"Extra":7},"Other":[1]})"));
    EXPECT_EQ (p.layout.width, 800);
    EXPECT_EQ (p.layout.height, 600);
    EXPECT_EQ (p.layout.getConstant ("Extra"), 7) << "further constants must be kept";
    // The compiled-in description was in force before this parse. Empty maps show that a parse
    // clears everything before storing the new text.
    EXPECT_TRUE (p.layout.bounds.empty() && p.layout.hitboxes.empty() && p.layout.hoverRects.empty() && p.layout.assets.empty())
        << "nothing of the previous description may survive a parse";
}

TEST (LayoutParser, HitBoxAndHoverAreaDefaultToTheBoundsOnly)
{
    ParsedLayout p;
    // The cases are a hit box without bounds, bounds and a hit box without a hover area, and an
    // entry with all three plus an unknown member, which is ignored.
    ASSERT_TRUE (p.parse (withConstants (R"({
        "OnlyHitbox": {"hitbox": {"x": 1, "y": 2, "w": 3, "h": 4}},
        "NoHover": {"bounds": {"x": 10, "y": 20, "w": 30, "h": 40}, "hitbox": {"x": 5, "y": 15, "w": 50, "h": 60}},
        "All": {"bounds": {"x": 1, "y": 1, "w": 2, "h": 2}, "hitbox": {"x": 0, "y": 0, "w": 9, "h": 9},
                "hover": {"x": 3, "y": 3, "w": 4, "h": 4}, "unknown": true}
    })")));

    const auto& l = p.layout;
    EXPECT_EQ (l.hitboxes.at ("OnlyHitbox"), rect (1, 2, 3, 4));
    EXPECT_EQ (l.bounds.count ("OnlyHitbox"), 0u) << "a hit box alone must not make bounds";
    EXPECT_EQ (l.hoverRects.count ("OnlyHitbox"), 0u) << "the hover area never defaults to the hit box";

    EXPECT_EQ (l.hitboxes.at ("NoHover"), rect (5, 15, 50, 60));
    EXPECT_EQ (l.hoverRects.at ("NoHover"), rect (10, 20, 30, 40)) << "the hover area must default to the bounds";

    EXPECT_EQ (l.bounds.at ("All"), rect (1, 1, 2, 2));
    EXPECT_EQ (l.hitboxes.at ("All"), rect (0, 0, 9, 9));
    EXPECT_EQ (l.hoverRects.at ("All"), rect (3, 3, 4, 4));
}

TEST (LayoutParser, ANestedDefinitionWithBoundsWinsOverATopLevelOneInEitherTextOrder)
{
    const std::string nested = R"("A": {"bounds": {"x": 0, "y": 0, "w": 100, "h": 100},
                                        "children": {"B": {"bounds": {"x": 1, "y": 2, "w": 3, "h": 4}}}})";
    const std::string topLevel = R"("A-B": {"bounds": {"x": 9, "y": 9, "w": 9, "h": 9}, "handle offset": 5,
                                          "assets": {"image": "top.png"},
                                          "children": {"C": {"bounds": {"x": 7, "y": 7, "w": 7, "h": 7}}}})";

    // Members are seen in key order, and "A" sorts before "A-B". So in either text order, A's
    // child B fixes "A-B" first, and the top-level "A-B" is skipped except for its handle offset.
    for (const auto& text : { "{" + nested + "," + topLevel + "}", "{" + topLevel + "," + nested + "}" })
    {
        SCOPED_TRACE (text);
        ParsedLayout p;
        ASSERT_TRUE (p.parse (withConstants (text)));
        EXPECT_EQ (p.layout.bounds.at ("A-B"), rect (1, 2, 3, 4)) << "the child of A must fix the key A-B";
        EXPECT_EQ (p.layout.hitboxes.at ("A-B"), rect (1, 2, 3, 4));
        EXPECT_EQ (p.layout.assets.count ("A-B"), 0u) << "the skipped entry's assets were stored";
        EXPECT_EQ (p.layout.bounds.count ("A-B-C"), 0u) << "the skipped entry's children were stored";
        EXPECT_EQ (p.layout.getConstant ("A-B handle offset"), 5) << "a skipped top-level entry's handle offset must still be stored";
    }
}

TEST (LayoutParser, AnEntryWithoutBoundsDoesNotFixItsKey)
{
    // "A" sorts before "A-B": the child B (no bounds) is visited first, then the top-level A-B.
    ParsedLayout p;
    ASSERT_TRUE (p.parse (withConstants (R"({
        "A-B": {"bounds": {"x": 9, "y": 9, "w": 9, "h": 9}, "assets": {"image": "second.png", "over": "o.png"}},
        "A": {"children": {"B": {"hitbox": {"x": 1, "y": 1, "w": 1, "h": 1}, "hover": {"x": 2, "y": 2, "w": 2, "h": 2},
                                 "assets": {"image": "first.png", "unset": "u.png"}}}}
    })")));

    EXPECT_EQ (p.layout.bounds.at ("A-B"), rect (9, 9, 9, 9));
    // The nested B had no bounds, so it did not fix "A-B". The later top-level bounds therefore
    // replace its hit box and hover area, while assets merge per asset key.
    EXPECT_EQ (p.layout.hitboxes.at ("A-B"), rect (9, 9, 9, 9)) << "the later entry's bounds replace the earlier hit box";
    EXPECT_EQ (p.layout.hoverRects.at ("A-B"), rect (9, 9, 9, 9)) << "the later entry's bounds replace the earlier hover area";
    const auto& a = p.layout.assets.at ("A-B");
    EXPECT_EQ (a.at ("image"), "second.png") << "assets of the same key must be replaced";
    EXPECT_EQ (a.at ("unset"), "u.png") << "other assets of the key must stay";
    EXPECT_EQ (a.at ("over"), "o.png");
}

TEST (LayoutParser, HandleOffsetsComeFromTopLevelComponentsOnly)
{
    ParsedLayout p;
    ASSERT_TRUE (p.parse (withConstants (R"({
        "Dry Knob": {"bounds": {"x": 1, "y": 1, "w": 1, "h": 1}, "handle offset": 12,
                     "children": {"Inner": {"handle offset": 99}}},
        "Loose": 3,
        "Wet Knob": {"handle offset": 2.7}
    })",
                                         R"(,"Dry Knob handle offset":40)")));
    EXPECT_EQ (p.layout.getConstant ("Dry Knob handle offset"), 12) << "the component's handle offset must replace the constant";
    // The value 2.7 truncates to 2, as constants do.
    EXPECT_EQ (p.layout.getConstant ("Wet Knob handle offset"), 2);
    EXPECT_EQ (p.layout.getConstant ("Dry Knob-Inner handle offset"), 0) << "a nested handle offset must be ignored";
    EXPECT_EQ (p.layout.getConstant ("Inner handle offset"), 0);
    // "Loose" is the number 3, not an object, so it yields no entry.
    EXPECT_EQ (p.layout.bounds.count ("Loose"), 0u) << "an entry that is not an object must be ignored";
}

TEST (LayoutParser, ComponentsAndChildrenGivenAsArraysOrSingleValues)
{
    ParsedLayout p;
    // Array elements are named by their index, so the nested element becomes "0-0". "children":7
    // is ignored. A string given as assets is stored under the empty asset key.
    ASSERT_TRUE (p.parse (withConstants (R"([
        {"bounds": {"x": 1, "y": 2, "w": 3, "h": 4}, "children": [{"bounds": {"x": 5, "y": 6, "w": 7, "h": 8}}]},
        {"assets": {"image": ""}, "children": 7},
        {"assets": "x.png"}
    ])")));
    EXPECT_EQ (p.layout.bounds.at ("0"), rect (1, 2, 3, 4)) << "array elements must count as components named by index";
    EXPECT_EQ (p.layout.bounds.at ("0-0"), rect (5, 6, 7, 8));
    ASSERT_EQ (p.layout.assets.count ("1"), 1u);
    EXPECT_EQ (p.layout.assets.at ("1").at ("image"), "") << "an empty asset name must be stored";
    ASSERT_EQ (p.layout.assets.count ("2"), 1u);
    EXPECT_EQ (p.layout.assets.at ("2").at (""), "x.png") << "a single string as assets counts once, under the empty asset key";

    // Components given as the single value 12 is taken but stores nothing.
    ASSERT_TRUE (p.parse (withConstants ("12")));
    EXPECT_TRUE (p.layout.bounds.empty()) << "a single value as Components must be ignored";
}

TEST (LayoutParser, NestingBeyondTheLimitIsRejectedWithoutExhaustingTheStack)
{
    // Wraps one bounded leaf in depth levels of children. Each level opens two braces, closed by
    // depth × 2 at the end. For example, depth 1 gives {"children":{"c":{"bounds":…}}}, under the
    // key "A-c".
    auto nestedChildren = [] (int depth)
    {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += R"({"children":{"c":)";
        text += R"({"bounds":{"x":1,"y":1,"w":1,"h":1}})";
        text.append (static_cast<std::size_t> (depth) * 2, '}');
        return withConstants (R"({"A":)" + text + "}");
    };

    ParsedLayout p;
    EXPECT_TRUE (p.parse (nestedChildren (Layout::maxNestingDepth))) << "the deepest allowed nesting was refused";
    // Only the innermost leaf has bounds. Whatever the depth, exactly one bounds entry results.
    EXPECT_EQ (p.layout.bounds.size(), 1u);
    EXPECT_FALSE (p.parse (nestedChildren (Layout::maxNestingDepth + 1)));
    EXPECT_FALSE (p.parse (nestedChildren (20000))) << "a very deep description must be rejected, not crash";
}

TEST (LayoutParser, ChildKeysJoinWithAHyphenWithoutEscaping)
{
    EXPECT_EQ (childKey ("A", "B"), "A-B");
    EXPECT_EQ (childKey ("A-B", "C"), "A-B-C");
    // Names are joined without escaping. Here "" and "-" give "--", so a hyphen inside a name
    // cannot be told apart from a join.
    EXPECT_EQ (childKey ("", "-"), "--");
}
