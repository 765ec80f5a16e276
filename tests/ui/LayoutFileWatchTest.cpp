// Dropped layout files and the watch on them, with real files in a temporary folder.
// Write times are set explicitly, so a coarse file-system clock cannot hide a change;
// most cases call the timer's callback directly as one tick, and one case lets the
// message loop run the real 62 ms timer.
#include "ui/Layout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The exact status text the layout holds after it falls back to the compiled-in description.
const std::string rejected = "Failed to load file, reset";

// Builds a taken layout text with the given size and one component. fileType defaults to the
// member a drop requires; an empty string omits it, and other strings test its case and type
// rules.
std::string layoutText (int width, int height, const std::string& fileType = R"("FileType":"LAYOUT",)")
{
    return "{" + fileType + R"("Constants":{"UI WIDTH":)" + std::to_string (width) + R"(,"UI HEIGHT":)" + std::to_string (height)
           + R"(},"Components":{"Dry Knob":{"bounds":{"x":1,"y":2,"w":3,"h":4}}}})";
}

// Counts the emissions of Layout::changed, so tests can tell one parse from a fallback that emits
// twice.
struct ChangeCounter : Signals::Trackable
{
    void onChanged() { ++count; }
    int count = 0;
};

class LayoutFileWatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A random suffix keeps separate runs from sharing or deleting each other's folder.
        folder = fs::temp_directory_path() / ("larkspire-watch-" + std::to_string (juce::Random::getSystemRandom().nextInt64()));
        fs::create_directories (folder);
        layout = std::make_unique<Layout> (storage);
        // Connected right after construction, so the compiled-in parse made by the constructor is
        // not counted.
        layout->changed.connect (&ChangeCounter::onChanged, &counter);
    }

    void TearDown() override
    {
        // The layout is destroyed first, which stops its file-watch timer before the watched
        // folder is removed.
        layout.reset();
        std::error_code ignored;
        // The error_code overload reports a failed clean-up there instead of throwing from
        // TearDown.
        fs::remove_all (folder, ignored);
    }

    /** Writes text and gives the file a write time of its own, one second after the last one set. */
    fs::path write (const fs::path& path, const std::string& text)
    {
        // The temporary stream is flushed and closed at the end of this statement. That happens
        // before the write time is set, so closing cannot overwrite the chosen time.
        std::ofstream (path, std::ios::binary | std::ios::trunc) << text;
        // Times start 24 hours in the past and each write adds one second. Two successive writes
        // therefore always differ in time, whatever the file system's clock resolution.
        nextTime += std::chrono::seconds (1);
        fs::last_write_time (path, nextTime);
        return path;
    }

    // Goes through UTF-8, so non-ASCII characters in the path reach juce::String unchanged.
    static juce::String jucePath (const fs::path& p) { return juce::String::fromUTF8 (p.u8string().c_str()); }

    // Passes every path in one StringArray, as a drag-and-drop would. It returns whether the
    // layout took the drop.
    bool drop (std::initializer_list<fs::path> paths)
    {
        juce::StringArray names;
        for (const auto& p : paths)
            names.add (jucePath (p));
        return layout->loadDroppedFile (names);
    }

    // The record lives in the shared InstanceStorage, not in the Layout. That lets it outlive one
    // layout and be seen by the next.
    WatchedLayoutFile* record() const { return storage->watchedLayoutFile.get(); }

    /** One tick of the file watch, counting the emissions it causes. */
    int tick()
    {
        const int before = counter.count;
        // Calling the callback directly runs one watch tick at once, without waiting for the 62 ms
        // timer.
        layout->timerCallback();
        return counter.count - before;
    }

    // 729×751 with 37 bounds is the compiled-in description. Every file written here has a single
    // component, so it can never match.
    bool showsCompiledIn() const { return layout->width == 729 && layout->height == 751 && layout->bounds.size() == 37u; }

    fs::path folder;
    std::shared_ptr<InstanceStorage> storage = std::make_shared<InstanceStorage>();
    std::unique_ptr<Layout> layout;
    ChangeCounter counter;
    fs::file_time_type nextTime = fs::file_time_type::clock::now() - std::chrono::hours (24);
};
} // namespace

