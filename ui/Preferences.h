#pragma once

#include <string>

/**
    Reader of the per-user preferences file "Larkspire_pref.json" in the folder
    "Corvane" of the user's application-data folder (on Linux ~/.config, from HOME).

    The file is a JSON object of integer values. Nothing here writes values into it;
    a missing file is created empty together with its folder. Message thread.
*/

/** The preferences file's name, "Larkspire_pref.json". */
extern const std::string preferencesFileName;

/** The full path: the application-data folder, then "/Corvane/", then preferencesFileName. */
std::string preferencesFilePath();

/**
    Looks the key up (case-sensitive) in the preferences file. True when the file is one
    JSON object holding the key with a number or Boolean value, which is then stored in
    value (true 1, false 0, integers keep their low 32 bits, fractions truncated toward
    zero). Every failure gives false and leaves value unchanged; never throws. Creates
    the file, empty, and its folder when the file is missing.
*/
bool readPreferenceInt (const std::string& key, int& value);

/** The same as readPreferenceInt, taking its own copy of the key. */
bool getPreferenceInt (std::string key, int& value);
