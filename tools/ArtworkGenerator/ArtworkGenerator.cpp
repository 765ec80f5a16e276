// ArtworkGenerator: draws every image that the editor compiles in (background, the two knob
// filmstrips, the knob overlays, the two cross-out pictures and the six voice-count button
// states) and writes them as PNG files into resources/. It also writes contact sheets that put
// the whole skin together at the layout's positions, for review (never committed).
//
// Regenerate everything with one command from the repository root:
//
//     cmake --build build --target artwork
//
// which builds this tool and runs it as
//
//     ArtworkGenerator <layout.json> <resources folder> <contact sheet folder> <font folder>...
//
// The positions of everything drawn come from resources/layout.json (read here with JUCE's own
// JSON parser), so the artwork follows the layout description. Text uses the Inter and Hack font
// files from Debian's fonts-inter and fonts-hack packages. All drawing is deterministic: the only
// pseudo-random values (the mist texture and dither) come from a fixed-seed hash.
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <vector>

namespace
{
using juce::Colour;
using juce::Graphics;
using juce::Image;
using juce::Point;
using juce::Rectangle;

// Every angle here is clockwise from 12 o'clock, the same convention that polar() uses and that
// JUCE's addCentredArc and AffineTransform::rotation use on screen, so one angle value serves all
// three.
constexpr float pi = juce::MathConstants<float>::pi;
// The 91 frames span the 300-degree sweep in 90 steps of about 3.33 degrees each. Frame n shows
// proportion n / 90, so frame 45 is the 12 o'clock position.
constexpr int frameCount = 91;
// Each frame is a 72 x 72 square, and both knob drawings centre themselves on (36, 36) inside it.
constexpr int frameSize = 72;
constexpr float sweepStart = -150.0f * pi / 180.0f; // 7 o'clock, radians clockwise from 12 o'clock
constexpr float sweepEnd = 150.0f * pi / 180.0f;    // 5 o'clock

//==============================================================================
// Palette: a dark, misty night ("brume") with a larkspur-violet accent and warm quill ivory.
namespace Palette
{
// Every drawing takes its colours from here. inkTop and inkBottom are the two ends of the
// background's vertical gradient, and inkTop also fills the frame sheet.
const Colour inkTop { 0xff151a28 };
const Colour inkBottom { 0xff090b11 };
const Colour glow { 0xff222a44 };
const Colour fog { 0xff8791b8 };
const Colour text { 0xffb4bbd0 };
const Colour textDim { 0xff6f7791 };
const Colour title { 0xffe2e5f2 };
const Colour accent { 0xffa08fff };
const Colour accentHi { 0xffd6ceff };
const Colour ivory { 0xffefe7d3 };
const Colour ivoryShade { 0xffb9ab8a };
const Colour panelTop { 0xffe3e5ee };
const Colour panelBottom { 0xffcdd1de };
const Colour strike { 0xffc7b9d8 };
} // namespace Palette

//==============================================================================
/** Angle in radians (clockwise from 12 o'clock) of a knob position 0..1 on the 300-degree sweep. */
float sweepAngle (float proportion)
{
    // This is a linear map: 0 gives -150 degrees, 0.5 gives 0 (12 o'clock) and 1 gives +150
    // degrees. Values outside 0..1 extend past the ends of the sweep.
    return sweepStart + (sweepEnd - sweepStart) * proportion;
}

/** Point at an angle (clockwise from 12 o'clock) and radius around a centre. */
Point<float> polar (Point<float> centre, float angle, float radius)
{
    // Screen y grows downwards, so the cosine term is subtracted. Angle 0 at radius 31 around (36,
    // 36) lands at (36, 5), straight above, and angle pi/2 lands at (67, 36).
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// The input is clamped to 0..1 between the edges, then eased by 3t^2 - 2t^3, which has zero slope
// at both ends. For edges 0 and 3.5, x = 1.75 gives 0.5.
float smoothStep (float edge0, float edge1, float x)
{
    const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// Deterministic hash noise (fixed seed): value noise and a few octaves of it for the mist.
float hash01 (int x, int y, uint32_t seed)
{
    // The integer coordinates and the seed are mixed by multiplies and xor-shifts in 32-bit
    // unsigned arithmetic, where overflow wraps by definition. The same inputs therefore give the
    // same value on every run.
    auto h = static_cast<uint32_t> (x) * 374761393u + static_cast<uint32_t> (y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // The low 24 bits are divided by 2^24, which gives a value in [0, 1) that never reaches 1.
    return static_cast<float> (h & 0xffffffu) / static_cast<float> (0x1000000);
}

float valueNoise (float x, float y, uint32_t seed)
{
    // Floor is used rather than truncation so that negative coordinates still pick the lattice
    // cell to their left, which keeps the noise continuous across zero.
    const auto xi = static_cast<int> (std::floor (x));
    const auto yi = static_cast<int> (std::floor (y));
    // The fractional parts are eased with smoothStep, so the slope does not jump at cell borders
    // the way plain linear weights would.
    const auto fx = smoothStep (0.0f, 1.0f, x - static_cast<float> (xi));
    const auto fy = smoothStep (0.0f, 1.0f, y - static_cast<float> (yi));
    const auto a = hash01 (xi, yi, seed), b = hash01 (xi + 1, yi, seed);
    const auto c = hash01 (xi, yi + 1, seed), d = hash01 (xi + 1, yi + 1, seed);
    // This is a bilinear blend of the four corner hashes: along x on the top and bottom rows, then
    // along y between those two results. At a lattice point it returns that point's hash exactly.
    return juce::jmap (fy, juce::jmap (fx, a, b), juce::jmap (fx, c, d));
}

float fractalNoise (float x, float y, uint32_t seed)
{
    // Five octaves of value noise are summed, each at about twice the frequency and half the
    // amplitude of the one before. The total is then divided by the summed weights, so the result
    // stays in 0..1.
    float sum = 0.0f, amplitude = 0.5f, norm = 0.0f;

    for (uint32_t octave = 0; octave < 5; ++octave)
    {
        // Each octave gets its own seed, stepped by 101, so the octaves are not the same pattern
        // at different scales.
        sum += amplitude * valueNoise (x, y, seed + octave * 101u);
        norm += amplitude;
        // Scaling by 2.03 instead of 2, plus an offset, keeps the octaves' lattices from lining up
        // and stacking their cell edges.
        x = x * 2.03f + 17.1f;
        y = y * 2.03f + 5.3f;
        amplitude *= 0.5f;
    }

    // norm ends at 0.5 + 0.25 + ... + 0.03125 = 0.96875, so even octaves that all return their
    // highest values give a result just under 1.
    return sum / norm;
}

//==============================================================================
/** The font files the artwork draws its text with. */
struct Fonts
{
    // The four typefaces are held for the whole run. make() builds sized fonts from them whenever
    // a drawing needs one.
    juce::Typeface::Ptr titleLight, label, labelBold, mono;

    // The folders are searched in the order given, and the first file found with that name wins.
    // Later folders are only looked at when the earlier ones lack the file.
    static juce::Typeface::Ptr load (const juce::StringArray& folders, const juce::String& fileName)
    {
        for (const auto& folder : folders)
        {
            juce::MemoryBlock data;

            // If a folder lacks the file, loadFileAsData fails and the loop moves on to the next
            // folder.
            if (juce::File (folder).getChildFile (fileName).loadFileAsData (data))
                return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        }

        // This line is reached only when no folder had the file. The caller learns of it from the
        // null pointer.
        std::cerr << "ArtworkGenerator: font file not found: " << fileName << "\n";
        return nullptr;
    }

    bool loadFrom (const juce::StringArray& folders)
    {
        // All four loads run even after one of them fails, so a single run reports every missing
        // font file before main exits with status 1.
        titleLight = load (folders, "InterDisplay-Light.otf");
        label = load (folders, "Inter-SemiBold.otf");
        labelBold = load (folders, "Inter-Bold.otf");
        mono = load (folders, "Hack-Regular.ttf");
        return titleLight != nullptr && label != nullptr && labelBold != nullptr && mono != nullptr;
    }

    // tracking is JUCE's extra kerning factor, a fraction of the font height added after each
    // character. At height 12.5, a tracking of 0.3 adds 3.75 pixels per letter.
    static juce::Font make (juce::Typeface::Ptr typeface, float height, float tracking = 0.0f)
    {
        juce::Font font (typeface);
        font.setHeight (height);
        font.setExtraKerningFactor (tracking);
        return font;
    }
};

//==============================================================================
/** Component rectangles of the layout description, by component name. */
struct LayoutRects
{
    std::map<juce::String, Rectangle<int>> bounds;

    // The root object must have a Components property that maps each component name to an object
    // whose bounds hold x, y, w and h. The function returns false only when that Components object
    // is absent.
    bool load (const juce::File& file)
    {
        const auto root = juce::JSON::parse (file);
        auto* components = root.getProperty ("Components", {}).getDynamicObject();

        if (components == nullptr)
            return false;

        for (const auto& entry : components->getProperties())
        {
            const auto b = entry.value.getProperty ("bounds", {});
            // Entries are stored by name, so the map holds one rectangle per component, with each
            // field read as an int.
            bounds[entry.name.toString()] = { static_cast<int> (b["x"]), static_cast<int> (b["y"]), static_cast<int> (b["w"]), static_cast<int> (b["h"]) };
        }

        return true;
    }

    // The lookup is by exact name. Callers build names with knobName, overlayName and string
    // concatenation, and these must match the layout's keys character for character.
    Rectangle<int> operator() (const juce::String& name) const
    {
        const auto it = bounds.find (name);

        if (it == bounds.end())
        {
            std::cerr << "ArtworkGenerator: layout has no component " << name << "\n";
            // A missing name is reported but does not stop the run. The empty rectangle at (0, 0)
            // lets drawing continue with that part placed at the origin.
            return {};
        }

        return it->second;
    }

    // This returns the float centre of the named rectangle. For example, a 72 x 72 rectangle at
    // (10, 20) has its centre at (46, 56).
    Point<float> centre (const juce::String& name) const { return (*this) (name).toFloat().getCentre(); }
};

// The order matters: the overlay loop, paintVoiceSection and makeSheet's values table all walk the
// kinds in this same order.
const std::array<const char*, 4> voiceKinds { "Depth", "Phase", "Rate", "Shape" };

// Builds a voice knob's layout key. For example, voice 2 and Rate give "Voice 2 Rate Knob".
juce::String knobName (int voice, const juce::String& kind)
{
    return "Voice " + juce::String (voice) + " " + kind + " Knob";
}

// Builds both a voice overlay's layout key and its key in writeAll's overlay map. For example,
// voice 2 and Rate give "overlay 2 rate".
juce::String overlayName (int voice, const juce::String& kind)
{
    return "overlay " + juce::String (voice) + " " + kind.toLowerCase();
}

/** The pieces of the readout a sheet shows: the name, the value, and a shape drawing or none. */
struct ReadoutSample
{
    juce::String name, value;
    // A negative shape means no shape drawing. A value in 0..3 picks a shape by its whole part and
    // blends toward the next shape by its fraction, so 1.4 is 60 percent ramp down and 40 percent
    // square.
    float shape = -1.0f;
};

//==============================================================================
class ArtworkGenerator
{
public:
    // Both objects are kept by reference, not copied, so the layout and the fonts must outlive the
    // generator. Here main owns them on its stack.
    ArtworkGenerator (const LayoutRects& layoutRects, const Fonts& fontSet)
        : layout (layoutRects), fonts (fontSet)
    {
    }

    bool writeAll (const juce::File& resources, const juce::File& sheets)
    {
        // Every file is attempted even after one fails, because writePng runs before the && test
        // and ok keeps any earlier false.
        auto ok = true;
        auto write = [&ok] (const Image& image, const juce::File& file)
        { ok = writePng (image, file) && ok; };

        // All component images are made first, because the contact sheets below reuse these same
        // images by reference through Parts.
        const auto background = makeBackground();
        const auto mainStrip = makeFilmstrip ([this] (Graphics& g, float p)
                                              { drawMainKnob (g, p); });
        const auto quillStrip = makeFilmstrip ([this] (Graphics& g, float p)
                                               { drawQuillKnob (g, p); });
        write (background, resources.getChildFile ("background.png"));
        write (mainStrip, resources.getChildFile ("knob_filmstrip_72x72.png"));
        write (quillStrip, resources.getChildFile ("knob_quill_filmstrip_72x72.png"));

        // The overlays are keyed by their layout names, so makeSheet can look each one up again by
        // name and place it at the layout's position.
        std::map<juce::String, Image> overlays;
        overlays["Dry Overlay"] = makeDryOverlay();
        write (overlays["Dry Overlay"], resources.getChildFile ("overlay_dry.png"));

        for (int voice = 1; voice <= 3; ++voice)
        {
            for (const auto* kind : voiceKinds)
            {
                const auto name = overlayName (voice, kind);
                overlays[name] = makeVoiceOverlay (voice, kind);
                // The file name comes from the voice number and the lowercased kind. For example,
                // voice 3 and Depth give overlay_v3-depth.png.
                const auto file = "overlay_v" + juce::String (voice) + "-" + juce::String (kind).toLowerCase() + ".png";
                write (overlays[name], resources.getChildFile (file));
            }
        }

        // makeCrossOut takes the number of voices that stay on: 1 veils voices 2 and 3, and 2
        // veils voice 3 only.
        const auto crossOut1 = makeCrossOut (1);
        const auto crossOut2 = makeCrossOut (2);
        write (crossOut1, resources.getChildFile ("voices-1_xoverlay.png"));
        write (crossOut2, resources.getChildFile ("voices-2_xoverlay.png"));

        // The array is indexed [count - 1][on], where 0 is the off state and 1 the on state.
        // makeSheet and makeFrameSheet read it the same way.
        std::array<std::array<Image, 2>, 3> buttons;

        for (int count = 1; count <= 3; ++count)
        {
            for (int on = 0; on < 2; ++on)
            {
                auto& image = buttons[static_cast<size_t> (count - 1)][static_cast<size_t> (on)];
                image = makeVoiceCountButton (count, on == 1);
                write (image, resources.getChildFile ("voicecount_" + juce::String (count) + (on == 1 ? "_on.png" : "_off.png")));
            }
        }

        // Contact sheets: the whole skin as the editor composes it, for each Voice Count.
        const Parts parts { background, mainStrip, quillStrip, overlays, crossOut1, crossOut2, buttons };
        // With 3 voices no cross-out is drawn. This readout shows a shape blend at 1.4 and leaves
        // the value text empty.
        const auto sheet = makeSheet (parts, 3, { "VOICE 2 SHAPE", {}, 1.4f });
        write (sheet, sheets.getChildFile ("contact_sheet.png"));
        // The rectangles are in sheet pixels, and zoomed doubles them, so this detail image is
        // 1120 x 500.
        write (zoomed (sheet, { 80, 340, 560, 250 }), sheets.getChildFile ("detail_voices_2x.png"));
        write (zoomed (sheet, { 20, 20, 700, 320 }), sheets.getChildFile ("detail_top_2x.png"));
        // These compose the same parts as the editor shows them with one voice and with two
        // voices, each with its own readout sample.
        write (makeSheet (parts, 1, { "DRY", "-5.0dB", -1.0f }), sheets.getChildFile ("contact_sheet_voices1.png"));
        write (makeSheet (parts, 2, { "VOICE 1 PHASE", juce::String::fromUTF8 ("0.0\xc2\xb0"), -1.0f }),
               sheets.getChildFile ("contact_sheet_voices2.png"));
        // The frame sheet puts sampled knob frames and all button states side by side, outside the
        // layout, for comparison.
        const auto frames = makeFrameSheet (mainStrip, quillStrip, buttons);
        write (zoomed (frames, frames.getBounds()), sheets.getChildFile ("knob_frames_2x.png"));
        return ok;
    }

private:
    // Parts holds only references to images owned by locals in writeAll, so a Parts must not
    // outlive the call that built it.
    struct Parts
    {
        const Image& background;
        const Image& mainStrip;
        const Image& quillStrip;
        const std::map<juce::String, Image>& overlays;
        const Image& crossOut1;
        const Image& crossOut2;
        const std::array<std::array<Image, 2>, 3>& buttons;
    };

    const LayoutRects& layout;
    const Fonts& fonts;

    // The parent folder is created first. Any old file is then deleted, because JUCE's
    // FileOutputStream appends to an existing file instead of replacing it.
    static bool writePng (const Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;

        // Either failure ends this write with a message and returns false. writeAll then reports
        // overall failure but keeps writing the other files.
        if (stream.failedToOpen() || ! png.writeImageToStream (image, stream))
        {
            std::cerr << "ArtworkGenerator: cannot write " << file.getFullPathName() << "\n";
            return false;
        }

        std::cout << "wrote " << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
        return true;
    }

    //==============================================================================
    // Text helpers.
    void drawLabel (Graphics& g, const juce::String& text, Point<float> centre, float height, Colour colour, float tracking = 0.18f) const
    {
        const auto font = Fonts::make (fonts.label, height, tracking);
        g.setFont (font);
        g.setColour (colour);
        // Tracking adds space after the last letter too; shift by half of it to stay centred.
        const auto shift = font.getHeight() * tracking * 0.5f;
        // The text box is 200 pixels wide and twice the text height tall, centred on the given
        // point. With height 12.5 and tracking 0.3, the shift is 1.875 pixels to the right.
        g.drawText (text, Rectangle<float> (centre.x - 100.0f + shift, centre.y - height, 200.0f, height * 2.0f), juce::Justification::centred, false);
    }

    void drawMono (Graphics& g, const juce::String& text, Point<float> centre, float height, Colour colour) const
    {
        g.setFont (Fonts::make (fonts.mono, height));
        g.setColour (colour);
        // A 60-pixel box centred on the point is wide enough for the short range values. Mono text
        // gets no tracking here, so no centring shift is needed.
        g.drawText (text, Rectangle<float> (centre.x - 30.0f, centre.y - height, 60.0f, height * 2.0f), juce::Justification::centred, false);
    }

    /** Small marks at the two ends of a main knob's sweep, with the range's end values. */
    void drawRangeEnds (Graphics& g, Point<float> centre, const juce::String& low, const juce::String& high) const
    {
        // Proportions 0 and 1 are the ends of the sweep, at -150 and +150 degrees. Each tick runs
        // from radius 33.5 to 36, just outside the main knob's arc at radius 31.
        for (const auto proportion : { 0.0f, 1.0f })
        {
            const auto angle = sweepAngle (proportion);
            g.setColour (Palette::textDim);
            g.drawLine ({ polar (centre, angle, 33.5f), polar (centre, angle, 36.0f) }, 1.2f);
        }

        // The end values sit 23 pixels left and right of the centre and 40.5 pixels below it,
        // under the low ends of the ticks.
        drawMono (g, low, centre.translated (-23.0f, 40.5f), 9.5f, Palette::textDim);
        drawMono (g, high, centre.translated (23.0f, 40.5f), 9.5f, Palette::textDim);
    }

    //==============================================================================
    // Background.
    Image makeBackground() const
    {
        // The background's size comes from the layout's Background rectangle. Every other position
        // drawn into it is in that rectangle's coordinates.
        const auto area = layout ("Background");
        Image image (Image::RGB, area.getWidth(), area.getHeight(), true);
        // paintMist writes every pixel directly through BitmapData, so it must run before the
        // Graphics layers; run later, it would overwrite them.
        paintMist (image);

        Graphics g (image);
        paintEmblem (g);
        paintTitle (g);
        paintMixSection (g);
        paintVoiceSection (g);
        paintReadoutPanel (g);
        return image;
    }

    void paintMist (Image& image) const
    {
        const auto w = image.getWidth(), h = image.getHeight();
        // The voice glow has a fixed centre, while the Mind glow follows the knob's position in
        // the layout.
        const auto voiceGlow = Point<float> (360.0f, 455.0f);
        const auto mindGlow = layout.centre ("Mind Knob");
        Image::BitmapData pixels (image, Image::BitmapData::writeOnly);

        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                const auto fx = static_cast<float> (x), fy = static_cast<float> (y);
                // The base colour is a vertical gradient from inkTop at row 0 to inkBottom at the
                // last row.
                auto colour = Palette::inkTop.interpolatedWith (Palette::inkBottom, fy / static_cast<float> (h));

                // Soft light behind the voices and behind the reverb knob.
                const auto g1 = std::exp (-voiceGlow.getDistanceSquaredFrom ({ fx, fy * 1.35f - 160.0f }) / (2.0f * 230.0f * 230.0f));
                // Both glows fall off as Gaussians. The voice glow samples y scaled by 1.35 and
                // shifted up 160, which squeezes it vertically while keeping its peak near row 455
                // (455 * 1.35 - 160 = 454.25). Its width is 230; the Mind glow's is 150.
                const auto g2 = std::exp (-mindGlow.getDistanceSquaredFrom ({ fx, fy }) / (2.0f * 150.0f * 150.0f));
                // The weights 0.75 and 0.45 let the two glows add up where they overlap.
                colour = colour.interpolatedWith (Palette::glow, 0.75f * g1 + 0.45f * g2);

                // Drifting banks of mist: low-frequency noise, stretched sideways, strongest in bands.
                const auto n = fractalNoise (fx / 210.0f, fy / 95.0f, 7u);
                // Three Gaussian bands of rows, centred at 150, 345 and 690 with widths 85, 60 and
                // 110, decide where the mist gathers. The noise is sampled at 1/210 across and
                // 1/95 down, so its patches come out wide and flat.
                const auto bands = 0.55f * std::exp (-std::pow ((fy - 150.0f) / 85.0f, 2.0f))
                                   + 0.75f * std::exp (-std::pow ((fy - 345.0f) / 60.0f, 2.0f))
                                   + 1.0f * std::exp (-std::pow ((fy - 690.0f) / 110.0f, 2.0f));
                // Only noise above 0.42 shows, eased in to full at 0.85. The 0.35 floor keeps a
                // little mist outside the bands.
                const auto mist = smoothStep (0.42f, 0.85f, n) * (0.35f + bands);
                // The fog blend is capped at 0.2, which is reached once mist is 1.25 or more, so
                // the mist never washes out the dark ink.
                colour = colour.interpolatedWith (Palette::fog, juce::jlimit (0.0f, 0.2f, 0.16f * mist));

                // Vignette.
                const auto dx = (fx - 364.0f) / 420.0f, dy = (fy - 380.0f) / 430.0f;
                // This is an elliptical distance from (364, 380), scaled by 420 across and 430
                // down, that darkens by up to 45 percent between 0.55 and 1.35. The top left
                // corner sits at a distance of about 1.24 and keeps about 57 percent of its
                // brightness.
                const auto vignette = 1.0f - 0.45f * smoothStep (0.55f, 1.35f, std::sqrt (dx * dx + dy * dy));

                // Dither of under one level keeps the dark gradients free of banding.
                const auto dither = (hash01 (x, y, 99u) - 0.5f) / 255.0f;
                // Each channel is scaled by the vignette, offset by the dither of at most half a
                // level either way, then rounded and clamped to 0..255.
                auto channel = [&] (uint8_t c)
                {
                    return static_cast<uint8_t> (juce::jlimit (0, 255, juce::roundToInt ((static_cast<float> (c) / 255.0f * vignette + dither) * 255.0f)));
                };
                pixels.setPixelColour (x, y, Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue())));
            }
        }
    }

