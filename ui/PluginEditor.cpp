#include "ui/PluginEditor.h"

#include "BinaryData.h"
#include "engine/PluginProcessor.h"
#include "ui/Preferences.h"

#include <utility>

//==============================================================================
const std::function<juce::String (juce::String)> CVIAudioProcessorEditor::floorAsMinusInf = [] (juce::String text)
{
    // -18 dB is the floor of the Dry and Wet ranges and reads as silence.
    return text == "-18.00" ? juce::String ("-inf ") : text;
};

const std::string CVIAudioProcessorEditor::firstLaunchKey = "FIRSTLAUNCH";

const std::array<juce::URL, 4> CVIAudioProcessorEditor::creditLinks {
    juce::URL (LARKSPIRE_CREDIT_URL_FONT),
    juce::URL (LARKSPIRE_CREDIT_URL_JUCE),
    juce::URL (LARKSPIRE_CREDIT_URL_IPP),
    juce::URL (LARKSPIRE_CREDIT_URL_VST)
};

namespace
{
constexpr int voiceButtonRadioGroup = 420;
constexpr int editorTickHz = 62;

enum MenuItem
{
    resetAllItem = 1,
    randomiseItem = 2,
    hauntItem = 3,
    honkItem = 4,
    joyItem = 5,
    creditFontItem = 90,
    creditJuceItem = 91,
    creditIppItem = 92,
    creditVstItem = 93
};

enum OverlayRow
{
    depthRow = 0,
    phaseRow = 1,
    shapeRow = 2,
    rateRow = 3
};

// The knobs' value suffixes, as the readout shows them after the value.
juce::String decibelsSuffix() { return "dB"; }
juce::String percentSuffix() { return "%"; }
juce::String degreesSuffix() { return juce::String::charToString (static_cast<juce::juce_wchar> (0x00b0)); }
juce::String hertzSuffix() { return "hz"; }
} // namespace

//==============================================================================
ReadoutEntry::ReadoutEntry (std::string displayNameIn,
                            juce::Rectangle<int> hoverRectIn,
                            std::shared_ptr<CVIKnob> knobIn,
                            bool isShapeIn,
                            int voiceIndexIn)
    : displayName (std::move (displayNameIn)),
      hoverRect (hoverRectIn),
      knob (std::move (knobIn)),
      isShape (isShapeIn),
      voiceIndex (voiceIndexIn)
{
}

//==============================================================================
CVIAudioProcessorEditor::CVIAudioProcessorEditor (CVIAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      ownerProcessor (p),
      layout (p.instanceStorage)
{
    // The answer is not used; the read creates the preferences file and folder when missing.
    isFirstLaunch();

    setResizable (false, false);

    // Hover areas are fixed here, from the layout in force while the editor is built.
    hoverRects.clear();
    for (const auto& [key, rect] : layout.hoverRects)
        hoverRects[key] = rect;

    layout.changed.connect (&CVIAudioProcessorEditor::onLayoutChanged, this);

    // Children are added back to front; the layout places them all once the size is set.
    addBackground();

    readouts.reserve (15);
    addMixKnobs();
    for (int voice = 1; voice <= 3; ++voice)
    {
        addVoiceKnobs (voice);
        addVoiceOverlays (voice);
    }

    addDryOverlayAndCrossOuts();
    addVoiceButtons();
    addReadout();

    // The editor also hears the presses of every nested child, so a right click opens
    // the menu wherever it lands.
    addMouseListener (this, true);

    // Going from zero to the layout's size calls resized, which places every child.
    setSize (layout.width, layout.height);

    startTimerHz (editorTickHz);
}

void CVIAudioProcessorEditor::addBackground()
{
    background = std::make_unique<juce::ImageComponent>();
    background->setImage (juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize));
    background->setComponentID ("Background");
    addAndMakeVisible (*background, 0);
}

std::shared_ptr<TextureKnob> CVIAudioProcessorEditor::makeKnob (juce::AudioParameterFloat* parameter, float doubleClickValue, float interval)
{
    auto knob = std::make_shared<TextureKnob> (parameter, doubleClickValue, interval);
    knob->setLookAndFeel (&lookAndFeel);
    return knob;
}

