// Applying a parsed layout to a real component tree: the editor's kinds of children
// (filmstrip knobs, voice-count image buttons, pictures, labels) found by component ID.
#include "engine/PluginProcessor.h"
#include "ui/CVIKnob.h"
#include "ui/CorvImageButton.h"
#include "ui/Layout.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Component IDs of the fifteen filmstrip knobs the fixture creates. Each must name an entry of the
// compiled-in description, because the first test reads its bounds and filmstrip name with at(),
// and a missing key there fails the test.
const char* const knobNames[] = {
    "Dry Knob",
    "Wet Knob",
    "Mind Knob",
    "Voice 1 Phase Knob",
    "Voice 1 Depth Knob",
    "Voice 1 Rate Knob",
    "Voice 1 Shape Knob",
    "Voice 2 Phase Knob",
    "Voice 2 Depth Knob",
    "Voice 2 Rate Knob",
    "Voice 2 Shape Knob",
    "Voice 3 Phase Knob",
    "Voice 3 Depth Knob",
    "Voice 3 Rate Knob",
    "Voice 3 Shape Knob",
};

// Component IDs of the pictures. "Background" is the one entry the compiled-in description gives
// no image, so the first test expects it to keep the image it had before applyTo ran.
const char* const pictureNames[] = {
    "Background",
    "overlay 1 depth",
    "overlay 2 depth",
    "overlay 3 depth",
    "overlay 1 phase",
    "overlay 2 phase",
    "overlay 3 phase",
    "overlay 1 rate",
    "overlay 2 rate",
    "overlay 3 rate",
    "overlay 1 shape",
    "overlay 2 shape",
    "overlay 3 shape",
    "Voice1 Overlay X",
    "Voice2 Overlay X",
    "Dry Overlay",
};

/** A parent standing in for the editor, with one child of the editor's kind per compiled-in component. */
class LayoutApply : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto* name : knobNames)
        {
            // Every knob is bound to mindParam. The tests here only look at placement, hit box,
            // draw offset and filmstrip, so the parameter never matters.
            auto knob = std::make_unique<TextureKnob> (processor.mindParam, 0.0f, 0.01f);
            knob->setComponentID (name);
            knobs[name] = knob.get();
            add (std::move (knob));
        }

        // No setComponentID call is made for the buttons. The tests look a button's bounds up
        // under getComponentID(), and the description names "Voices N Button", so they rely on the
        // first constructor argument ending up as the ID.
        for (int i = 1; i <= 3; ++i)
        {
            auto button = std::make_unique<CorvImageButton> ("Voices " + std::to_string (i) + " Button",
                                                             "voicecount_" + std::to_string (i),
                                                             nullptr,
                                                             true);
            // The vector keeps creation order, so buttons[0] is "Voices 1 Button" and buttons[1]
            // is "Voices 2 Button". The later tests address the buttons by those indices.
            buttons.push_back (button.get());
            add (std::move (button));
        }

        for (const auto* name : pictureNames)
        {
            auto picture = std::make_unique<juce::ImageComponent> (name);
            picture->setComponentID (name);
            pictures[name] = picture.get();
            add (std::move (picture));
        }

        // These are the readout labels. The compiled-in rows LastParam and LastValue give their
        // bounds.
        for (const auto* name : { "LastParam", "LastValue" })
        {
            auto label = std::make_unique<juce::Label> (name);
            label->setComponentID (name);
            labels[name] = label.get();
            add (std::move (label));
        }
    }

    // The editor refers to the child without owning it. Ownership moves into children, while the
    // maps and buttons keep raw pointers into that vector's elements.
    void add (std::unique_ptr<juce::Component> c)
    {
        editor.addAndMakeVisible (*c);
        children.push_back (std::move (c));
    }

    /** Parses text, which must be taken, and applies it to the editor. */
    void applyText (const std::string& text)
    {
        layout.parse (text);
        // ASSERT_TRUE in a void helper returns only from this helper, and the calling test goes
        // on. A rejected text would leave the compiled-in description in force, and the test's
        // expectations would then fail on that.
        ASSERT_TRUE (layout.status.empty()) << "the test's layout text was rejected";
        // The true asks applyTo to size the editor from UI WIDTH and UI HEIGHT. The last test
        // shows that false leaves the size alone but still places the children.
        layout.applyTo (&editor, true, {});
    }

    // Wraps a Components object in a minimal description with the compiled-in width and height and
    // no FileType. The parser tests show that FileType is not needed for a parse to be taken.
    static std::string withComponents (const std::string& components)
    {
        return R"({"Constants":{"UI WIDTH":729,"UI HEIGHT":751},"Components":)" + components + "}";
    }

    CVIAudioProcessor processor;
    // Constructed from processor.instanceStorage, so processor must be declared first. Members are
    // initialised in declaration order, not in the order they are used.
    Layout layout { processor.instanceStorage };
    juce::Component editor;
    std::vector<std::unique_ptr<juce::Component>> children;
    std::map<std::string, TextureKnob*> knobs;
    std::map<std::string, juce::ImageComponent*> pictures;
    std::map<std::string, juce::Label*> labels;
    std::vector<CorvImageButton*> buttons;
};
} // namespace