TEST_F (LayoutFileWatch, ADropTakesOnlyTheFirstFileAndParsesItBeforeReturning)
{
    const auto first = write (folder / "first.json", layoutText (800, 600));
    const auto second = write (folder / "second.json", layoutText (300, 200));

    // A receiver applying the layout, as the editor's slot does.
    juce::Component editor;
    // Connected after the counter, so one emission reaches both. The editor's size then shows that
    // the layout was applied before drop returned.
    struct Applier : Signals::Trackable
    {
        void onChanged() { layout->applyTo (target, true, {}); }
        Layout* layout = nullptr;
        juce::Component* target = nullptr;
    } applier;
    applier.layout = layout.get();
    applier.target = &editor;
    layout->changed.connect (&Applier::onChanged, &applier);

    // Both files are dropped, but only the first counts. 800×600 must win over the second file's
    // 300×200.
    EXPECT_TRUE (drop ({ first, second }));
    EXPECT_EQ (counter.count, 1) << "a taken drop must parse once";
    EXPECT_TRUE (layout->status.empty());
    EXPECT_EQ (editor.getWidth(), 800) << "the editor was not rearranged before the drop returned";
    EXPECT_EQ (editor.getHeight(), 600);
    ASSERT_NE (record(), nullptr) << "no record of the dropped file";
    EXPECT_EQ (record()->path, first) << "the record must name the first file";
    EXPECT_EQ (record()->lastWriteTime, fs::last_write_time (first)) << "the record's write time was not read";
    EXPECT_EQ (tick(), 0) << "an unchanged file must not be parsed again";
}