    /** A larkspur spike drawn in fine lilac lines, faint in the mist of the upper left corner. */
    static void paintEmblem (Graphics& g)
    {
        // Stem: a long, gentle curve rising to the right.
        const Point<float> base (34.0f, 214.0f), control (70.0f, 70.0f), tip (214.0f, 24.0f);
        // This evaluates the same quadratic Bezier that quadraticTo strokes below, so florets
        // placed with it sit on the drawn stem.
        auto stemAt = [&] (float t)
        {
            const auto u = 1.0f - t;
            return Point<float> (u * u * base.x + 2.0f * u * t * control.x + t * t * tip.x,
                                 u * u * base.y + 2.0f * u * t * control.y + t * t * tip.y);
        };

        juce::Path stem;
        stem.startNewSubPath (base);
        stem.quadraticTo (control, tip);
        // The stroke gradient runs from nearly transparent at the base to 0.3 alpha at the tip.
        juce::ColourGradient stemColour (Palette::accent.withAlpha (0.06f), base.x, base.y, Palette::accent.withAlpha (0.3f), tip.x, tip.y, false);
        g.setGradientFill (stemColour);
        g.strokePath (stem, juce::PathStrokeType (1.0f));

        // Florets on short stalks, alternating sides, shrinking towards the tip, which carries buds.
        const int florets = 10;

        for (int i = 0; i < florets; ++i)
        {
            // The florets sit at t = 0.2, 0.278 and so on, up to 0.902 along the stem.
            const auto t = 0.2f + 0.078f * static_cast<float> (i);
            const auto on = stemAt (t);
            // A forward difference of 0.01 in t approximates the tangent. Turning it a quarter
            // turn and dividing by its length gives a unit normal to the stem.
            const auto along = stemAt (t + 0.01f) - on;
            const auto normal = Point<float> (along.y, -along.x) / std::hypot (along.x, along.y);
            const auto side = (i % 2 == 0) ? 1.0f : -1.0f;
            // Across the ten florets, size falls from 12 to 4.8 and alpha from 0.3 to 0.165. Each
            // floret's centre sits size + 2 pixels off the stem, on alternating sides.
            const auto size = 12.0f - 0.8f * static_cast<float> (i);
            const auto c = on + normal * (side * (size + 2.0f));
            const auto alpha = 0.3f - 0.015f * static_cast<float> (i);

            g.setColour (Palette::accent.withAlpha (0.22f));
            g.drawLine ({ on, c }, 0.8f);

            // The first seven florets (i from 0 to 6) get five petals each, and the last three are
            // buds drawn as outlined ovals.
            if (i < florets - 3)
            {
                for (int petal = 0; petal < 5; ++petal)
                {
                    juce::Path p;
                    // Each petal ellipse lies just above the origin, so rotating it by turn swings
                    // it around the floret centre. The turns are 72 degrees apart, plus 0.45
                    // radians more per floret, so neighbouring florets do not line up.
                    p.addEllipse (-size * 0.26f, -size * 0.92f, size * 0.52f, size * 0.74f);
                    const auto turn = 2.0f * pi * static_cast<float> (petal) / 5.0f + 0.45f * static_cast<float> (i);
                    g.setColour (Palette::accent.withAlpha (alpha * 0.35f));
                    g.fillPath (p, juce::AffineTransform::rotation (turn).translated (c));
                    g.setColour (Palette::accentHi.withAlpha (alpha));
                    g.strokePath (p, juce::PathStrokeType (0.8f), juce::AffineTransform::rotation (turn).translated (c));
                }

                g.setColour (Palette::ivory.withAlpha (alpha + 0.2f));
                g.fillEllipse (Rectangle<float> (2.2f, 2.2f).withCentre (c));
            }
            else
            {
                g.setColour (Palette::accentHi.withAlpha (alpha));
                g.drawEllipse (Rectangle<float> (size * 0.55f, size * 0.85f).withCentre (c), 0.8f);
            }
        }
    }