// With no parse of its own, the layout still holds the compiled-in description it parsed on
// construction. That description sizes the editor to 729×751 and places every knob, picture,
// button and label by its bounds.
TEST_F (LayoutApply, TheCompiledInDescriptionPlacesEveryComponent)
{
    // A 4×4 image set before applying. Background names no image, so this exact image must still
    // be shown afterwards.
    const juce::Image backgroundBefore (juce::Image::RGB, 4, 4, true);
    pictures["Background"]->setImage (backgroundBefore);
    std::vector<juce::Image> buttonImagesBefore;
    // The buttons' images are recorded before applying. The compiled-in button rows name no
    // assets, so applying must leave these images unchanged.
    for (auto* b : buttons)
        buttonImagesBefore.push_back (b->getNormalImage());

    layout.applyTo (&editor, true, {});

    EXPECT_EQ (editor.getWidth(), 729) << "the editor was not sized from UI WIDTH";
    EXPECT_EQ (editor.getHeight(), 751) << "the editor was not sized from UI HEIGHT";

    for (const auto& [name, knob] : knobs)
    {
        SCOPED_TRACE (name);
        const auto expected = layout.bounds.at (name);
        EXPECT_EQ (knob->getBounds(), expected) << "bounds not taken from the description";
        // The compiled-in rows give no hitbox, so the hit box defaults to the bounds. With the two
        // equal, the draw offset stays at (0, 0).
        EXPECT_EQ (knob->hitbox, expected) << "the hit box must equal the bounds";
        EXPECT_EQ (knob->drawOffset, juce::Point<int>()) << "no draw offset when hit box and bounds are equal";
        // The filmstrip is 72 × 6552, and 6552 = 91 × 72, which gives 91 frames of 72×72 each.
        EXPECT_EQ (knob->filmstrip.getWidth(), 72);
        EXPECT_EQ (knob->filmstrip.getHeight(), 6552);
        EXPECT_EQ (knob->frameCount, 91);
        EXPECT_EQ (knob->frameWidth, 72);
        EXPECT_EQ (knob->frameHeight, 72);
        EXPECT_EQ (knob->filmstrip, Layout::loadAsset (layout.assets.at (name).at ("filmstrip")))
            << "the knob does not show its named filmstrip";
    }

    for (const auto& [name, picture] : pictures)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (picture->getBounds(), layout.bounds.at (name));
        if (name == "Background")
        {
            EXPECT_EQ (picture->getImage(), backgroundBefore) << "the background names no image and must keep its own";
        }
        else
        {
            EXPECT_TRUE (picture->getImage().isValid()) << "the overlay got no image";
            EXPECT_EQ (picture->getImage(), Layout::loadAsset (layout.assets.at (name).at ("image")));
        }
    }

    // An index loop, so that buttonImagesBefore[i] lines up with buttons[i].
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        auto* b = buttons[i];
        SCOPED_TRACE (b->getComponentID());
        const auto expected = layout.bounds.at (b->getComponentID().toStdString());
        EXPECT_EQ (b->getBounds(), expected);
        EXPECT_EQ (b->hitbox, expected) << "the button's hit box must equal its bounds";
        EXPECT_EQ (b->getNormalImage(), buttonImagesBefore[i]) << "a button without assets must keep its images";
    }

    for (const auto& [name, label] : labels)
        EXPECT_EQ (label->getBounds(), layout.bounds.at (name)) << name;
}

