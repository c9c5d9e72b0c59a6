// The comparison that decides whether an open arrived at the fixed folder its path names.
#include <gtest/gtest.h>

#include <string>

#include "core/link_safe_open.h"
#include "machine_policy.h"

MACHINE_POLICY("LinkSafeOpen", "prefix:shared");

TEST(LinkSafeOpen, FinalPathNamesTheFixedPathOnlyWhenItIsThatPlace)
{
    struct Case {
        const wchar_t* finalPath;
        const wchar_t* fixedPath;
        bool same;
    };
    const Case cases[] = {
        {L"\\\\?\\C:\\Program Files (x86)\\TARVEQ", L"C:\\Program Files (x86)\\TARVEQ", true},
        // The file system compares names without case, and gives them as they are on the disk.
        {L"\\\\?\\C:\\program files (x86)\\Tarveq", L"C:\\Program Files (x86)\\TARVEQ", true},
        {L"C:\\links\\install", L"C:\\links\\install", true},
        {L"\\\\?\\UNC\\server\\share\\TARVEQ", L"\\\\server\\share\\TARVEQ", true},
        // A link at the folder or above it: the open arrived somewhere else.
        {L"\\\\?\\D:\\Program Files (x86)\\TARVEQ", L"C:\\Program Files (x86)\\TARVEQ", false},
        {L"\\\\?\\C:\\links\\outside", L"C:\\links\\rootlink", false},
        {L"\\\\?\\C:\\links\\outside\\sub", L"C:\\links\\rootlink\\sub", false},
        {L"\\\\?\\C:\\a\\TARVEQ\\inner", L"C:\\a\\TARVEQ", false},
        {L"\\\\?\\C:\\a\\TARVEQ", L"C:\\a\\TARVEQ\\inner", false},
        {L"\\\\?\\C:\\a\\TARVEQ2", L"C:\\a\\TARVEQ", false},
        {L"\\\\?\\UNC\\server\\share\\TARVEQ", L"C:\\server\\share\\TARVEQ", false},
        {L"\\\\?\\UNC\\server\\share\\TARVEQ", L"UNC\\server\\share\\TARVEQ", false},
        {L"\\\\?\\", L"", false},
        {L"", L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.same, IsFinalPathOf(c.finalPath, c.fixedPath))
            << testing::PrintToString(std::wstring(c.finalPath)) << " / "
            << testing::PrintToString(std::wstring(c.fixedPath));
    EXPECT_FALSE(IsFinalPathOf(nullptr, L"C:\\a"));
    EXPECT_FALSE(IsFinalPathOf(L"\\\\?\\C:\\a", nullptr));
}