    void paintTitle (Graphics& g) const
    {
        const float right = 700.0f;
        // The title and its hairline end at x = 700. With height 46 and tracking 0.32, the
        // trailing space after the last letter is 14.72 pixels.
        const auto titleFont = Fonts::make (fonts.titleLight, 46.0f, 0.32f);
        const auto titleText = juce::String ("LARKSPIRE");
        const auto trailing = titleFont.getHeight() * 0.32f; // tracking after the last letter
        // The area is moved right by the trailing space, so that with right justification the last
        // visible letter, not its tracking, ends at x = 700.
        const auto titleArea = Rectangle<float> (right - 400.0f + trailing, 36.0f, 400.0f, 50.0f);

        // A faint halo, then the letters.
        g.setFont (titleFont);
        g.setColour (Palette::accent.withAlpha (0.10f));

        // Four copies at 0.1 alpha, offset by one pixel (1.5 pixels below), form the halo. They
        // must be drawn before the main text so it lies on top.
        for (const auto offset : { Point<float> (-1.0f, 0.0f), Point<float> (1.0f, 0.0f), Point<float> (0.0f, -1.0f), Point<float> (0.0f, 1.5f) })
            g.drawText (titleText, titleArea + offset, juce::Justification::centredRight, false);

        g.setColour (Palette::title);
        g.drawText (titleText, titleArea, juce::Justification::centredRight, false);

        // This is the title's visible width, so the hairline starts under the first letter. The
        // line is fully transparent at its left end and reaches 0.75 alpha at x = 700.
        const auto titleWidth = titleFont.getStringWidthFloat (titleText) - trailing;
        const auto left = right - titleWidth;

        // Hairline with a violet bead, then the maker's name.
        juce::ColourGradient line (Palette::accent.withAlpha (0.0f), left, 0.0f, Palette::accent.withAlpha (0.75f), right, 0.0f, false);
        g.setGradientFill (line);
        g.fillRect (Rectangle<float> (left, 90.0f, titleWidth, 1.0f));
        g.setColour (Palette::accentHi);
        // A 5-pixel bead is centred on the right end of the hairline.
        g.fillEllipse (Rectangle<float> (5.0f, 5.0f).withCentre ({ right, 90.5f }));

        const auto makerFont = Fonts::make (fonts.label, 10.5f, 0.42f);
        g.setFont (makerFont);
        g.setColour (Palette::textDim);
        // The smaller line below uses the same right-alignment step with its own trailing space,
        // 10.5 * 0.42 = 4.41 pixels.
        const auto makerTrailing = makerFont.getHeight() * 0.42f;
        g.drawText ("CORVANE INDUSTRIES", Rectangle<float> (right - 400.0f + makerTrailing, 97.0f, 400.0f - 10.0f, 14.0f), juce::Justification::centredRight, false);
    }

