// A temporary HOME for tests that touch the preferences file, so they never read or
// write the developer's own.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace larkspire_test
{
/**
    Points HOME (and so the preferences folder, HOME/.config/...) at a fresh, empty
    temporary folder for its lifetime and clears XDG_CONFIG_HOME, so the folder cannot be
    redirected elsewhere. The destructor restores both variables as they were (unset if
    they were unset) and deletes the folder with everything in it. Message thread or the
    test's own thread; not for use while another thread reads the environment.
*/
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("larkspire-home", "", false)),
          previousHome (read ("HOME")),
          previousXdg (read ("XDG_CONFIG_HOME"))
    {
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    ~ScopedTemporaryHome()
    {
        restore ("HOME", previousHome);
        restore ("XDG_CONFIG_HOME", previousXdg);
        folder.deleteRecursively();
    }

    ScopedTemporaryHome (const ScopedTemporaryHome&) = delete;
    ScopedTemporaryHome& operator= (const ScopedTemporaryHome&) = delete;

    /** The folder HOME points at while this object lives. */
    const juce::File& get() const { return folder; }

private:
    static std::optional<std::string> read (const char* name)
    {
        if (const char* value = std::getenv (name))
            return std::string (value);
        return std::nullopt;
    }

    static void restore (const char* name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    juce::File folder;
    std::optional<std::string> previousHome;
    std::optional<std::string> previousXdg;
};
} // namespace larkspire_test