void CVIAudioProcessorEditor::addMixKnobs()
{
    dryKnob = makeKnob (ownerProcessor.dryParam, -5.0f, 0.01f);
    addKnob (dryKnob, "Dry Knob", "Dry", false, 0);
    dryKnob->setTextValueSuffix (decibelsSuffix());
    dryKnob->textTransform = floorAsMinusInf;

    wetKnob = makeKnob (ownerProcessor.wetParam, -1.0f, 0.01f);
    addKnob (wetKnob, "Wet Knob", "Wet", false, 0);
    wetKnob->setTextValueSuffix (decibelsSuffix());
    wetKnob->textTransform = floorAsMinusInf;

    mindKnob = makeKnob (ownerProcessor.mindParam, 0.0f, 0.01f);
    addKnob (mindKnob, "Mind Knob", "Mind", false, 0);
    mindKnob->setTextValueSuffix (percentSuffix());
}

void CVIAudioProcessorEditor::addVoiceKnobs (int voice)
{
    const auto i = static_cast<size_t> (voice - 1);
    const auto index = static_cast<float> (voice - 1);
    const auto name = "Voice " + std::to_string (voice);

    depthKnobs[i] = makeKnob (ownerProcessor.depthParams[i], 15.0f, 0.01f);
    depthKnobs[i]->setTextValueSuffix (percentSuffix());
    addKnob (depthKnobs[i], name + " Depth Knob", name + " Depth", false, 0);

    phaseKnobs[i] = makeKnob (ownerProcessor.phaseParams[i], 90.0f * index, 0.1f);
    phaseKnobs[i]->setTextValueSuffix (degreesSuffix());
    addKnob (phaseKnobs[i], name + " Phase Knob", name + " Phase", false, 0);

    rateKnobs[i] = makeKnob (ownerProcessor.rateParams[i], 0.4f + 0.1f * index, 0.01f);
    rateKnobs[i]->setTextValueSuffix (hertzSuffix());
    addKnob (rateKnobs[i], name + " Rate Knob", name + " Rate", false, 0);

    shapeKnobs[i] = makeKnob (ownerProcessor.shapeParams[i], 0.0f, 0.01f);
    addKnob (shapeKnobs[i], name + " Shape Knob", name + " Shape", true, voice - 1);
}

void CVIAudioProcessorEditor::addVoiceOverlays (int voice)
{
    const auto i = static_cast<size_t> (voice - 1);
    const auto overlayBase = "overlay " + std::to_string (voice);
    const std::array<std::pair<OverlayRow, const char*>, 4> overlays { { { depthRow, " depth" },
                                                                         { phaseRow, " phase" },
                                                                         { shapeRow, " shape" },
                                                                         { rateRow, " rate" } } };
    for (const auto& [row, kind] : overlays)
    {
        const juce::String id (overlayBase + kind);
        auto& overlay = voiceOverlays[static_cast<size_t> (row)][i];
        overlay = std::make_unique<juce::ImageComponent> (id);
        overlay->setComponentID (id);
        addAndMakeVisible (*overlay);
    }

    // The overlays sit on top of the knobs and must let every click through to them.
    for (auto& row : voiceOverlays)
        row[i]->setInterceptsMouseClicks (false, false);
}

void CVIAudioProcessorEditor::addDryOverlayAndCrossOuts()
{
    dryOverlay = std::make_unique<juce::ImageComponent> ("Dry Overlay");
    dryOverlay->setComponentID ("Dry Overlay");
    addAndMakeVisible (*dryOverlay);
    dryOverlay->setInterceptsMouseClicks (false, false);

    voice1OverlayX = std::make_unique<juce::ImageComponent> ("Voice2 X");
    voice1OverlayX->setComponentID ("Voice1 Overlay X");
    addAndMakeVisible (*voice1OverlayX);
    voice2OverlayX = std::make_unique<juce::ImageComponent> ("Voice3 X");
    voice2OverlayX->setComponentID ("Voice2 Overlay X");
    addAndMakeVisible (*voice2OverlayX);

    const auto voiceCount = currentVoiceCount();
    voice1OverlayX->setVisible (voiceCount == 1);
    voice2OverlayX->setVisible (voiceCount == 2);
    voice1OverlayX->setInterceptsMouseClicks (false, false);
    voice2OverlayX->setInterceptsMouseClicks (false, false);
}

