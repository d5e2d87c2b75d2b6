// The parts of the Windows program below the windows: the command line,
// the texts' encoding, the version resource.
#include "application.h"
#include "console.h"
#include "text.h"
#include "version.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace offtide::win32 {
namespace {

using Args = std::vector<std::string>;

// One raw command line and the arguments expected of it, in order. The program's own path is not
// among them, so a line that holds nothing else expects an empty list.
struct CommandLineCase {
    const wchar_t* line;
    Args expected;
};

class Arguments : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(Arguments, PathDroppedRestAsUtf8)
{
    EXPECT_EQ(ArgumentsOf(GetParam().line), GetParam().expected);
}

// The second path is dropped whole because its quotes keep the blank in Program Files from ending
// it. In the third line tabs separate as blanks do, and the two trailing blanks add no empty
// fourth argument. In the fourth, the quote after the backslash closes the quoted part, so a, the
// backslash and b join into one argument.
INSTANTIATE_TEST_SUITE_P(Lines, Arguments, ::testing::Values(
    CommandLineCase{L"offtide.exe", {}},
    CommandLineCase{L"\"C:\\Program Files\\Offtide\\offtide.exe\" reboot 0 1", {"reboot", "0", "1"}},
    CommandLineCase{L"Z:\\offtide.exe\tshut\t1\t30  ", {"shut", "1", "30"}},
    // Quotes keep blanks (the keyword then matches nothing); a backslash
    // before a quote is an ordinary character, unlike CommandLineToArgvW.
    CommandLineCase{L"o.exe \"shut \" 1 \"a\\\"b", {"shut ", "1", "a\\b"}},
    // UTF-16 to UTF-8, surrogate pairs included (wchar_t is 16 bits here).
    CommandLineCase{L"o.exe \u5173\u673A \U0001F600", {"\xE5\x85\xB3\xE6\x9C\xBA", "\xF0\x9F\x98\x80"}}));

TEST(Utf8, RoundTripsThroughUtf16)
{
    // The sample has UTF-8 sequences of each length: a blank takes one byte, \xC2\xA9 two, each
    // Chinese character three and the last character four, which becomes a surrogate pair in
    // UTF-16. The characters typed directly match only if the compiler takes narrow strings as
    // UTF-8.
    const std::string text = "设定   \xC2\xA9 \xF0\x9F\x98\x80";
    EXPECT_EQ(Widen(text), L"设定   \u00A9 \U0001F600");
    EXPECT_EQ(Narrow(Widen(text)), text);
}

// Looks up one string of the version block and gives an empty one when it is missing, so the
// comparison fails instead of reading a null pointer. The table name in the path has to match the
// one in the resource. value points into block; returning a wstring copies the text out.
std::wstring VersionString(const std::vector<char>& block, const wchar_t* name)
{
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
        return {};
    return value;
}

// Redirected to a file or a pipe, a line is its UTF-8 bytes, which hold
// Chinese: where it goes says "UTF-8", so the line keeps the chosen language.
TEST(Console, RedirectedLinesAreUtf8)
{
    wchar_t dir[MAX_PATH];
    wchar_t path[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, dir), 0u);
    ASSERT_NE(GetTempFileNameW(dir, L"oft", 0, path), 0u);
    const HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const HANDLE before = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, file);
    const std::string charset = offtide::win32::ConsoleCharset(offtide::win32::ConsoleStream::Error);
    const bool said = offtide::win32::SayOnConsole("剩余 1 分钟", offtide::win32::ConsoleStream::Error);
    SetStdHandle(STD_ERROR_HANDLE, before);
    EXPECT_EQ(charset, "UTF-8");
    EXPECT_TRUE(said);
    char bytes[64] = {};
    DWORD read = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    EXPECT_TRUE(ReadFile(file, bytes, sizeof bytes, &read, nullptr));
    EXPECT_EQ(std::string(bytes, read), "剩余 1 分钟\r\n");
    CloseHandle(file);
}

TEST(Resources, VersionInfoNamesTheProduct)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const DWORD size = GetFileVersionInfoSizeW(self, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(self, 0, size, block.data()));
    EXPECT_EQ(VersionString(block, L"ProductName"), L"Offtide");
    EXPECT_EQ(VersionString(block, L"FileVersion"), Widen(kVersion));
    EXPECT_EQ(VersionString(block, L"ProductVersion"), Widen(kVersion));
    EXPECT_EQ(VersionString(block, L"CompanyName"), Widen(kAuthors));
    EXPECT_EQ(VersionString(block, L"LegalCopyright"),
              L"Copyright \u00A9 " + Widen(kCopyrightYears) + L" " + Widen(kAuthors));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    const DWORD numbers = DWORD(OFFTIDE_VERSION_MAJOR) << 16 | DWORD(OFFTIDE_VERSION_MINOR);
    EXPECT_EQ(fixed->dwFileVersionMS, numbers);
    EXPECT_EQ(fixed->dwProductVersionMS, numbers);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
}

// The program's manifest (the test's resources are the program's), or
// nothing.
std::string Manifest()
{
    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    if (!found)
        return {};
    const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    return data ? std::string(data, SizeofResource(nullptr, found)) : std::string();
}

TEST(Resources, ManifestCarriesTheSameVersion)
{
    const std::string manifest = Manifest();
    ASSERT_FALSE(manifest.empty());
    const std::string identity = "name=\"Offtide\" version=\"" + std::to_string(OFFTIDE_VERSION_MAJOR) +
                                 "." + std::to_string(OFFTIDE_VERSION_MINOR) + ".0.0\"";
    EXPECT_NE(manifest.find(identity), std::string::npos) << manifest;
}

// Without its entry, a Windows newer than those listed runs the program as
// on the newest listed one (GetVersionEx says that one's version); a
// mistyped GUID fails the same way, silently.
TEST(Resources, ManifestListsEveryWindowsSinceSeven)
{
    const std::string manifest = Manifest();
    ASSERT_FALSE(manifest.empty());
    const std::string section = "<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">";
    const auto at = manifest.find(section);
    ASSERT_NE(at, std::string::npos) << manifest;
    const std::string listed = manifest.substr(at, manifest.find("</compatibility>", at) - at);
    struct Windows {
        const char* name;
        const char* id;
    };
    for (const Windows& windows : {Windows{"7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"},
                                   Windows{"8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"},
                                   Windows{"8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"},
                                   Windows{"10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}})
        EXPECT_NE(listed.find(std::string("<supportedOS Id=\"") + windows.id + "\"/>"), std::string::npos)
            << "Windows " << windows.name;
}

}  // namespace
}  // namespace offtide::win32