TEST_F (LayoutApply, AnEnclosingHitBoxEnlargesTheComponentAndSetsTheDrawOffset)
{
    struct Case
    {
        const char* why;
        juce::Rectangle<int> hitbox;
        juce::Rectangle<int> placed;
        juce::Point<int> offset;
    };

    // These are the compiled-in Dry Knob bounds. They cover x 107 to 179 and y 226 to 298.
    const juce::Rectangle<int> bounds { 107, 226, 72, 72 };
    // Worked example for "enclosing": the hit box spans 100 to 190 by 220 to 310, which covers the
    // bounds. The knob is then placed at the hit box with offset (107-100, 226-220) = (7, 6). In
    // "sharing the edges", 100+79 = 179 and 220+78 = 298 still enclose. In "one pixel short", 178
    // < 179, so the knob stays at its bounds with no offset. In "not enclosing", x 110 > 107 has
    // the same result.
    const Case cases[] = {
        { "enclosing", { 100, 220, 90, 90 }, { 100, 220, 90, 90 }, { 7, 6 } },
        { "not enclosing", { 110, 220, 90, 90 }, bounds, { 0, 0 } },
        { "equal", bounds, bounds, { 0, 0 } },
        { "sharing the right and bottom edges", { 100, 220, 79, 78 }, { 100, 220, 79, 78 }, { 7, 6 } },
        { "one pixel short", { 100, 220, 78, 78 }, bounds, { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        const auto h = c.hitbox;
        const auto rectText = [] (juce::Rectangle<int> r)
        {
            return R"({"x":)" + std::to_string (r.getX()) + R"(,"y":)" + std::to_string (r.getY()) + R"(,"w":)"
                   + std::to_string (r.getWidth()) + R"(,"h":)" + std::to_string (r.getHeight()) + "}";
        };
        // The knob and Voices 1 Button get the same pair of rectangles. The button is checked only
        // for its hit box.
        applyText (withComponents (R"({"Dry Knob":{"bounds":)" + rectText (bounds) + R"(,"hitbox":)" + rectText (h)
                                   + R"(},"Voices 1 Button":{"bounds":)" + rectText (bounds) + R"(,"hitbox":)" + rectText (h) + "}}"));

        auto* knob = knobs["Dry Knob"];
        EXPECT_EQ (knob->getBounds(), c.placed) << "knob placed wrongly";
        // The hit box is stored as the description gives it, whether or not it encloses the
        // bounds. Only placement and offset depend on enclosure.
        EXPECT_EQ (knob->hitbox, h) << "the knob's hit box must be the description's";
        EXPECT_EQ (knob->drawOffset, c.offset) << "wrong draw offset";

        EXPECT_EQ (buttons[0]->hitbox, h) << "the button's hit box must be the description's";
    }
}

TEST_F (LayoutApply, AComponentTheDescriptionDoesNotNameKeepsItsBoundsAsHitBox)
{
    auto* knob = knobs["Wet Knob"];
    // These values stand for what an unnamed component already had. The stale draw offset of {9,
    // 9} shows that applying resets it to zero.
    knob->setBounds (3, 4, 50, 60);
    knob->drawOffset = { 9, 9 };
    buttons[2]->setBounds (10, 20, 30, 40);

    // The description names only Dry Knob, so Wet Knob and Voices 3 Button are components it does
    // not name.
    applyText (withComponents (R"({"Dry Knob":{"bounds":{"x":1,"y":1,"w":72,"h":72}}})"));

    EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (3, 4, 50, 60)) << "an unnamed knob must keep its bounds";
    EXPECT_EQ (knob->hitbox, juce::Rectangle<int> (3, 4, 50, 60)) << "an unnamed knob takes its bounds as hit box";
    EXPECT_EQ (knob->drawOffset, juce::Point<int>()) << "an unnamed knob gets no draw offset";
    EXPECT_EQ (buttons[2]->hitbox, juce::Rectangle<int> (10, 20, 30, 40)) << "an unnamed button takes its bounds as hit box";
}

TEST_F (LayoutApply, FilmstripsCountNinetyOneFramesWhateverTheirHeight)
{
    struct Case
    {
        int height;
        int frameHeight;
    };

    // Frame height is height / 91, rounded down, while the frame count stays 91. For example, 6552
    // / 91 = 72, 6560 / 91 = 72.09 gives 72, 90 / 91 gives 0, and 91 / 91 gives 1.
    for (const auto& c : { Case { 6552, 72 }, Case { 6560, 72 }, Case { 90, 0 }, Case { 91, 1 } })
    {
        SCOPED_TRACE (c.height);
        TextureKnob knob (processor.dryParam, 0.0f, 0.01f);
        Layout::setKnobFilmstrip (knob, juce::Image (juce::Image::ARGB, 72, c.height, true));
        EXPECT_EQ (knob.frameCount, 91);
        EXPECT_EQ (knob.frameWidth, 72);
        EXPECT_EQ (knob.frameHeight, c.frameHeight) << "the frame height must be the height divided by 91, rounded down";
    }

    TextureKnob knob (processor.dryParam, 0.0f, 0.01f);
    // A 10 × 910 strip gives a frame height of 910 / 91 = 10. That is the value that must survive
    // the null image set next.
    const juce::Image kept (juce::Image::ARGB, 10, 910, true);
    Layout::setKnobFilmstrip (knob, kept);
    Layout::setKnobFilmstrip (knob, juce::Image());
    EXPECT_EQ (knob.filmstrip, kept) << "a null image must leave the filmstrip";
    EXPECT_EQ (knob.frameHeight, 10);
}

TEST_F (LayoutApply, AssetNamesReachOnlyCompiledInResourcesNeverFiles)
{
    // Applying the compiled-in description first gives Dry Knob a valid filmstrip, which every
    // case below must leave in place.
    layout.applyTo (&editor, true, {});
    auto* knob = knobs["Dry Knob"];
    const auto filmstripBefore = knob->filmstrip;
    ASSERT_TRUE (filmstripBefore.isValid());

    // A real PNG on disk, named by absolute path: it must not be opened.
    const auto folder = juce::File::createTempFile ("assets");
    ASSERT_TRUE (folder.createDirectory());
    const auto png = folder.getChildFile ("knob_filmstrip_72x72.png");
    {
        juce::FileOutputStream out (png);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::ARGB, 72, 910, true), out);
    }

    // The names cover an unknown name, near misses of a resource name (underscore for the dot, a
    // capital letter), an absolute path to the real PNG, a relative path, a file URL and the empty
    // name.
    const std::string names[] = {
        "nope.png",
        "knob_filmstrip_72x72_png",
        "Knob_filmstrip_72x72.png",
        png.getFullPathName().toStdString(),
        "../resources/knob_filmstrip_72x72.png",
        "file://" + png.getFullPathName().toStdString(),
        "",
    };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        // json(name).dump() quotes and escapes the name. This keeps the text valid JSON when a
        // path contains backslashes or quotes.
        applyText (withComponents (R"({"Dry Knob":{"bounds":{"x":1,"y":1,"w":72,"h":72},"assets":{"filmstrip":)"
                                   + nlohmann::json (name).dump() + "}}}"));
        EXPECT_EQ (knob->filmstrip, filmstripBefore) << "an unknown filmstrip name replaced the filmstrip";
        // 72 is the compiled-in strip's frame height. The 72 × 910 PNG on disk would give 910 / 91
        // = 10 if it had been loaded.
        EXPECT_EQ (knob->frameHeight, 72) << "an unknown filmstrip name changed the frame numbers";
    }

    folder.deleteRecursively();
}