void CVIAudioProcessorEditor::addVoiceButtons()
{
    for (int n = 1; n <= 3; ++n)
    {
        const auto number = std::to_string (n);
        voiceButtons[static_cast<size_t> (n - 1)] = std::shared_ptr<CorvImageButton> (
            new CorvImageButton ("Voices " + number + " Button", "voicecount_" + number, this, true));
    }

    for (int n = 1; n <= 3; ++n)
    {
        auto& button = *voiceButtons[static_cast<size_t> (n - 1)];
        button.setRadioGroupId (voiceButtonRadioGroup);
        button.setToggleState (currentVoiceCount() == n, juce::dontSendNotification);
        addAndMakeVisible (button);
    }
}

void CVIAudioProcessorEditor::addReadout()
{
    waveShapeDraw = std::make_unique<WaveShapeDraw>();
    waveShapeDraw->shapePosition = 10.0f;
    waveShapeDraw->setComponentID ("WaveShapeDraw");
    addAndMakeVisible (*waveShapeDraw);
    waveShapeDraw->setVisible (false);

    // The layout's first change signal fired before the slot was connected, so the
    // readout font takes its height here.
    readoutFont = juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::InterUIBold_otf,
                                                                       static_cast<size_t> (BinaryData::InterUIBold_otfSize)));
    readoutFont.setHeight (static_cast<float> (layout.getConstant ("READOUT FONT SIZE")));
    readoutFont.setBold (true);

    for (auto* label : { &lastParamLabel, &lastValueLabel })
    {
        const juce::String id (label == &lastParamLabel ? "LastParam" : "LastValue");
        *label = std::make_unique<juce::Label> (id, "");
        (*label)->setFont (readoutFont);
        (*label)->setColour (juce::Label::textColourId, juce::Colours::black);
        (*label)->setJustificationType (juce::Justification::right);
        (*label)->setComponentID (id);
        addAndMakeVisible (**label);
    }
}

// Members go in reverse declaration order: the readouts' knob shares, the pictures,
// labels, buttons and knobs, then the layout (its signal drops the slot) and last the
// look-and-feel that the knobs used.
CVIAudioProcessorEditor::~CVIAudioProcessorEditor() = default;

//==============================================================================
void CVIAudioProcessorEditor::addKnob (std::shared_ptr<CVIKnob> knob,
                                       std::string knobID,
                                       std::string displayName,
                                       bool isShape,
                                       int voiceIndex)
{
    knob->setComponentID (juce::String (knobID));
    addAndMakeVisible (*knob);

    for (auto& c : displayName)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char> (c - 'a' + 'A');

    // A knob the layout has no hover area for gets an empty one, which never matches.
    auto found = hoverRects.find (knobID);
    if (found == hoverRects.end())
        found = hoverRects.emplace (knobID, juce::Rectangle<int>()).first;

    readouts.emplace_back (std::move (displayName), found->second, knob, isShape, voiceIndex);

    knob->setNumDecimalPlacesToDisplay (1);
}

bool CVIAudioProcessorEditor::isFirstLaunch()
{
    int value = 0;
    return getPreferenceInt (firstLaunchKey, value) && value != 0;
}

int CVIAudioProcessorEditor::currentVoiceCount() const
{
    return juce::roundToInt (static_cast<float> (ownerProcessor.voiceCountParam->get()));
}

//==============================================================================
void CVIAudioProcessorEditor::resized()
{
    layout.applyTo (this, true, "");
}

void CVIAudioProcessorEditor::onLayoutChanged()
{
    readoutFont.setHeight (static_cast<float> (layout.getConstant ("READOUT FONT SIZE")));
    lastParamLabel->setFont (readoutFont);
    lastValueLabel->setFont (readoutFont);
    resized();
    repaint();
}

//==============================================================================
void CVIAudioProcessorEditor::timerCallback()
{
    tick (getMouseXYRelative(), juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());
}

void CVIAudioProcessorEditor::tick (juce::Point<int> mousePosition, bool anyMouseButtonDown)
{
    updateCrossOuts();

    // While a button is held the readout stays on the knob being dragged.
    if (! anyMouseButtonDown)
        updateHover (mousePosition);

    updateReadout();
    updateVoiceButtons();
}

void CVIAudioProcessorEditor::updateCrossOuts()
{
    const auto voiceCount = currentVoiceCount();
    voice1OverlayX->setVisible (voiceCount == 1);
    voice2OverlayX->setVisible (voiceCount == 2);
}

