/*
 * Looks up an integer under a key in the per-user JSON preferences file, whose path is built from
 * the application-data folder. Any exception from creating, opening or parsing the file, or from
 * converting the value, is caught and reported as false, so callers only learn whether a value was
 * found.
 */
#include "ui/Preferences.h"

#include "ui/JsonInt.h"

#include <juce_core/juce_core.h>

#include <fstream>
#include <nlohmann/json.hpp>

const std::string preferencesFileName = "Larkspire_pref.json";

std::string preferencesFilePath()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName().toStdString()
           + "/Corvane/" + preferencesFileName;
}

bool readPreferenceInt (const std::string& key, int& value)
{
    try
    {
        const juce::File file (juce::String::fromUTF8 (preferencesFilePath().c_str()));

        // Creates the folder and an empty file when missing; an existing file is left as it is.
        (void) file.create();

        std::ifstream stream (file.getFullPathName().toStdString());
        // A freshly created empty file throws here and lands in the catch, so a first run returns
        // false.
        const auto document = nlohmann::json::parse (stream);

        if (document.is_object())
        {
            const auto member = document.find (key);

            if (member != document.end())
            {
                value = jsonToInt (*member);
                return true;
            }
        }
    }
    catch (...)
    {
    }

    return false;
}

bool getPreferenceInt (std::string key, int& value)
{
    return readPreferenceInt (key, value);
}