TEST_F (LayoutFileWatch, DropsThatAreNoLayoutFilesAreRefusedAndChangeNothing)
{
    const auto good = write (folder / "good.json", layoutText (800, 600));
    ASSERT_TRUE (drop ({ good }));
    // Kept as a pointer, so the checks below catch a refused drop that installs a new record
    // object even with the same path.
    auto* const goodRecord = record();

    struct Case
    {
        const char* why;
        std::string text; // written to the dropped file unless the case names its own path
    };

    // A taken file must start directly with the object and end with it. Leading blanks, line ends,
    // a byte-order mark or trailing text are refused. FileType must be the exact member name with
    // the string "LAYOUT".
    const Case cases[] = {
        { "an empty file", "" },
        { "a leading blank", " " + layoutText (300, 200) },
        { "a leading line end", "\n" + layoutText (300, 200) },
        { "a byte-order mark", "\xEF\xBB\xBF" + layoutText (300, 200) },
        { "an opening brace and then no JSON", "{ this is not json" },
        { "trailing text after the object", layoutText (300, 200) + " x" },
        { "no FileType", layoutText (300, 200, "") },
        { "FileType in another case", layoutText (300, 200, R"("FileType":"layout",)") },
        { "the member name in another case", layoutText (300, 200, R"("filetype":"LAYOUT",)") },
        { "FileType not a string", layoutText (300, 200, R"("FileType":1,)") },
        { "a UTF-16 text", std::string ("\xFF\xFE{\0", 4) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        const auto path = write (folder / "dropped.json", c.text);
        const int before = counter.count;
        // The good file is listed second. Since only the first file counts, it must not rescue a
        // refused first file.
        EXPECT_FALSE (drop ({ path, good })) << "the drop was taken";
        EXPECT_EQ (counter.count, before) << "a refused drop parsed something";
        EXPECT_EQ (record(), goodRecord) << "a refused drop replaced the record";
        EXPECT_EQ (layout->width, 800) << "a refused drop changed the layout";
    }

    SCOPED_TRACE ("paths");
    EXPECT_FALSE (layout->loadDroppedFile ({})) << "an empty list";
    EXPECT_FALSE (layout->loadDroppedFile (juce::StringArray { "", jucePath (good) })) << "an empty first name";
    EXPECT_FALSE (drop ({ folder / "missing.json" })) << "a missing file";
    EXPECT_FALSE (drop ({ folder })) << "a folder";
    EXPECT_EQ (record(), goodRecord);
    EXPECT_EQ (record()->path, good);
}

TEST_F (LayoutFileWatch, ATakenFileThatTheParserRejectsIsWatchedAndReloadedOnceFixed)
{
    // UI HEIGHT is missing, so the parser rejects the text. FileType is "LAYOUT", though, so the
    // drop is taken and the file is watched.
    const auto path = write (folder / "layout.json", R"({"FileType":"LAYOUT","Constants":{"UI WIDTH":800}})");

    EXPECT_TRUE (drop ({ path })) << "a file with FileType LAYOUT must be taken";
    ASSERT_NE (record(), nullptr) << "the record must be installed although the parse fell back";
    EXPECT_EQ (layout->status, rejected);
    // The first emission comes from the fallback parse of the compiled-in description. The second
    // carries the rejected status.
    EXPECT_EQ (counter.count, 2) << "the fallback must emit twice";
    EXPECT_TRUE (showsCompiledIn()) << "the compiled-in layout must be in force";

    write (path, layoutText (800, 600));
    EXPECT_EQ (tick(), 1) << "the saved file was not read again";
    EXPECT_TRUE (layout->status.empty());
    EXPECT_EQ (layout->width, 800);
    EXPECT_EQ (layout->height, 600);
    EXPECT_EQ (record()->lastWriteTime, fs::last_write_time (path)) << "the new write time was not stored";
    EXPECT_EQ (tick(), 0);
}

TEST_F (LayoutFileWatch, AnyChangeOfTheWriteTimeReloadsAndAMissingFileIsLeftAlone)
{
    const auto path = write (folder / "layout.json", layoutText (800, 600));
    ASSERT_TRUE (drop ({ path }));

    // Saved unchanged with a new time: parsed and emitted again.
    write (path, layoutText (800, 600));
    EXPECT_EQ (tick(), 1) << "a new write time must parse the file again";

    // An earlier time counts as a change too.
    fs::last_write_time (path, fs::last_write_time (path) - std::chrono::hours (1));
    EXPECT_EQ (tick(), 1) << "an earlier write time must count as a change";

    // While the file is missing, a tick parses nothing and the record stays. That is why rewriting
    // the same path is picked up again.
    fs::remove (path);
    EXPECT_EQ (tick(), 0) << "a missing file must not be parsed";
    EXPECT_EQ (layout->width, 800) << "a missing file changed the layout";
    ASSERT_NE (record(), nullptr) << "a missing file removed the record";

    write (path, layoutText (500, 400));
    EXPECT_EQ (tick(), 1) << "the file written again was not read";
    EXPECT_EQ (layout->width, 500);

    // Invalid text falls back; the next valid save is read again.
    write (path, "{ broken");
    EXPECT_EQ (tick(), 2) << "an invalid save must fall back, emitting twice";
    EXPECT_EQ (layout->status, rejected);
    EXPECT_TRUE (showsCompiledIn());
    write (path, layoutText (640, 480));
    EXPECT_EQ (tick(), 1);
    EXPECT_EQ (layout->width, 640);
}

TEST_F (LayoutFileWatch, APathWithNonAsciiCharactersIsWatchedLikeAnyOther)
{
    // Path parts built from UTF-8 with characters beyond ASCII. They check that the recorded path
    // matches the file on disk exactly.
    const auto sub = folder / fs::u8path ("Lärkspur ✓ 层");
    fs::create_directories (sub);
    const auto path = write (sub / fs::u8path ("mise en page é.json"), layoutText (800, 600));

    ASSERT_TRUE (drop ({ path }));
    ASSERT_NE (record(), nullptr);
    EXPECT_EQ (record()->path, path) << "the path lost characters on its way from the framework";
    EXPECT_TRUE (fs::exists (record()->path));

    write (path, layoutText (500, 400));
    EXPECT_EQ (tick(), 1) << "the file was not read again through its recorded path";
    EXPECT_EQ (layout->width, 500);
}

TEST_F (LayoutFileWatch, ANewLayoutOnTheSameStorageStartsCompiledInUntilTheNextSave)
{
    const auto path = write (folder / "layout.json", layoutText (800, 600));
    ASSERT_TRUE (drop ({ path }));
    auto* const kept = record();

    // The editor closes and opens again: a new Layout shares the processor's storage.
    layout.reset();
    ASSERT_EQ (record(), kept) << "the record must outlive the layout";
    layout = std::make_unique<Layout> (storage);
    layout->changed.connect (&ChangeCounter::onChanged, &counter);

    EXPECT_TRUE (showsCompiledIn()) << "a new layout must start from the compiled-in description";
    EXPECT_EQ (tick(), 0) << "an unchanged watched file must not be read by the new layout";
    EXPECT_TRUE (showsCompiledIn());

    // The content is the same, but the write time is new. That is enough for the new layout to
    // read the watched file.
    write (path, layoutText (800, 600));
    EXPECT_EQ (tick(), 1);
    EXPECT_EQ (layout->width, 800) << "the dropped layout did not come back after a save";
}

TEST_F (LayoutFileWatch, TheRunningTimerReadsASavedFile)
{
    const auto path = write (folder / "layout.json", layoutText (800, 600));
    ASSERT_TRUE (drop ({ path }));
    write (path, layoutText (320, 240));

    // The message loop runs in 20 ms slices for at most five seconds. The loop ends early once the
    // 62 ms timer has read the saved 320×240 file.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (layout->width != 320 && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (layout->width, 320) << "the timer never read the saved file";
    EXPECT_EQ (layout->height, 240);
}