TEST_F (LayoutApply, ButtonImagesFollowTheUnsetSetAndOverAssets)
{
    auto* button = buttons[1];
    const auto image = [] (const char* file)
    { return Layout::loadAsset (file); };

    // The images each state shows: the button shows the over image for a null down image,
    // and the normal image for a null over image. The case with only "unset" follows one
    // that set all three images, so a down image left in place would show.
    struct Case
    {
        const char* why;
        const char* assets;
        juce::Image normal, over, down;
    };

    // These images are loaded once because several cases expect them for more than one state.
    const auto unset3 = image ("voicecount_3_on.png");
    const auto off2 = image ("voicecount_2_off.png");
    // Over falls back to normal both when its name is no resource and when the resource
    // (layout.json) does not decode as an image. With no unset key, the normal image is null, so
    // over is null too, and only down comes from set.
    const Case cases[] = {
        { "all three",
          R"({"unset":"voicecount_1_off.png","set":"voicecount_1_on.png","over":"voicecount_3_off.png"})",
          image ("voicecount_1_off.png"),
          image ("voicecount_3_off.png"),
          image ("voicecount_1_on.png") },
        { "only unset", R"({"unset":"voicecount_3_on.png"})", unset3, unset3, unset3 },
        { "over not a resource falls back to normal", R"({"unset":"voicecount_2_off.png","over":"nope.png"})", off2, off2, off2 },
        { "over a resource that is no image", R"({"unset":"voicecount_2_off.png","over":"layout.json"})", off2, off2, off2 },
        { "an unknown unset gives a null normal image", R"({"set":"voicecount_2_on.png"})", {}, {}, image ("voicecount_2_on.png") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        applyText (withComponents (std::string (R"({"Voices 2 Button":{"bounds":{"x":299,"y":240,"w":10,"h":10},"assets":)") + c.assets + "}}"));
        EXPECT_EQ (button->getNormalImage(), c.normal) << "wrong normal image";
        EXPECT_EQ (button->getOverImage(), c.over) << "wrong over image";
        EXPECT_EQ (button->getDownImage(), c.down) << "wrong down image";
        // The size check runs only for a valid normal image, because a null image gives no size to
        // compare with.
        if (c.normal.isValid())
        {
            EXPECT_EQ (button->getBounds().withZeroOrigin(), c.normal.getBounds()) << "the button was not resized to its normal image";
        }
        // The button is resized to its normal image, yet the hit box stays the description's
        // 299,240,10,10 in every case.
        EXPECT_EQ (button->hitbox, juce::Rectangle<int> (299, 240, 10, 10)) << "the hit box must come from the description";
    }
}

TEST_F (LayoutApply, APictureKeepsItsImageUnlessTheNameIsAResource)
{
    auto* picture = pictures["Dry Overlay"];
    const juce::Image own (juce::Image::ARGB, 3, 3, true);

    struct Case
    {
        const char* why;
        const char* asset;
        bool keepsOwn;
        juce::Image expected;
    };

    // A name that is no resource keeps the picture's own image, and so does a missing "image" key,
    // since pictures ignore "filmstrip". A resource that does not decode is different: it replaces
    // the own image with a null one.
    const Case cases[] = {
        { "no resource of that name", R"({"image":"nope.png"})", true, {} },
        { "no image key", R"({"filmstrip":"overlay_dry.png"})", true, {} },
        { "a resource", R"({"image":"overlay_v2-rate.png"})", false, Layout::loadAsset ("overlay_v2-rate.png") },
        { "a resource that does not decode", R"({"image":"layout.json"})", false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        // The own image is reset before each case, so an image set by an earlier case cannot pass
        // for a kept one.
        picture->setImage (own);
        applyText (withComponents (std::string (R"({"Dry Overlay":{"assets":)") + c.asset + "}}"));
        EXPECT_EQ (picture->getImage(), c.keepsOwn ? own : c.expected);
    }
}

TEST_F (LayoutApply, NestedComponentsAreFoundUnderTheirParentsKey)
{
    juce::Component outer, middle;
    juce::ImageComponent inner;
    outer.setComponentID ("A");
    middle.setComponentID ("B");
    inner.setComponentID ("C");
    editor.addAndMakeVisible (outer);
    outer.addAndMakeVisible (middle);
    middle.addAndMakeVisible (inner);
    inner.setBounds (1, 2, 3, 4);

    // The top-level "B" and "C" entries carry bounds at 99 and 98. These must not reach the nested
    // components, because nested ones are looked up by joined keys ("A-B", "A-B-C"), not by their
    // own IDs.
    applyText (withComponents (R"({
        "A": {"bounds": {"x": 10, "y": 10, "w": 300, "h": 300},
              "children": {"B": {"bounds": {"x": 5, "y": 6, "w": 100, "h": 100},
                                 "children": {"C": {"bounds": {"x": 7, "y": 8, "w": 9, "h": 10},
                                                    "assets": {"image": "overlay_dry.png"}}}}}},
        "B": {"bounds": {"x": 99, "y": 99, "w": 1, "h": 1}},
        "C": {"bounds": {"x": 98, "y": 98, "w": 1, "h": 1}}
    })"));

    EXPECT_EQ (outer.getBounds(), juce::Rectangle<int> (10, 10, 300, 300));
    EXPECT_EQ (middle.getBounds(), juce::Rectangle<int> (5, 6, 100, 100)) << "B inside A must be looked up as A-B";
    EXPECT_EQ (inner.getBounds(), juce::Rectangle<int> (7, 8, 9, 10)) << "C inside B inside A must be looked up as A-B-C";
    EXPECT_EQ (inner.getImage(), Layout::loadAsset ("overlay_dry.png")) << "a nested picture did not get its image";
}

TEST_F (LayoutApply, ANullTargetDoesNothingAndSizeIsSetOnlyWhenAsked)
{
    // A null target must simply return. The test passes as long as this call does not crash.
    layout.applyTo (nullptr, true, {});

    editor.setSize (10, 10);
    // With false, the 10×10 size set just before must remain, while the children are still placed
    // from the description.
    layout.applyTo (&editor, false, {});
    EXPECT_EQ (editor.getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 10, 10)) << "the size was set without being asked";
    EXPECT_EQ (knobs["Mind Knob"]->getBounds(), layout.bounds.at ("Mind Knob")) << "children must be placed all the same";
}
