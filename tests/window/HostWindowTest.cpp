// host_window_test: the built Larkspire.vst3 loaded with JUCE's hosting classes, its
// editor opened in a host window on an X display (Xvfb in the tests), photographed with
// ImageMagick's `import`. Checks the editor's size and that the picture is not blank.
//
// This program hosts the plug-in like a DAW does, so it links JUCE with VST3 hosting and
// not the plug-in's shared code: the plug-in brings its own copy of everything.
//
// Usage: host_window_test --screenshots <folder>
//        host_window_test --photographer <folder>
//
// With --photographer, someone else takes the picture: the Windows build runs under Wine,
// where this program cannot start ImageMagick. It then writes the editor's screen area
// ("x y width height") to <folder>/editor-area.txt once the editor has shown, and keeps
// the window open until <folder>/screenshot-taken appears (at most 60 s).
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "PluginLoader.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <string>

namespace
{
/** Mean and standard deviation of the pixels' luminance, 0 to 255. */
std::pair<double, double> luminanceSpread (const juce::Image& image)
{
    double sum = 0.0, sumSquares = 0.0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            const double l = 0.299 * c.getRed() + 0.587 * c.getGreen() + 0.114 * c.getBlue();
            sum += l;
            sumSquares += l * l;
        }
    }
    const double n = static_cast<double> (image.getWidth()) * image.getHeight();
    const double mean = sum / n;
    return { mean, std::sqrt (std::max (0.0, sumSquares / n - mean * mean)) };
}

class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::Component* content)
        : juce::DocumentWindow ("Larkspire (hosted)", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (0);
        setContentNonOwned (content, true);
        setTopLeftPosition (60, 60);
        setVisible (true);
        toFront (true);
    }

    void closeButtonPressed() override {}
};
} // namespace

class HostWindowTestApp : public juce::JUCEApplication, private juce::Timer
{
public:
    const juce::String getApplicationName() override { return "host_window_test"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        const auto args = juce::StringArray::fromTokens (commandLine, true);
        auto argument = [&args] (const char* name)
        {
            const auto i = args.indexOf (name);
            return i >= 0 && i + 1 < args.size() ? args[i + 1].unquoted() : juce::String();
        };
        const auto here = juce::File::getCurrentWorkingDirectory();
        if (const auto photographer = argument ("--photographer"); photographer.isNotEmpty())
        {
            photographerFolder = here.getChildFile (photographer);
        }
        else
        {
            const auto screenshots = argument ("--screenshots");
            shotFolder = here.getChildFile (screenshots.isNotEmpty() ? screenshots : juce::String ("screenshots"));
            shotFolder.createDirectory();
        }

        juce::String error;
        instance = loader.create (larkspire::host::PluginFormatKind::vst3, 48000.0, 512, error);
        if (instance == nullptr)
            return fail ("the VST3 did not instantiate: " + error.toStdString());
        check (instance->getName() == "Larkspire", "the hosted plug-in is called " + instance->getName().toStdString());
        instance->prepareToPlay (48000.0, 512);

        editor.reset (instance->createEditorIfNeeded());
        if (editor == nullptr)
            return fail ("the plug-in opened no editor");

        // The pointer rests outside the window (a virtual display starts it in the middle of
        // the screen, over a knob), so the picture shows the editor as it first paints,
        // with nothing hovered.
        juce::Desktop::setMousePosition ({ 5, 5 });
        window = std::make_unique<HostWindow> (editor.get());
        startTimer (1500);
    }

    void shutdown() override
    {
        window.reset();
        editor.reset();
        if (instance != nullptr)
            instance->releaseResources();
        instance.reset();
    }

    void systemRequestedQuit() override { quit(); }

private:
    void timerCallback() override
    {
        if (waitingForPhotographer)
            return waitForPhotographer();

        stopTimer();

        check (editor->getWidth() == 729 && editor->getHeight() == 751,
               "the hosted editor is " + std::to_string (editor->getWidth()) + "x" + std::to_string (editor->getHeight()) + ", not 729x751");

        const auto area = editor->getScreenBounds();

        if (photographerFolder != juce::File())
            return callPhotographer (area);

        const auto file = shotFolder.getChildFile ("hosted-vst3.png");
        file.deleteFile();
        juce::ChildProcess import;
        const juce::StringArray command { "import", "-window", "root", "-crop", juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY()), "+repage", file.getFullPathName() };
        const bool shot = import.start (command, 0) && import.waitForProcessToFinish (15000) && import.getExitCode() == 0;
        check (shot, "the screenshot could not be taken");

        if (shot)
        {
            const auto image = juce::ImageFileFormat::loadFrom (file);
            check (image.isValid(), "the screenshot does not decode");
            if (image.isValid())
            {
                const auto [mean, spread] = luminanceSpread (image);
                std::cout << "    screenshot " << image.getWidth() << "x" << image.getHeight()
                          << ", luminance mean " << mean << ", standard deviation " << spread << std::endl;
                check (spread > 20.0, "the hosted editor's screenshot is blank or nearly uniform");
            }
        }

        finish();
    }

    /** Tells the photographer where the editor is, then polls for the picture being taken. */
    void callPhotographer (juce::Rectangle<int> area)
    {
        photographerFolder.createDirectory();
        photographerFolder.getChildFile ("screenshot-taken").deleteFile();
        const auto written = photographerFolder.getChildFile ("editor-area.txt")
                                 .replaceWithText (juce::String (area.getX()) + " " + juce::String (area.getY()) + " "
                                                   + juce::String (area.getWidth()) + " " + juce::String (area.getHeight()) + "\n");
        check (written, "the editor's area could not be written for the photographer");

        if (! written)
            return finish();

        waitingForPhotographer = true;
        photographerDeadline = juce::Time::getMillisecondCounter() + 60000;
        startTimer (100);
    }

    void waitForPhotographer()
    {
        if (photographerFolder.getChildFile ("screenshot-taken").existsAsFile())
        {
            stopTimer();
            return finish();
        }

        if (juce::Time::getMillisecondCounter() > photographerDeadline)
        {
            stopTimer();
            fail ("the photographer did not take the screenshot within 60 s");
        }
    }

    void check (bool ok, const std::string& whatBroke)
    {
        if (ok)
            ++passed;
        else
        {
            ++failed;
            std::cout << "[ FAIL ] " << whatBroke << std::endl;
        }
    }

    void fail (const std::string& whatBroke)
    {
        check (false, whatBroke);
        finish();
    }

    void finish()
    {
        std::cout << "hosted editor: " << passed << " passed, " << failed << " failed" << std::endl;
        setApplicationReturnValue (failed == 0 ? 0 : 1);
        quit();
    }

    larkspire::host::PluginLoader loader;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
    juce::File shotFolder;
    juce::File photographerFolder;
    bool waitingForPhotographer = false;
    juce::uint32 photographerDeadline = 0;
    int passed = 0, failed = 0;
};

START_JUCE_APPLICATION (HostWindowTestApp)