    /** Dark well that seats a knob in the mist. */
    static void paintWell (Graphics& g, Point<float> centre, float radius)
    {
        // The gradient is radial (the last argument is true), centred 2 pixels below the knob
        // centre. It is darkest in the middle, half-dark at 0.6 of the radius and transparent at
        // the radius.
        juce::ColourGradient well (Colour (0xb0050609), centre.x, centre.y + 2.0f, Colour (0x00050609), centre.x + radius, centre.y + 2.0f, true);
        well.addColour (0.6, Colour (0x60050609));
        g.setGradientFill (well);
        g.fillEllipse (Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre.translated (0.0f, 2.0f)));
    }

    void paintMixSection (Graphics& g) const
    {
        const auto dry = layout.centre ("Dry Knob");
        const auto wet = layout.centre ("Wet Knob");
        const auto mind = layout.centre ("Mind Knob");

        // Each main knob gets a 40-pixel well and a label 44 pixels above its centre.
        for (const auto c : { dry, wet, mind })
            paintWell (g, c, 40.0f);

        drawLabel (g, "DRY", dry.translated (0.0f, -44.0f), 12.5f, Palette::text, 0.3f);
        drawLabel (g, "WET", wet.translated (0.0f, -44.0f), 12.5f, Palette::text, 0.3f);
        drawLabel (g, "MIND", mind.translated (0.0f, -44.0f), 12.5f, Palette::text, 0.3f);

        // The Dry knob's range ends are in its overlay; Wet and Mind carry theirs here.
        drawRangeEnds (g, wet, juce::String::fromUTF8 ("-\xe2\x88\x9e"), "+3");
        // Mind's range runs from 0 to 100; Wet's, from minus infinity to +3, is drawn on the line
        // above.
        drawRangeEnds (g, mind, "0", "100");

        // Hairline between the mix section and the voices.
        const auto y = static_cast<float> (layout ("Voices 1 Button").getBottom()) + 6.0f;
        // The line runs from x 40 to 689, transparent at both ends and at 0.22 alpha in the
        // middle, 6 pixels below the bottom edge of the Voices 1 Button.
        juce::ColourGradient line (Palette::text.withAlpha (0.0f), 40.0f, y, Palette::text.withAlpha (0.0f), 689.0f, y, false);
        line.addColour (0.5, Palette::text.withAlpha (0.22f));
        g.setGradientFill (line);
        g.fillRect (Rectangle<float> (40.0f, y, 649.0f, 1.0f));
    }

    /** Bottom centre of a voice's knobs, where its heading stands. */
    Point<float> voiceHeadingCentre (int voice) const
    {
        // The extremes start far out of range so the first knob's rectangle sets them. The result
        // is the horizontal middle of the voice's four knobs, 22 pixels below the lowest knob
        // bottom.
        float left = 1.0e9f, right = -1.0e9f, bottom = 0.0f;

        for (const auto* kind : voiceKinds)
        {
            const auto r = layout (knobName (voice, kind)).toFloat();
            left = std::min (left, r.getX());
            right = std::max (right, r.getRight());
            bottom = std::max (bottom, r.getBottom());
        }

        // voicePoints uses this too, so the cross-out veils each heading at the same place where
        // it is painted.
        return { (left + right) * 0.5f, bottom + 22.0f };
    }

    void paintVoiceSection (Graphics& g) const
    {
        for (int voice = 1; voice <= 3; ++voice)
        {
            for (const auto* kind : voiceKinds)
            {
                const auto c = layout.centre (knobName (voice, kind));
                // Voice knobs get a smaller 34-pixel well, and a faint arc at radius 29 spans the
                // full sweep.
                paintWell (g, c, 34.0f);

                // Faint track of the sweep under the overlay's scale.
                juce::Path track;
                track.addCentredArc (c.x, c.y, 29.0f, 29.0f, 0.0f, sweepStart, sweepEnd, true);
                g.setColour (Palette::text.withAlpha (0.16f));
                g.strokePath (track, juce::PathStrokeType (1.0f));

                // The kind label is drawn in capitals 37.5 pixels below the knob centre.
                // voicePoints uses the same offset to cover the label with the veil.
                drawLabel (g, juce::String (kind).toUpperCase(), c.translated (0.0f, 37.5f), 9.5f, Palette::textDim, 0.22f);
            }

            // Heading with hairlines to either side.
            const auto h = voiceHeadingCentre (voice);
            const auto headingFont = Fonts::make (fonts.label, 11.5f, 0.35f);
            const auto text = "VOICE " + juce::String (voice);
            // This is half of the heading's visible width: the string width minus the trailing
            // tracking after the last letter.
            const auto half = (headingFont.getStringWidthFloat (text) - headingFont.getHeight() * 0.35f) * 0.5f;
            drawLabel (g, text, h, 11.5f, Palette::accent.interpolatedWith (Palette::text, 0.35f), 0.35f);

            for (const auto side : { -1.0f, 1.0f })
            {
                // The hairlines run from 8 to 30 pixels beyond the text on each side, full at the
                // inner end and fading outwards. min and abs keep the rectangle valid on the left
                // side, where outer is less than inner.
                const auto inner = h.x + side * (half + 8.0f);
                const auto outer = h.x + side * (half + 30.0f);
                juce::ColourGradient line (Palette::accent.withAlpha (0.55f), inner, h.y, Palette::accent.withAlpha (0.0f), outer, h.y, false);
                g.setGradientFill (line);
                g.fillRect (Rectangle<float> (std::min (inner, outer), h.y, std::abs (outer - inner), 1.0f));
            }
        }
    }

    void paintReadoutPanel (Graphics& g) const
    {
        // The readout labels draw black text at the right of their bounds: a light panel behind them.
        const auto text = layout ("LastParam").getUnion (layout ("LastValue")).toFloat();
        // The panel is a tab that runs out over the window's right edge.
        const auto panel = Rectangle<float> (text.getX() - 26.0f, text.getY() - 3.0f, 760.0f - text.getX(), 66.0f);

        // The panel starts 26 pixels left of and 3 pixels above the union of the readout labels,
        // is 66 pixels tall and reaches x = 760. Six translucent layers, expanded by 6 down to 1
        // pixels and moved 2 pixels down, pile up into a shadow that is darkest close to the
        // panel.
        for (int i = 6; i > 0; --i)
        {
            g.setColour (Colour (0x16000000));
            g.fillRoundedRectangle (panel.expanded (static_cast<float> (i)).translated (0.0f, 2.0f), 8.0f + static_cast<float> (i));
        }

        // The panel gets a light vertical gradient, then a white highlight one pixel inside its
        // top edge and 8 pixels in from the rounded corners, then a dark 1-pixel outline.
        juce::ColourGradient fill (Palette::panelTop, 0.0f, panel.getY(), Palette::panelBottom, 0.0f, panel.getBottom(), false);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (panel, 8.0f);
        g.setColour (Colour (0xffffffff).withAlpha (0.7f));
        g.drawHorizontalLine (static_cast<int> (panel.getY()) + 1, panel.getX() + 8.0f, panel.getRight() - 8.0f);
        g.setColour (Colour (0xff2a2f40));
        g.drawRoundedRectangle (panel, 8.0f, 1.0f);

        // A violet spine on the left edge ties the panel into the skin.
        g.setColour (Palette::accent.withAlpha (0.85f));
        // The spine sits 7 pixels in from the left edge and 12 pixels in from the top and bottom.
        g.fillRoundedRectangle (Rectangle<float> (panel.getX() + 7.0f, panel.getY() + 12.0f, 2.5f, panel.getHeight() - 24.0f), 1.25f);
    }

    //==============================================================================
    // Knob filmstrips: 91 frames of 72 x 72, frame 0 at the top, transparent around the knob.
    static Image makeFilmstrip (const std::function<void (Graphics&, float)>& drawFrame)
    {
        // The strip is a single column of frames, 72 pixels wide and 72 * 91 = 6552 pixels tall,
        // transparent wherever nothing is drawn.
        Image strip (Image::ARGB, frameSize, frameSize * frameCount, true);
        Graphics g (strip);

        for (int frame = 0; frame < frameCount; ++frame)
        {
            // The saved state restores the origin and clip after each frame. The clip stops a glow
            // or shadow from spilling into the neighbouring frames.
            Graphics::ScopedSaveState state (g);
            g.setOrigin (0, frame * frameSize);
            g.reduceClipRegion (0, 0, frameSize, frameSize);
            // Frame n gets proportion n / 90, so frame 0 gets 0, frame 45 gets 0.5 and frame 90
            // gets 1.
            drawFrame (g, static_cast<float> (frame) / static_cast<float> (frameCount - 1));
        }

        return strip;
    }

    /** Dry, Wet and Mind: a dark machined knob inside a violet value arc. */
    void drawMainKnob (Graphics& g, float proportion) const
    {
        // All coordinates are in the 72 x 72 frame. The arc's 8-pixel glow at radius 31 reaches
        // out to radius 35, inside the frame's half-width of 36.
        const Point<float> c (36.0f, 36.0f);
        const auto angle = sweepAngle (proportion);

        // Arc track and lit value arc with a soft glow.
        juce::Path track;
        track.addCentredArc (c.x, c.y, 31.0f, 31.0f, 0.0f, sweepStart, sweepEnd, true);
        g.setColour (Colour (0xff232839));
        g.strokePath (track, juce::PathStrokeType (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // At proportion 0 (frame 0), only the unlit track is drawn.
        if (proportion > 0.0f)
        {
            juce::Path value;
            // The lit arc runs from the start of the sweep to the pointer's angle. A wide, faint
            // stroke under a narrow, full one gives the glow.
            value.addCentredArc (c.x, c.y, 31.0f, 31.0f, 0.0f, sweepStart, angle, true);
            g.setColour (Palette::accent.withAlpha (0.18f));
            g.strokePath (value, juce::PathStrokeType (8.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setColour (Palette::accent);
            g.strokePath (value, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // Body: drop shadow, bevelled rim, slightly concave face.
        juce::ColourGradient shadow (Colour (0x90000000), c.x, c.y + 3.0f, Colour (0x00000000), c.x, c.y + 30.0f, true);
        g.setGradientFill (shadow);
        // The radial shadow is 58 pixels across and sits 3 pixels lower than the 48-pixel body, so
        // it shows below it.
        g.fillEllipse (Rectangle<float> (58.0f, 58.0f).withCentre (c.translated (0.0f, 3.0f)));

        const auto body = Rectangle<float> (48.0f, 48.0f).withCentre (c);
        juce::ColourGradient bodyFill (Colour (0xff454c64), c.x, body.getY(), Colour (0xff11141c), c.x, body.getBottom(), false);
        g.setGradientFill (bodyFill);
        g.fillEllipse (body);

        // The face sits 5 pixels inside the body, and its gradient runs the opposite way to the
        // body's.
        const auto face = body.reduced (5.0f);
        juce::ColourGradient faceFill (Colour (0xff181b26), c.x, face.getY(), Colour (0xff2d3346), c.x, face.getBottom(), false);
        g.setGradientFill (faceFill);
        g.fillEllipse (face);

        juce::ColourGradient rim (Colour (0x90c8cff0), c.x, body.getY(), Colour (0x00c8cff0), c.x, c.y + 6.0f, false);
        g.setGradientFill (rim);
        g.drawEllipse (body.reduced (0.5f), 1.0f);

        // Knurl dots around the rim turn with the knob.
        g.setColour (Colour (0x50000000));

        for (int i = 0; i < 24; ++i)
        {
            // Twenty-four dots, 15 degrees apart on radius 21.5, are offset by the knob's angle,
            // so the knurl turns from frame to frame.
            const auto a = angle + static_cast<float> (i) * 2.0f * pi / 24.0f;
            g.fillEllipse (Rectangle<float> (1.6f, 1.6f).withCentre (polar (c, a, 21.5f)));
        }

        // Pointer: an ivory line from near the centre to the rim, with a violet bead on the arc.
        juce::Path pointer;
        // The pointer runs from radius 4 to radius 19. A dark copy shifted 1.2 pixels down is
        // stroked first as its shadow.
        pointer.startNewSubPath (polar (c, angle, 4.0f));
        pointer.lineTo (polar (c, angle, 19.0f));
        const juce::PathStrokeType pointerStroke (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (Colour (0x90000000));
        g.strokePath (pointer, pointerStroke, juce::AffineTransform::translation (0.0f, 1.2f));
        g.setColour (Palette::ivory);
        g.strokePath (pointer, pointerStroke);
        g.setColour (Colour (0xff181b26));
        g.fillEllipse (Rectangle<float> (5.0f, 5.0f).withCentre (c));
        g.setColour (Palette::accentHi);
        // The bead sits at radius 31, on the lit arc, marking where the value arc ends.
        g.fillEllipse (Rectangle<float> (4.0f, 4.0f).withCentre (polar (c, angle, 31.0f)));
    }

    /** Voice knobs: a small ringed glass dome with a long ivory quill as its pointer. */
    void drawQuillKnob (Graphics& g, float proportion) const
    {
        const Point<float> c (36.0f, 36.0f);
        const auto angle = sweepAngle (proportion);

        // This knob is built like the main knob at a smaller scale: a 48-pixel shadow under a
        // 36-pixel body.
        juce::ColourGradient shadow (Colour (0x80000000), c.x, c.y + 3.0f, Colour (0x00000000), c.x, c.y + 24.0f, true);
        g.setGradientFill (shadow);
        g.fillEllipse (Rectangle<float> (48.0f, 48.0f).withCentre (c.translated (0.0f, 3.0f)));

        const auto body = Rectangle<float> (36.0f, 36.0f).withCentre (c);
        juce::ColourGradient bodyFill (Colour (0xff363c52), c.x, body.getY(), Colour (0xff0e1017), c.x, body.getBottom(), false);
        g.setGradientFill (bodyFill);
        g.fillEllipse (body);

        // Inner glass highlight.
        juce::ColourGradient gloss (Colour (0x40dfe4ff), c.x, body.getY() + 2.0f, Colour (0x00dfe4ff), c.x, c.y, false);
        g.setGradientFill (gloss);
        // The highlight is the body's ellipse 4 pixels in, with its lower 12 pixels trimmed off so
        // only the top is lit.
        g.fillEllipse (body.reduced (4.0f).withTrimmedBottom (12.0f));

        g.setColour (Palette::accent.withAlpha (0.75f));
        g.drawEllipse (body.reduced (0.6f), 1.2f);

        // The quill: a feather vane along a shaft, pointing at the value.
        juce::Path vane;
        // The vane is drawn pointing straight up from a pivot at (0, 0), with its tip at y = -28.
        // toKnob rotates it clockwise by the knob angle and moves the pivot to the knob centre,
        // which matches polar()'s convention.
        vane.startNewSubPath (0.0f, -28.0f);
        vane.cubicTo (3.2f, -22.0f, 5.2f, -13.0f, 4.4f, -4.0f);
        vane.cubicTo (3.0f, 0.0f, 1.5f, 2.0f, 0.9f, 4.0f);
        vane.lineTo (-0.9f, 4.0f);
        vane.cubicTo (-2.2f, 1.0f, -3.6f, -3.0f, -3.4f, -9.0f);
        vane.cubicTo (-3.0f, -17.0f, -1.6f, -23.0f, 0.0f, -28.0f);
        vane.closeSubPath();

        const auto toKnob = juce::AffineTransform::rotation (angle).translated (c.x, c.y);
        g.setColour (Colour (0x90000000));
        // The shadow is the same vane shifted 1.5 pixels down after the rotation, so it always
        // falls straight down whatever the angle.
        g.fillPath (vane, toKnob.translated (0.0f, 1.5f));

        // The gradient runs from ivory at the centre to the darker shade at a point 5 pixels a
        // quarter turn clockwise from the quill, which shades one side of the vane.
        juce::ColourGradient vaneFill (Palette::ivory, c.x, c.y, Palette::ivoryShade, polar (c, angle + pi * 0.5f, 5.0f).x, polar (c, angle + pi * 0.5f, 5.0f).y, false);
        g.setGradientFill (vaneFill);
        g.fillPath (vane, toKnob);

        juce::Path shaft;
        // The shaft runs through the pivot from y = -27 to y = 8, slightly past the vane's tail at
        // y = 4.
        shaft.startNewSubPath (0.0f, -27.0f);
        shaft.lineTo (0.0f, 8.0f);
        g.setColour (Colour (0xff7a6c52));
        g.strokePath (shaft, juce::PathStrokeType (0.9f), toKnob);

        // Barbs: fine diagonal notches in the vane.
        g.setColour (Colour (0x707a6c52));

        for (int i = 0; i < 5; ++i)
        {
            // Five barbs sit at y = -22, -18, -14, -10 and -6, each slanting 3.6 pixels out and up
            // on the vane's +x side.
            const auto y = -22.0f + 4.0f * static_cast<float> (i);
            juce::Path barb;
            barb.startNewSubPath (0.0f, y);
            barb.lineTo (3.6f, y - 2.6f);
            g.strokePath (barb, juce::PathStrokeType (0.6f), toKnob);
        }

        // Hub.
        g.setColour (Colour (0xff1a1d28));
        // The hub is drawn last so that it covers the quill's root and the end of the shaft.
        g.fillEllipse (Rectangle<float> (7.0f, 7.0f).withCentre (c));
        g.setColour (Palette::accentHi);
        g.fillEllipse (Rectangle<float> (3.0f, 3.0f).withCentre (c));
    }

    //==============================================================================
    // Overlays: decorations drawn around a knob's edge; the centre stays clear for the pointer.

    /** Fades an overlay's alpha to zero over its outer three pixels, so no decoration is cut hard. */
    static void fadeEdges (Image& image)
    {
        Image::BitmapData pixels (image, Image::BitmapData::readWrite);
        const auto w = image.getWidth(), h = image.getHeight();

        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                // edge is the distance in pixels to the nearest image border. keep is 0 at the
                // border, about 0.2 one pixel in, 0.6 two in, 0.95 three in, and 1 from four
                // pixels in.
                const auto edge = static_cast<float> (std::min (std::min (x, y), std::min (w - 1 - x, h - 1 - y)));
                const auto keep = smoothStep (0.0f, 3.5f, edge);

                // Pixels whose keep is 1 are left as they are, so only the border band is
                // rewritten.
                if (keep < 1.0f)
                {
                    const auto p = pixels.getPixelColour (x, y);
                    pixels.setPixelColour (x, y, p.withMultipliedAlpha (keep));
                }
            }
        }
    }

    /** Shape symbols (as the readout draws them), at 0 sine, 1 ramp down, 2 square, 3 ramp up. */
    static juce::Path shapeGlyph (int shape, Rectangle<float> box)
    {
        juce::Path p;
        // Seventeen points span the box from left to right. v runs from 0 to 1 and is drawn
        // upwards from the bottom of the box.
        const int steps = 16;

        for (int i = 0; i <= steps; ++i)
        {
            const auto d = static_cast<float> (i) / static_cast<float> (steps);
            float v = 0.0f;

            switch (shape)
            {
                case 0:
                    v = std::sin (d * 2.0f * pi) * 0.5f + 0.5f;
                    break;
                case 1:
                    v = 1.0f - d;
                    break;
                case 2:
                    // The square is high for the first eight points (d below 0.5) and low from d =
                    // 0.5 on, so its fall is drawn as a slant 1/16 of the box wide.
                    v = d < 0.5f ? 1.0f : 0.0f;
                    break;
                // Any shape value other than 0, 1 or 2 draws the ramp up.
                default:
                    v = d;
                    break;
            }

            const Point<float> pt (box.getX() + d * box.getWidth(), box.getBottom() - v * box.getHeight());

            if (i == 0)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
        }

        return p;
    }

    /** Draws the decoration of one voice knob kind around a knob centre, in image coordinates. */
    void drawVoiceDecoration (Graphics& g, const juce::String& kind, Point<float> c, Rectangle<float> inside) const
    {
        // This is true when a point lies at least margin pixels inside the overlay image. The
        // Shape glyphs use it to skip positions where they would be cut off.
        auto fits = [&inside] (Point<float> p, float margin)
        { return inside.reduced (margin).contains (p); };

        if (kind == "Depth")
        {
            // A wedge that thickens along the sweep: deeper modulation towards the end.
            juce::Path wedge;
            // The outer edge runs from radius 31.8 at the start of the sweep to 35.0 at its end
            // over 61 points. The inner edge at radius 31.5 is then traced back, closing a band
            // 0.3 pixels thick at the start and 3.5 pixels at the end.
            const int steps = 60;

            for (int i = 0; i <= steps; ++i)
            {
                const auto t = static_cast<float> (i) / static_cast<float> (steps);
                const auto p = polar (c, sweepAngle (t), 31.5f + 0.3f + 3.2f * t);
                i == 0 ? wedge.startNewSubPath (p) : wedge.lineTo (p);
            }

            for (int i = steps; i >= 0; --i)
                wedge.lineTo (polar (c, sweepAngle (static_cast<float> (i) / static_cast<float> (steps)), 31.5f));

            wedge.closeSubPath();
            g.setColour (Palette::accent.withAlpha (0.6f));
            g.fillPath (wedge);
        }
        else if (kind == "Rate")
        {
            // Ticks that crowd together towards the end: faster.
            for (int i = 0; i <= 12; ++i)
            {
                // The proportion 1 - (1 - u)^1.45 spaces the ticks wider at the start and closer
                // at the end: tick 6 of 12 lands at 0.634 and tick 11 at 0.973. The ticks also
                // grow from 2 to 4.5 pixels long and brighten with t.
                const auto t = 1.0f - std::pow (1.0f - static_cast<float> (i) / 12.0f, 1.45f);
                const auto a = sweepAngle (t);
                const auto len = 2.0f + 2.5f * t;
                g.setColour (Palette::text.withAlpha (0.45f + 0.4f * t));
                g.drawLine ({ polar (c, a, 31.0f), polar (c, a, 31.0f + len) }, 1.1f);
            }
        }
        else if (kind == "Phase")
        {
            // A fine circle with marks at 0, 90, 180 and 270 degrees of phase.
            juce::Path arc;
            arc.addCentredArc (c.x, c.y, 33.0f, 33.0f, 0.0f, sweepStart, sweepEnd, true);
            g.setColour (Palette::text.withAlpha (0.35f));
            g.strokePath (arc, juce::PathStrokeType (0.8f));

            for (int i = 0; i < 4; ++i)
            {
                // The proportions i * 90 / 359.9 are 0, 0.2501, 0.5001 and 0.7502, which puts the
                // marks at about -150, -75, 0 and +75 degrees. The first mark is filled in the
                // bright accent; the others are rings.
                const auto p = polar (c, sweepAngle (90.0f * static_cast<float> (i) / 359.9f), 33.0f);
                const auto dot = Rectangle<float> (4.6f, 4.6f).withCentre (p);
                // A dark disc under each mark hides the arc line behind it.
                g.setColour (Colour (0xff0c0e15));
                g.fillEllipse (dot);
                g.setColour (i == 0 ? Palette::accentHi : Palette::accent);
                i == 0 ? g.fillEllipse (dot.reduced (0.6f)) : g.drawEllipse (dot.reduced (0.6f), 1.1f);
            }
        }
        else // Shape
        {
            for (int shape = 0; shape < 4; ++shape)
            {
                // Glyphs 0 to 3 sit at proportions 0, 1/3, 2/3 and 1, that is at -150, -50, +50
                // and +150 degrees, on radius 31.5.
                const auto p = polar (c, sweepAngle (static_cast<float> (shape) / 3.0f), 31.5f);

                if (! fits (p, 4.0f))
                    continue;

                // Each glyph is 8 x 5 pixels, on a dark rounded plate 2 pixels larger all round.
                const auto box = Rectangle<float> (8.0f, 5.0f).withCentre (p);
                g.setColour (Colour (0xc00c0e15));
                g.fillRoundedRectangle (box.expanded (2.0f, 2.0f), 2.0f);
                g.setColour (Palette::accentHi.withAlpha (0.9f));
                g.strokePath (shapeGlyph (shape, box), juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
            }
        }

        // A thin glint on the upper left of every voice knob's rim.
        juce::Path glint;
        // The glint is an arc at radius 19.5 from -1.15 to -0.35 radians, about -66 to -20 degrees
        // clockwise from 12 o'clock, so it lies on the upper left. It is drawn for every kind.
        glint.addCentredArc (c.x, c.y, 19.5f, 19.5f, 0.0f, -1.15f, -0.35f, true);
        g.setColour (Colour (0x70ffffff));
        g.strokePath (glint, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    Image makeVoiceOverlay (int voice, const juce::String& kind) const
    {
        const auto area = layout (overlayName (voice, kind));
        Image image (Image::ARGB, area.getWidth(), area.getHeight(), true);
        Graphics g (image);
        // The knob centre is moved into the overlay's own coordinates by subtracting the overlay's
        // top left, since the image itself starts at (0, 0).
        const auto c = layout.centre (knobName (voice, kind)) - area.getPosition().toFloat();
        drawVoiceDecoration (g, kind, c, image.getBounds().toFloat());
        // Fading after drawing softens anything that the image border cuts through.
        fadeEdges (image);
        return image;
    }

    Image makeDryOverlay() const
    {
        const auto area = layout ("Dry Overlay");
        Image image (Image::ARGB, area.getWidth(), area.getHeight(), true);
        Graphics g (image);
        const auto c = layout.centre ("Dry Knob") - area.getPosition().toFloat();
        // The Dry overlay carries its own range ends and a dB unit 44 pixels below the centre,
        // where the background paints these for Wet and Mind instead.
        drawRangeEnds (g, c, juce::String::fromUTF8 ("-\xe2\x88\x9e"), "+3");
        drawMono (g, "dB", c.translated (0.0f, 44.0f), 8.5f, Palette::textDim.withAlpha (0.8f));
        fadeEdges (image);
        return image;
    }

    //==============================================================================
    // Cross-out pictures: a veil of mist with an X over each switched-off voice, leaving the
    // voices that stay on untouched.

    /** Polynomial smooth minimum: joins the knobs of one voice into a single soft shape. */
    static float smoothMin (float a, float b, float k)
    {
        // h weighs the two values. When they differ by k or more, h is 0 or 1 and the plain
        // minimum comes back; when they are close, the result dips below both, so a = b = 0 with k
        // = 16 gives -4. Starting from a = 1.0e9, the first call returns b unchanged.
        const auto h = juce::jlimit (0.0f, 1.0f, 0.5f + 0.5f * (b - a) / k);
        return juce::jmap (h, b, a) - k * h * (1.0f - h);
    }

    /** Convex hull (counter-clockwise in screen coordinates) of a set of points. */
    static std::vector<Point<float>> convexHull (std::vector<Point<float>> points)
    {
        // This is a monotone chain: the points, sorted by x and then by y, build the lower chain
        // going forwards and the upper chain going backwards.
        std::sort (points.begin(), points.end(), [] (Point<float> a, Point<float> b)
                   { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        auto cross = [] (Point<float> o, Point<float> a, Point<float> b)
        { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
        std::vector<Point<float>> hull (points.size() * 2);
        size_t k = 0;

        for (size_t i = 0; i < points.size(); ++i)
        {
            // Any turn whose cross product is zero or below is popped, so collinear points are
            // dropped and only strict corners remain.
            while (k >= 2 && cross (hull[k - 2], hull[k - 1], points[i]) <= 0.0f)
                --k;
            hull[k++] = points[i];
        }

        // lower marks where the upper chain begins, so popping never eats into the finished lower
        // chain.
        for (size_t i = points.size() - 1, lower = k + 1; i > 0; --i)
        {
            while (k >= lower && cross (hull[k - 2], hull[k - 1], points[i - 1]) <= 0.0f)
                --k;
            hull[k++] = points[i - 1];
        }

        // The last point added repeats the first one, so it is dropped.
        hull.resize (k - 1);
        return hull;
    }

    /** Signed distance from a point to a convex polygon: negative inside. */
    static float polygonDistance (const std::vector<Point<float>>& polygon, Point<float> p)
    {
        // nearest is the distance to the closest edge segment. Each segment's closest point is
        // found by projecting onto it, with t clamped to 0..1 so the segment ends are handled.
        float nearest = 1.0e9f;
        bool inside = true;

        for (size_t i = 0; i < polygon.size(); ++i)
        {
            const auto a = polygon[i], b = polygon[(i + 1) % polygon.size()];
            const auto ab = b - a, ap = p - a;
            const auto t = juce::jlimit (0.0f, 1.0f, (ap.x * ab.x + ap.y * ab.y) / (ab.x * ab.x + ab.y * ab.y));
            nearest = std::min (nearest, p.getDistanceFrom (a + ab * t));

            // A point counts as inside only when it is on the non-negative side of every edge.
            // This matches the winding that convexHull produces, where the interior lies on the
            // side its cross product counts as positive.
            if (ab.x * ap.y - ab.y * ap.x < 0.0f)
                inside = false;
        }

        return inside ? -nearest : nearest;
    }

    /** The knob centres, labels and heading of one voice, in a picture's coordinates. */
    std::vector<Point<float>> voicePoints (int voice, Point<float> origin) const
    {
        std::vector<Point<float>> points;

        for (const auto* kind : voiceKinds)
        {
            // Each knob adds its centre and the label point 37.5 pixels below it, as
            // paintVoiceSection draws them; the heading point is moved up 3 pixels. All points are
            // shifted into the picture's coordinates by origin.
            const auto c = layout.centre (knobName (voice, kind)) - origin;
            points.push_back (c);
            points.push_back (c.translated (0.0f, 37.5f));
        }

        points.push_back (voiceHeadingCentre (voice).translated (0.0f, -3.0f) - origin);
        return points;
    }

    Image makeCrossOut (int activeVoices) const
    {
        // With one voice on, the Voice1 Overlay X area is used; any other count uses the Voice2
        // Overlay X area.
        const auto area = layout (activeVoices == 1 ? "Voice1 Overlay X" : "Voice2 Overlay X");
        const auto origin = area.getPosition().toFloat();
        Image image (Image::ARGB, area.getWidth(), area.getHeight(), true);

        // The veiled region: for each switched-off voice the rounded hull of its knobs, labels and
        // heading; minus generous circles around the knobs (and labels) of the voices that stay on.
        std::vector<std::vector<Point<float>>> hulls;
        std::vector<Point<float>> keepClear;

        for (int voice = 1; voice <= 3; ++voice)
        {
            // Voices above the active count are veiled, and active voices add their four knob
            // centres to keepClear. With 1 active voice, voices 2 and 3 are veiled and voice 1's
            // knobs are kept clear.
            if (voice > activeVoices)
                hulls.push_back (convexHull (voicePoints (voice, origin)));
            else
                for (const auto* kind : voiceKinds)
                    keepClear.push_back (layout.centre (knobName (voice, kind)) - origin);
        }

        auto distance = [&] (Point<float> p)
        {
            float d = 1.0e9f;

            // Each hull is grown by 26 pixels, and the hulls are joined with a smooth minimum of
            // width 16, so two veiled voices merge into one shape.
            for (const auto& hull : hulls)
                d = smoothMin (d, polygonDistance (hull, p) - 26.0f, 16.0f);

            // Negating around smoothMin turns it into a smooth maximum with 40 minus the distance
            // to an active knob, which cuts a rounded 40-pixel hole. A pixel 10 pixels from such a
            // knob gets d of at least 30 and no veil.
            for (const auto& c : keepClear)
                d = -smoothMin (-d, p.getDistanceFrom (c) - 40.0f, 10.0f);

            return d;
        };

        // The coverage mask is kept so the X strokes can later be clipped to the same soft veil.
        std::vector<float> mask (static_cast<size_t> (image.getWidth() * image.getHeight()));

        {
            // The braces end this write access before the strokes are drawn and the veil is opened
            // again for reading and writing.
            Image::BitmapData pixels (image, Image::BitmapData::writeOnly);

            for (int y = 0; y < image.getHeight(); ++y)
            {
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    // Sampling at pixel centres with coverage 0.5 - d gives a one-pixel
                    // antialiased edge: d = 0 is half covered, d = -0.5 or less is fully covered,
                    // and d = 0.5 or more is not covered at all.
                    const auto d = distance ({ static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f });
                    const auto coverage = juce::jlimit (0.0f, 1.0f, 0.5f - d);
                    mask[static_cast<size_t> (y * image.getWidth() + x)] = coverage;

                    // Veil, denser away from its edge, and a faint lilac edge line.
                    const auto depth = smoothStep (0.0f, 24.0f, -d);
                    // depth reaches 1 at 24 pixels inside the veil, raising the veil's alpha from
                    // 0.55 to 0.7. The edge line peaks at d = -1, one pixel inside the border, and
                    // fades out within 1.3 pixels.
                    const auto edge = std::max (0.0f, 1.0f - std::abs (d + 1.0f) / 1.3f);
                    auto colour = Colour (0xff0a0c13).withAlpha (coverage * (0.55f + 0.15f * depth));
                    colour = colour.overlaidWith (Palette::strike.withAlpha (0.35f * edge * coverage));
                    pixels.setPixelColour (x, y, colour);
                }
            }
        }

        // One X per switched-off voice, clipped to the veil.
        Image strokes (Image::ARGB, image.getWidth(), image.getHeight(), true);

        {
            Graphics g (strokes);

            for (int voice = activeVoices + 1; voice <= 3; ++voice)
            {
                std::vector<Point<float>> centres;

                for (const auto* kind : voiceKinds)
                    centres.push_back (layout.centre (knobName (voice, kind)) - origin);

                // The X spans the bounding box of the voice's four knob centres, grown by 14
                // pixels.
                const auto box = Rectangle<float>::findAreaContainingPoints (centres.data(), static_cast<int> (centres.size())).expanded (14.0f);

                for (const auto& line : { juce::Line<float> (box.getTopLeft(), box.getBottomRight()),
                                          juce::Line<float> (box.getTopRight(), box.getBottomLeft()) })
                {
                    // A 6-pixel dark line under a 3-pixel strike line gives each stroke a shadowed
                    // edge.
                    g.setColour (Colour (0x90000000));
                    g.drawLine (line, 6.0f);
                    g.setColour (Palette::strike.withAlpha (0.85f));
                    g.drawLine (line, 3.0f);
                }
            }
        }

        Image::BitmapData veil (image, Image::BitmapData::readWrite);
        Image::BitmapData lines (strokes, Image::BitmapData::readOnly);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto m = mask[static_cast<size_t> (y * image.getWidth() + x)];
                const auto s = lines.getPixelColour (x, y);

                // Each stroke pixel is laid over the veil with its alpha scaled by the mask, so
                // the X fades out exactly where the veil does and is absent outside it.
                if (m > 0.0f && s.getAlpha() > 0)
                    veil.setPixelColour (x, y, veil.getPixelColour (x, y).overlaidWith (s.withMultipliedAlpha (m)));
            }

        return image;
    }

    //==============================================================================
    // Voice-count buttons: one segment each of a row, reading 1, 2 and 3 with as many waves.
    Image makeVoiceCountButton (int count, bool on) const
    {
        const auto area = layout ("Voices " + juce::String (count) + " Button");
        Image image (Image::ARGB, area.getWidth(), area.getHeight(), true);
        Graphics g (image);

        // The plate is inset 4 pixels at each side, starts at y = 22 and is 56 pixels tall,
        // whatever the area's height.
        const auto plate = Rectangle<float> (4.0f, 22.0f, static_cast<float> (area.getWidth()) - 8.0f, 56.0f);

        // Plate.
        g.setColour (Colour (0x60000000));
        // A shadow 2 pixels down and 1 pixel larger is drawn in both states.
        g.fillRoundedRectangle (plate.translated (0.0f, 2.0f).expanded (1.0f), 11.0f);

        // The on state adds a violet halo 3 pixels around the plate and fills it with violet; the
        // off state uses a dark, slightly translucent fill.
        if (on)
        {
            g.setColour (Palette::accent.withAlpha (0.22f));
            g.fillRoundedRectangle (plate.expanded (3.0f), 13.0f);
            juce::ColourGradient fill (Colour (0xff5b4fa8), 0.0f, plate.getY(), Colour (0xff2d2760), 0.0f, plate.getBottom(), false);
            g.setGradientFill (fill);
        }
        else
        {
            juce::ColourGradient fill (Colour (0xe0222636), 0.0f, plate.getY(), Colour (0xe0111319), 0.0f, plate.getBottom(), false);
            g.setGradientFill (fill);
        }

        g.fillRoundedRectangle (plate, 10.0f);
        g.setColour (on ? Palette::accentHi.withAlpha (0.9f) : Colour (0xff3a4056));
        g.drawRoundedRectangle (plate.reduced (0.5f), 10.0f, 1.0f);

        if (on)
        {
            // The shine covers the upper half of the plate, fading out by its middle.
            juce::ColourGradient shine (Colour (0x40ffffff), 0.0f, plate.getY(), Colour (0x00ffffff), 0.0f, plate.getCentreY(), false);
            g.setGradientFill (shine);
            g.fillRoundedRectangle (plate.reduced (2.0f).withHeight (plate.getHeight() * 0.5f), 8.0f);
        }

        // Digit and waves.
        const auto digitFont = Fonts::make (fonts.labelBold, 34.0f);
        const auto digit = juce::String (count);
        const auto digitWidth = digitFont.getStringWidthFloat (digit);
        const float gap = 12.0f;
        // The wave area widens with the count, to 30 + 16 * count (46, 62 or 78 pixels), unless
        // the plate leaves less room after the digit, the gap and a 34-pixel margin.
        const auto waveWidth = std::min (plate.getWidth() - digitWidth - gap - 34.0f, 30.0f + 16.0f * static_cast<float> (count));
        const auto contentWidth = digitWidth + gap + waveWidth;
        // The digit, the gap and the waves are centred together on the plate.
        const auto left = plate.getCentreX() - contentWidth * 0.5f;

        g.setFont (digitFont);
        g.setColour (on ? Colour (0xffffffff) : Palette::textDim);
        g.drawText (digit, Rectangle<float> (left, plate.getY(), digitWidth + 2.0f, plate.getHeight()), juce::Justification::centredLeft, false);

        const auto waveArea = Rectangle<float> (left + digitWidth + gap, plate.getCentreY() - 10.0f, waveWidth, 20.0f);

        for (int i = 0; i < count; ++i)
        {
            juce::Path wave;
            // Each wave is shifted a third of a cycle (120 degrees) from the one before, shrinks
            // from amplitude 7 by 1.2 per wave and fades by a quarter. Each wave spans 1.5 periods
            // over 49 points.
            const auto phase = static_cast<float> (i) * 2.0f * pi / 3.0f;
            const auto amplitude = 7.0f - 1.2f * static_cast<float> (i);

            for (int s = 0; s <= 48; ++s)
            {
                const auto d = static_cast<float> (s) / 48.0f;
                const Point<float> p (waveArea.getX() + d * waveArea.getWidth(),
                                      waveArea.getCentreY() + amplitude * std::sin (d * 2.0f * pi * 1.5f + phase));
                s == 0 ? wave.startNewSubPath (p) : wave.lineTo (p);
            }

            const auto alpha = 1.0f - 0.25f * static_cast<float> (i);
            g.setColour (on ? Palette::accentHi.withAlpha (alpha) : Palette::textDim.withAlpha (0.8f * alpha));
            g.strokePath (wave, juce::PathStrokeType (on ? 2.0f : 1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // A small status lamp in the top right corner of the plate.
        const auto lamp = Rectangle<float> (6.0f, 6.0f).withCentre ({ plate.getRight() - 11.0f, plate.getY() + 11.0f });

        // The lamp sits 11 pixels in from the plate's top right corner. In the on state it gets a
        // faint 3-pixel halo under a white dot.
        if (on)
        {
            g.setColour (Palette::accentHi.withAlpha (0.35f));
            g.fillEllipse (lamp.expanded (3.0f));
        }

        g.setColour (on ? Colour (0xffffffff) : Colour (0xff2a2f40));
        g.fillEllipse (lamp);
        return image;
    }

    //==============================================================================
    // Contact sheets.
    void drawKnob (Graphics& g, const Image& strip, const juce::String& name, float proportion) const
    {
        const auto r = layout (name);
        // The frame index truncates: proportion 0.62 gives 90 * 0.62 = 55.8, so frame 55, and 0.9
        // gives frame 81.
        const auto frame = static_cast<int> (static_cast<double> (frameCount - 1) * static_cast<double> (proportion));
        // The frame is drawn at the layout rectangle's top left, at its own 72 x 72 size.
        g.drawImage (strip, r.getX(), r.getY(), frameSize, frameSize, 0, frame * frameSize, frameSize, frameSize);
    }

    Image makeSheet (const Parts& parts, int voiceCount, const ReadoutSample& readout) const
    {
        // The sheet is the background's size. The drawing order below is the stacking order:
        // knobs, their overlays, the Dry overlay, any cross-out, the buttons, then the readout.
        Image sheet (Image::ARGB, parts.background.getWidth(), parts.background.getHeight(), true);
        Graphics g (sheet);
        g.drawImageAt (parts.background, 0, 0);

        drawKnob (g, parts.mainStrip, "Dry Knob", 0.62f);
        drawKnob (g, parts.mainStrip, "Wet Knob", 0.9f);
        drawKnob (g, parts.mainStrip, "Mind Knob", 0.0f);

        // There are twelve values in voice order, four per voice in voiceKinds order, so voice 2's
        // Shape knob takes values[7] = 0.47.
        const std::array<float, 12> values { 0.15f, 0.0f, 0.4f, 0.0f, 0.15f, 0.25f, 0.5f, 0.47f, 0.15f, 0.5f, 0.6f, 1.0f };
        size_t v = 0;

        for (int voice = 1; voice <= 3; ++voice)
        {
            for (const auto* kind : voiceKinds)
                drawKnob (g, parts.quillStrip, knobName (voice, kind), values[v++]);

            // at() requires that writeAll stored every overlay under exactly the names built here.
            for (const auto* kind : voiceKinds)
                g.drawImageAt (parts.overlays.at (overlayName (voice, kind)), layout (overlayName (voice, kind)).getX(), layout (overlayName (voice, kind)).getY());
        }

        g.drawImageAt (parts.overlays.at ("Dry Overlay"), layout ("Dry Overlay").getX(), layout ("Dry Overlay").getY());

        // Only a voice count of 1 or 2 draws a cross-out; 3 draws none.
        if (voiceCount == 1)
            g.drawImageAt (parts.crossOut1, layout ("Voice1 Overlay X").getX(), layout ("Voice1 Overlay X").getY());

        if (voiceCount == 2)
            g.drawImageAt (parts.crossOut2, layout ("Voice2 Overlay X").getX(), layout ("Voice2 Overlay X").getY());

        for (int count = 1; count <= 3; ++count)
        {
            const auto r = layout ("Voices " + juce::String (count) + " Button");
            // The button matching voiceCount uses its on image, and the others use their off
            // image.
            g.drawImageAt (parts.buttons[static_cast<size_t> (count - 1)][count == voiceCount ? 1u : 0u], r.getX(), r.getY());
        }

        // The readout as the editor's labels draw it: black, bold, right-justified, 5-pixel border.
        g.setFont (Fonts::make (fonts.labelBold, 21.0f));
        g.setColour (Colour (0xff000000));
        // The label areas are reduced by 5 pixels at the sides and 1 at the top and bottom. Text
        // is right-justified on a single line and squeezed to no less than half its width if it is
        // too long.
        g.drawFittedText (readout.name, layout ("LastParam").reduced (5, 1), juce::Justification::right, 1, 0.5f);
        g.drawFittedText (readout.value, layout ("LastValue").reduced (5, 1), juce::Justification::right, 1, 0.5f);

        if (readout.shape >= 0.0f)
        {
            const auto r = layout ("WaveShapeDraw").toFloat();
            // k is the whole shape number and f the fraction toward the next shape. The next shape
            // is capped at 3, so 3.5 draws the ramp up alone.
            const auto k = static_cast<int> (readout.shape);
            const auto f = readout.shape - static_cast<float> (k);
            juce::Path p;

            // One point is placed per pixel column of the WaveShapeDraw rectangle.
            for (int i = 0; i < static_cast<int> (r.getWidth()); ++i)
            {
                const auto d = static_cast<float> (i) / (r.getWidth() - 1.0f);
                auto shapeValue = [d] (int s)
                {
                    switch (s)
                    {
                        case 0:
                            return std::sin (d * 3.14159f * 2.0f) * 0.5f + 0.5f;
                        case 1:
                            // Unlike shapeGlyph's shapes, these add a reset step: the ramp down
                            // starts from 0 for d below 0.05, and the ramp up drops to 0 above
                            // 0.95.
                            return d < 0.05f ? 0.0f : 1.0f - d;
                        case 2:
                            return d < 0.5f ? 1.0f : 0.0f;
                        default:
                            return d > 0.95f ? 0.0f : d;
                    }
                };
                const auto value = (1.0f - f) * shapeValue (k) + f * shapeValue (std::min (k + 1, 3));
                // A value of 1 maps to 3 pixels below the rectangle's top, and 0 maps to 2 pixels
                // above its bottom.
                const auto y = (r.getHeight() - 5.0f) * (1.0f - value) + 3.0f;
                const Point<float> pt (r.getX() + static_cast<float> (i), r.getY() + y);
                i == 0 ? p.startNewSubPath (pt) : p.lineTo (pt);
            }

            // The curve is stroked 3 pixels wide in the black already set for the readout text.
            g.strokePath (p, juce::PathStrokeType (3.0f));
        }

        return sheet;
    }

    /** A part of a sheet at twice the size, for a close look at the detail. */
    static Image zoomed (const Image& sheet, Rectangle<int> area)
    {
        // The image is RGB and twice the area's size; the sheet's rectangle is scaled up to fill
        // it.
        Image image (Image::RGB, area.getWidth() * 2, area.getHeight() * 2, true);
        Graphics g (image);
        // Low resampling quality keeps the enlarged pixels as sharp squares instead of blurring
        // them.
        g.setImageResamplingQuality (Graphics::lowResamplingQuality);
        g.drawImage (sheet, 0, 0, image.getWidth(), image.getHeight(), area.getX(), area.getY(), area.getWidth(), area.getHeight());
        return image;
    }

    /** Frames 0, 15, ... 90 of both filmstrips and all six button states, on the background's ink. */
    Image makeFrameSheet (const Image& mainStrip, const Image& quillStrip, const std::array<std::array<Image, 2>, 3>& buttons) const
    {
        // Seven columns of 84 pixels plus a 12-pixel margin give 600 pixels across. Two knob rows
        // of 84, two button rows of 108 and 24 pixels of margin give 408 pixels down.
        Image sheet (Image::RGB, 7 * 84 + 12, 2 * 84 + 2 * 108 + 24, true);
        Graphics g (sheet);
        g.fillAll (Palette::inkTop);

        for (int column = 0; column < 7; ++column)
        {
            // The columns show frames 0, 15, 30 and so on up to 90, that is proportions 0 to 1 in
            // steps of 1/6. Main knobs are drawn at y 12 and quill knobs at y 96.
            const auto frame = column * 15;
            g.drawImage (mainStrip, 12 + column * 84, 12, frameSize, frameSize, 0, frame * frameSize, frameSize, frameSize);
            g.drawImage (quillStrip, 12 + column * 84, 96, frameSize, frameSize, 0, frame * frameSize, frameSize, frameSize);
        }

        for (int on = 0; on < 2; ++on)
        {
            int x = 12;

            for (size_t count = 0; count < 3; ++count)
            {
                // Off buttons go on the row at y 180 and on buttons on the row at y 288. Each row
                // is laid out left to right by the buttons' own widths.
                g.drawImageAt (buttons[count][static_cast<size_t> (on)], x, 180 + on * 108);
                x += buttons[count][static_cast<size_t> (on)].getWidth();
            }
        }

        return sheet;
    }
};
} // namespace

//==============================================================================
int main (int argc, char* argv[])
{
    // The tool needs at least the layout file, the two output folders and one font folder.
    if (argc < 5)
    {
        std::cerr << "usage: ArtworkGenerator <layout.json> <resources folder> <contact sheet folder> <font folder>...\n";
        // The exit status is 2 for a bad command line, 1 for a failed load or write, and 0 when
        // every file was written.
        return 2;
    }

    LayoutRects layout;

    if (! layout.load (juce::File (juce::String (argv[1]))))
    {
        std::cerr << "ArtworkGenerator: cannot read the layout description " << argv[1] << "\n";
        return 1;
    }

    juce::StringArray fontFolders;

    // Every argument from the fourth on is a font folder, and the folders are searched in the
    // order given.
    for (int i = 4; i < argc; ++i)
        fontFolders.add (argv[i]);

    Fonts fonts;

    // loadFrom has already named each missing font, so no further message is printed here.
    if (! fonts.loadFrom (fontFolders))
        return 1;

    ArtworkGenerator generator (layout, fonts);
    // argv[2] receives the component images and argv[3] the contact sheets. The exit status is 0
    // only if all of them were written.
    return generator.writeAll (juce::File (juce::String (argv[2])), juce::File (juce::String (argv[3]))) ? 0 : 1;
}