void CVIAudioProcessorEditor::updateHover (juce::Point<int> mousePosition)
{
    // The first entry wins where hover areas overlap.
    for (auto& entry : readouts)
    {
        if (entry.hoverRect.contains (mousePosition))
        {
            currentReadout = &entry;
            lastParamLabel->setText (juce::String (entry.displayName), juce::dontSendNotification);
            return;
        }
    }
}

void CVIAudioProcessorEditor::updateReadout()
{
    if (currentReadout == nullptr)
        return;

    const auto& entry = *currentReadout;
    waveShapeDraw->setVisible (entry.isShape);

    if (entry.isShape)
    {
        const auto value = ownerProcessor.shapeParams[static_cast<size_t> (entry.voiceIndex)]->get();

        // Written as "not equal" so that a NaN on either side counts as a change.
        if (! (value == waveShapeDraw->shapePosition))
        {
            waveShapeDraw->shapePosition = value;
            waveShapeDraw->repaint();
        }

        lastValueLabel->setText ({}, juce::dontSendNotification);
    }
    else
    {
        lastValueLabel->setText (entry.knob->getValueText() + entry.knob->getTextValueSuffix(),
                                 juce::dontSendNotification);
    }
}

void CVIAudioProcessorEditor::updateVoiceButtons()
{
    const auto voiceCount = currentVoiceCount();

    for (int n = 1; n <= 3; ++n)
    {
        auto& button = *voiceButtons[static_cast<size_t> (n - 1)];
        const bool shouldBeOn = voiceCount == n;

        // Mirrors the parameter without a click notification, so nothing is written back.
        if (button.getToggleState() != shouldBeOn)
            button.setToggleState (shouldBeOn, juce::dontSendNotification);
    }
}

//==============================================================================
void CVIAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    for (size_t k = 0; k < voiceButtons.size(); ++k)
    {
        if (button != voiceButtons[k].get())
            continue;

        auto& voiceCount = *ownerProcessor.voiceCountParam;
        voiceCount.beginChangeGesture();
        voiceCount = static_cast<int> (k) + 1; // writes and informs the host only when the value differs
        voiceCount.endChangeGesture();
        return;
    }
}

//==============================================================================
void CVIAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown())
        return;

    // A press that lands on the editor itself (where no child covers it) arrives twice:
    // directly and through the editor's own listener for nested children. One menu is enough.
    if (event.originalComponent == this)
    {
        if (event.eventTime == lastOwnPressTime)
            return;
        lastOwnPressTime = event.eventTime;
    }

    auto menu = buildContextMenu();

    // Modal: the message loop (and with it every timer) keeps running while it is open.
    const auto result = menu.show();
    performMenuAction (result);
}

juce::PopupMenu CVIAudioProcessorEditor::buildContextMenu()
{
    juce::PopupMenu credits;
    credits.addItem (creditFontItem, "Font 'Hack' from Source Foundry", true, false);
    credits.addItem (creditJuceItem, "JUCE", true, false);
    credits.addItem (creditIppItem, "Intel IPP", true, false);
    credits.addItem (creditVstItem, "VST by Steinberg", true, false);

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);

    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff454545));
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff202020));
    lookAndFeel.setColour (juce::PopupMenu::textColourId, juce::Colours::ghostwhite);

    menu.addItem (resetAllItem, "Reset All to Default", true, false);
    menu.addItem (randomiseItem, "Fuck Me Up", true, false);
    menu.addItem (hauntItem, "Haunt Someone", false, false);
    menu.addSeparator();
    menu.addItem (honkItem, "Honk at a slow car", false, false);
    menu.addItem (joyItem, "Feel Pure Joy", false, false);
    menu.addSeparator();
    menu.addSubMenu ("Software We Use", credits, true);
    return menu;
}

void CVIAudioProcessorEditor::performMenuAction (int itemId)
{
    auto& storage = *ownerProcessor.instanceStorage;

    switch (itemId)
    {
        case resetAllItem:
            storage.resetRequested.store (true);
            break;
        case randomiseItem:
            storage.randomiseRequested.store (true);
            break;
        case creditFontItem:
        case creditJuceItem:
        case creditIppItem:
        case creditVstItem:
            creditLinks[static_cast<size_t> (itemId - creditFontItem)].launchInDefaultBrowser();
            break;
        default:
            break; // dismissed (0) or a disabled item
    }
}

//==============================================================================
bool CVIAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return ! files.isEmpty();
}

void CVIAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    // A refused file changes nothing; an accepted one re-lays the editor through Layout::changed.
    layout.loadDroppedFile (files);
}
