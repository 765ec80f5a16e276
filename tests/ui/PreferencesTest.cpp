// The preferences reader against real files, with HOME pointing at a fresh temporary folder.
#include "ui/Preferences.h"
#include "support/ScopedTemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace
{
// Each test gets a fresh temporary HOME. Members initialise in declaration order, so temporaryHome
// exists before home reads its path.
class PreferencesFile : public ::testing::Test
{
protected:
    // The expected file location is HOME/.config/Corvane/Larkspire_pref.json.
    fs::path folder() const { return home / ".config" / "Corvane"; }
    fs::path file() const { return folder() / "Larkspire_pref.json"; }

    void write (const std::string& text) const
    {
        // write creates the folder if needed and then replaces the file's contents byte for byte.
        // Binary mode keeps "\r\n" and the byte order mark intact, and the temporary stream closes
        // at the end of the statement.
        fs::create_directories (folder());
        std::ofstream (file(), std::ios::binary) << text;
    }

    larkspire_test::ScopedTemporaryHome temporaryHome;
    const fs::path home { temporaryHome.get().getFullPathName().toStdString() };
};
} // namespace

TEST_F (PreferencesFile, ThePathIsTheCorvaneFolderOfTheApplicationDataFolder)
{
    EXPECT_EQ (preferencesFileName, "Larkspire_pref.json");
    EXPECT_EQ (fs::path (preferencesFilePath()), file()) << "the path does not follow HOME/.config/Corvane";
}

TEST_F (PreferencesFile, AMissingFileIsCreatedEmptyWithItsFolderAndGivesNoValue)
{
    // A fresh HOME must not contain the folder yet, otherwise the creation checks below prove
    // nothing.
    ASSERT_FALSE (fs::exists (folder()));

    // The value -777 is a sentinel that shows whether a failed read left the value untouched.
    int value = -777;
    EXPECT_FALSE (readPreferenceInt ("FIRSTLAUNCH", value)) << "an empty new file must not give a value";
    EXPECT_EQ (value, -777) << "a failed read changed the value";
    EXPECT_TRUE (fs::is_directory (folder())) << "the folder was not created";
    ASSERT_TRUE (fs::is_regular_file (file())) << "the file was not created";
    EXPECT_EQ (fs::file_size (file()), 0u) << "the created file is not empty";

    // A second read leaves the existing (empty) file alone.
    EXPECT_FALSE (getPreferenceInt ("FIRSTLAUNCH", value));
    EXPECT_EQ (fs::file_size (file()), 0u);
}

TEST_F (PreferencesFile, ValuesAreReadOnlyFromAWholeObjectWithANumberOrBoolean)
{
    struct Case
    {
        const char* text;
        std::optional<int> expected; // nullopt: false and the value unchanged
    };

    // Numbers truncate toward zero and booleans give 1 or 0. 4294967297 is 2^32 + 1 and keeps only
    // its low bits, giving 1. The key is case-sensitive, the root must be a single whole object,
    // and trailing whitespace and a leading UTF-8 byte order mark are accepted.
    const Case cases[] = {
        { R"({"FIRSTLAUNCH": 0})", 0 },
        { R"({"FIRSTLAUNCH": 1})", 1 },
        { R"({"FIRSTLAUNCH": true})", 1 },
        { R"({"FIRSTLAUNCH": false})", 0 },
        { R"({"FIRSTLAUNCH": 2.9})", 2 },
        { R"({"FIRSTLAUNCH": -2.9})", -2 },
        { R"({"FIRSTLAUNCH": 4294967297})", 1 },
        { R"({"FIRSTLAUNCH": -7, "OTHER": "x"})", -7 },
        { "{\"FIRSTLAUNCH\": 3}\r\n\t \n", 3 },
        // Out-of-range fractions saturate instead of overflowing.
        { R"({"FIRSTLAUNCH": 1e12})", INT_MAX },
        { R"({"FIRSTLAUNCH": -1e12})", INT_MIN },
        { R"({"FIRSTLAUNCH": "1"})", std::nullopt },
        { R"({"FIRSTLAUNCH": null})", std::nullopt },
        { R"({"FIRSTLAUNCH": [1]})", std::nullopt },
        { R"({"FIRSTLAUNCH": {"a": 1}})", std::nullopt },
        { R"({"firstlaunch": 1})", std::nullopt },
        { R"({"OTHER": 1})", std::nullopt },
        { R"([{"FIRSTLAUNCH": 1}])", std::nullopt },
        { R"(1)", std::nullopt },
        { R"({"FIRSTLAUNCH": 1} x)", std::nullopt },
        { R"({"FIRSTLAUNCH": 1}{})", std::nullopt },
        { R"({"FIRSTLAUNCH": 1)", std::nullopt },
        { "\xEF\xBB\xBF{\"FIRSTLAUNCH\": 5}", 5 },
        { "", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Every case overwrites the same file, so no case sees data left over from another.
        write (c.text);

        int value = -777;
        const bool found = readPreferenceInt ("FIRSTLAUNCH", value);
        EXPECT_EQ (found, c.expected.has_value()) << "wrong result";
        EXPECT_EQ (value, c.expected.value_or (-777)) << "wrong value (or a failed read changed it)";

        int viaCopy = -777;
        // getPreferenceInt must give the same result and the same value as readPreferenceInt, for
        // hits and misses alike.
        EXPECT_EQ (getPreferenceInt ("FIRSTLAUNCH", viaCopy), found) << "the two entries disagree";
        EXPECT_EQ (viaCopy, value);
    }
}

TEST_F (PreferencesFile, AFolderThatCannotBeCreatedGivesNoValue)
{
    // ".config" is a plain file, so the Corvane folder cannot be made under it.
    std::ofstream (home / ".config") << "not a folder";

    // Both the folder and the file are impossible to create here, and the read must still just
    // report no value.
    int value = -777;
    EXPECT_FALSE (readPreferenceInt ("FIRSTLAUNCH", value));
    EXPECT_EQ (value, -777);
}
