// What Windows shows of each built module before a host loads it: the version resource
// that Explorer's Details tab and hosts read from the file, read here through the same
// Windows calls (GetFileVersionInfoW, VerQueryValueW). Built for Windows only.
#include "HostTestSupport.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winver.h>

#include <vector>

using namespace larkspire::host;

namespace
{

/** The file Windows reads: the module inside the VST3 bundle, or the VST2 module. */
juce::String moduleFile (PluginFormatKind kind)
{
    return kind == PluginFormatKind::vst3 ? juce::String (LARKSPIRE_VST3_BINARY) : juce::String (LARKSPIRE_VST2_PATH);
}

/** A module's version resource as Windows hands it out; empty if the file has none. */
class VersionResource
{
public:
    explicit VersionResource (const juce::String& file)
    {
        const auto path = file.toWideCharPointer();
        DWORD ignored = 0;
        const auto size = GetFileVersionInfoSizeW (path, &ignored);

        if (size == 0)
            return;

        data.resize (size);

        if (! GetFileVersionInfoW (path, 0, size, data.data()))
            data.clear();
    }

    bool exists() const { return ! data.empty(); }

    /** The fixed part (numbers and flags); nullptr if missing. */
    const VS_FIXEDFILEINFO* fixedInfo() const
    {
        void* block = nullptr;
        UINT length = 0;

        if (! VerQueryValueW (data.data(), L"\\", &block, &length) || length < sizeof (VS_FIXEDFILEINFO))
            return nullptr;

        return static_cast<const VS_FIXEDFILEINFO*> (block);
    }

    /** A string of the first language the resource lists ("CompanyName", ...); empty if missing. */
    juce::String text (const char* name) const
    {
        void* block = nullptr;
        UINT length = 0;

        if (! VerQueryValueW (data.data(), L"\\VarFileInfo\\Translation", &block, &length) || length < 4)
            return {};

        const auto* language = static_cast<const WORD*> (block);
        const auto hex = [] (WORD word)
        { return juce::String::toHexString (word).paddedLeft ('0', 4); };
        const auto query = "\\StringFileInfo\\" + hex (language[0]) + hex (language[1]) + "\\" + name;

        if (! VerQueryValueW (data.data(), query.toWideCharPointer(), &block, &length) || length == 0)
            return {};

        return juce::String (static_cast<const wchar_t*> (block));
    }

private:
    std::vector<char> data;
};

class WindowsModuleFile : public ::testing::TestWithParam<PluginFormatKind>
{
};

INSTANTIATE_TEST_SUITE_P (Modules, WindowsModuleFile, ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::vst2), FormatName());

} // namespace

TEST_P (WindowsModuleFile, CarriesTheVersionCompanyProductAndCopyrightThatExplorerShows)
{
    const VersionResource resource (moduleFile (GetParam()));
    ASSERT_TRUE (resource.exists()) << moduleFile (GetParam()) << " has no version resource";

    const auto* fixed = resource.fixedInfo();
    ASSERT_NE (fixed, nullptr) << "no fixed file information";
    EXPECT_EQ (fixed->dwSignature, 0xfeef04bdu);
    EXPECT_EQ (fixed->dwFileVersionMS, 0x00010000u) << "file version 1.0";
    EXPECT_EQ (fixed->dwFileVersionLS, 0x00000000u) << "file version .0.0";
    EXPECT_EQ (fixed->dwProductVersionMS, 0x00010000u) << "product version 1.0";
    EXPECT_EQ (fixed->dwProductVersionLS, 0x00000000u) << "product version .0.0";
    EXPECT_EQ (fixed->dwFileType, (DWORD) VFT_DLL);
    EXPECT_EQ (fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug, pre-release or patched flag";

    const bool vst3 = GetParam() == PluginFormatKind::vst3;
    const std::pair<const char*, juce::String> expected[] = {
        { "CompanyName", "Corvane Industries" },
        { "ProductName", "Larkspire" },
        { "ProductVersion", "1.0.0" },
        { "FileVersion", "1.0.0" },
        { "FileDescription", vst3 ? "Larkspire VST3 plug-in" : "Larkspire VST2 plug-in" },
        { "OriginalFilename", vst3 ? "Larkspire.vst3" : "Larkspire.dll" },
    };

    for (const auto& [name, value] : expected)
        EXPECT_EQ (resource.text (name), value) << name;

    const auto copyright = resource.text ("LegalCopyright");
    EXPECT_TRUE (copyright.startsWith ("Copyright") && copyright.endsWith ("Corvane Industries")) << copyright;
}
