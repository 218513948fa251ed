// What pitcard.exe says of itself to Explorer and other programs (run under
// wine by scripts/windows.sh): its manifest and its version information,
// read back from the built program by the system's own resource reader.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/options.h"
#include "platform/win/wide.h"

namespace {

// Wide once here, since the resource and version calls below are the W forms; the narrow
// PITCARD_PROGRAM serves only the failure messages.
const std::wstring program = platform::win::wide(PITCARD_PROGRAM);

// A text of the version information's first string table.
std::wstring version_string(const std::vector<char>& info, const wchar_t* name) {
    // Will point into info's own bytes, so the text is copied out before returning.
    void* value = nullptr;
    UINT size = 0;
    // The key names one table by language and code page in hexadecimal, 0409 and 04B0; strings
    // kept only under another pair come back as "(none)".
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), key.c_str(), &value, &size) || size == 0) return L"(none)";
    // Reads up to the terminating null, which size counts too, so the result compares equal to a
    // plain literal.
    return std::wstring(static_cast<const wchar_t*>(value));
}

}  // namespace

TEST(WindowsProgramResource, ManifestAsksForLongPathsTheSupportedWindowsAndNoElevation) {
    // Mapped as data: none of the program's code runs and its imports are not loaded.
    HMODULE exe = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(exe, nullptr) << PITCARD_PROGRAM;
    // Id 1 is the manifest Windows applies when it starts an executable.
    HRSRC found = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(exe, found)));
    ASSERT_NE(bytes, nullptr);
    // Resource bytes have no terminating null, so the length comes from SizeofResource; the copy
    // must be made before FreeLibrary unmaps them.
    const std::string manifest(bytes, SizeofResource(exe, found));
    FreeLibrary(exe);
    for (const char* part : {
             "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>",
             "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
             "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",  // Windows 7
             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // Windows 10 and 11
             "version=\"1.0.0.0\"",
         })
        EXPECT_NE(manifest.find(part), std::string::npos) << part << "\n" << manifest;
}

TEST(WindowsProgramResource, VersionInformationNamesTheProductAndTheVersionItPrints) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0u) << PITCARD_PROGRAM;
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, info.data()));

    // The version --version prints, "pitcard 1.00".
    const std::string printed = std::string(version_text).substr(8, std::string(version_text).size() - 9);
    EXPECT_EQ(version_string(info, L"ProductName"), L"Pitcard Creator");
    EXPECT_EQ(version_string(info, L"FileVersion"), platform::win::wide(printed));
    EXPECT_EQ(version_string(info, L"ProductVersion"), platform::win::wide(printed));
    EXPECT_EQ(version_string(info, L"OriginalFilename"), L"pitcard.exe");
    EXPECT_NE(version_string(info, L"FileDescription").find(L"Pitcard"), std::wstring::npos);
    EXPECT_EQ(version_string(info, L"CompanyName"), L"the Pitcard Creator authors");
    // The licence's copyright line.
    const std::wstring copyright = version_string(info, L"LegalCopyright");
    EXPECT_EQ(copyright.rfind(L"Copyright (c) ", 0), 0u) << platform::win::narrow(copyright);
    EXPECT_EQ(copyright.substr(copyright.size() - 27), L"the Pitcard Creator authors");

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixed_size = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_size));
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);  // 1.0
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));
}

// The icon Explorer shows for the program: its first icon group, in the
// sizes Explorer asks for, each a picture of its own (the large one as PNG).
TEST(WindowsProgramResource, TheProgramCarriesItsIconInTheSizesExplorerShows) {
    HMODULE exe = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(exe, nullptr) << PITCARD_PROGRAM;
    HRSRC group = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    ASSERT_NE(group, nullptr);
    const auto* dir = static_cast<const unsigned char*>(LockResource(LoadResource(exe, group)));
    ASSERT_NE(dir, nullptr);
    // The group: reserved, type 1 (icon), a count, then 14 bytes an entry
    // (width, height with 0 for 256, ..., the icon's resource id last).
    const unsigned count = dir[4] | dir[5] << 8;
    std::vector<unsigned> sizes;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* entry = dir + 6 + 14 * i;
        sizes.push_back(entry[0] ? entry[0] : 256);
        const unsigned id = entry[12] | entry[13] << 8;
        HRSRC picture = FindResourceW(exe, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3) /* RT_ICON */);
        ASSERT_NE(picture, nullptr) << id;
        EXPECT_GT(SizeofResource(exe, picture), 40u);
    }
    FreeLibrary(exe);
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<unsigned>{16, 24, 32, 48, 256}));
}
