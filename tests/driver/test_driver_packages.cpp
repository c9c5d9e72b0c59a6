// Driver-package removal against Wine's Setup API: oemN.inf files placed in the prefix's INF
// folder, the real phase run, the folder checked afterwards.
//
// Wine's SetupOpenInfFileA with INF_STYLE_WIN4 refuses an INF whose [Version] section has no
// Signature, and its SetupUninstallOEMInfA with SUOI_FORCEDELETE deletes the .inf alone (a .pnf
// beside it stays).
#include <gtest/gtest.h>

#include <ctype.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver_packages.h"
#include "driver_store.h"
#include "install_log.h"
#include "test_support.h"

namespace {

// The three packages, by the program's names (held to their published ones in
// test_published_texts.cpp).
const std::string kWlan650 = kPackageNames[0], kWlan620 = kPackageNames[1], kFilter = kPackageNames[2];

std::string LowerCase(std::string text)
{
    for (char& c : text) c = (char)tolower((unsigned char)c);
    return text;
}

std::string LongValue(const std::string& start, size_t length)
{
    return start + std::string(length - start.size(), 'x');
}

struct Candidate {
    int number;
    std::string text;
    bool removed;
};

std::vector<Candidate> StoreContents()
{
    return {
        {0, PackageInfText(kWlan650), true},
        {1, PackageInfText(kWlan620, "version"), true},
        {2, PackageInfText(kFilter, "VERSION"), true},
        {3, PackageInfText(kWlan650), true},
        // A value that merely begins with the name.
        {4, InfText({"Class = Net", "CatalogFile = " + kWlan650 + ".cat"}), true},
        // The name in another case, inside a value, or only outside the version section.
        {5, PackageInfText(LowerCase(kWlan650)), false},
        {6, InfText({"DriverPackageDisplayName = Other" + kWlan650}), false},
        {7, InfText({"Class = Net"}) + "\r\n[Models]\r\nDevice = " + kWlan650 + "\r\n", false},
        // A value too long for the 256-byte field buffer, though it begins with the name.
        {8, InfText({"DriverPackageDisplayName = " + LongValue(kWlan650, 300)}), false},
        // Not an INF at all; an INF without a version section; a version section with no Signature.
        {9, std::string("MZ\x90\0\x03\0\0\0\x04\0\0\0\xff\xff\0\0", 16) + kWlan650, false},
        {12, "[Manufacturer]\r\nMaker = " + kWlan650 + "\r\n", false},
        {13, InfText({"DriverPackageDisplayName = " + kWlan650}, "Version", false), false},
        // Two packages named: removed under the first of them in table order.
        {14, InfText({"DriverPackageDisplayName = " + kFilter, "CatalogFile = " + kWlan620 + ".cat"}), true},
        // Unrelated packages: another one, and one whose name is where the three names begin.
        {15, PackageInfText("OtherVendorNet"), false},
        {16, PackageInfText(kWlan650.substr(0, 6)), false},
        {17, PackageInfText(kWlan650), true},
        {599, PackageInfText(kFilter), true},
        {600, PackageInfText(kWlan650), false},
    };
}

}  // namespace

TEST(DriverPackages, RemovesExactlyThePackagesFiles)
{
    RemoveOemInfs(0, 700);
    for (const Candidate& c : StoreContents()) ASSERT_TRUE(WriteOemInf(c.number, c.text)) << c.number;
    // A package under a name that is not of the oemN.inf form, and a .pnf beside a package.
    std::string otherName = InfFolder() + "\\" + LowerCase(kWlan650) + ".inf";
    ASSERT_TRUE(WriteWholeFile(otherName, PackageInfText(kWlan650)));
    std::string pnf = InfFolder() + "\\oem0.pnf";
    ASSERT_TRUE(WriteWholeFile(pnf, "PNF"));
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "driver_packages");

    RemoveDriverPackages(&journal);

    for (const Candidate& c : StoreContents()) EXPECT_EQ(!c.removed, OemInfExists(c.number)) << "oem" << c.number;
    EXPECT_TRUE(FileExists(otherName));
    EXPECT_TRUE(FileExists(pnf)) << "Wine's forced uninstall deletes the .inf only";
    std::vector<std::string> expected;
    for (const auto& removal : std::vector<std::pair<std::string, int>>{
             {kWlan650, 0}, {kWlan620, 1}, {kFilter, 2}, {kWlan650, 3},
             {kWlan650, 4}, {kWlan620, 14}, {kWlan650, 17}, {kFilter, 599}})
        expected.push_back(Formatted(kPackageRemovedRecord, removal.first.c_str(), removal.second));
    EXPECT_EQ(expected, LogRecordTexts(log));
    DeleteFileA(otherName.c_str());
    DeleteFileA(pnf.c_str());
}

TEST(DriverPackages, FailedUninstallLeavesTheFileForTheNextMatchingPackage)
{
    // A read-only file cannot be deleted, so each package it names gives one failure record.
    RemoveOemInfs(0, 700);
    ASSERT_TRUE(
        WriteOemInf(5, InfText({"DriverPackageDisplayName = " + kWlan650, "CatalogFile = " + kFilter + ".cat"})));
    ASSERT_TRUE(SetFileAttributesA(OemInfPath(5).c_str(), FILE_ATTRIBUTE_READONLY));
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "delete_failed");

    RemoveDriverPackages(&journal);

    EXPECT_TRUE(OemInfExists(5));
    const std::string accessDenied = Formatted(kPackageNotRemovedRecord, (int)ERROR_ACCESS_DENIED);
    EXPECT_EQ((std::vector<std::string>{accessDenied, accessDenied}), LogRecordTexts(log));
    RemoveOemInfs(5, 5);
}

TEST(DriverPackages, EmptyStoreGivesNoRecord)
{
    RemoveOemInfs(0, 700);
    RunJournal journal;
    std::string log = LogPathForTest(&journal, "empty_store");
    RemoveDriverPackages(&journal);
    EXPECT_FALSE(FileExists(log));
}

TEST(DriverPackages, InfMatchesPackageResults)
{
    const std::string dir = "C:\\tests\\infs";
    ASSERT_TRUE(MakeDirectories(dir));
    struct Case {
        const char* file;
        std::string text;
        const char* section;
        int expected;
    };
    const Case cases[] = {
        {"package.inf", PackageInfText(kWlan620), "version", kInfMatch},
        {"other.inf", PackageInfText("OtherVendorNet"), "version", kInfNoMatchingLine},
        {"signature_only.inf", "[Version]\r\nSignature = \"$Chicago$\"\r\n", "version", kInfNoMatchingLine},
        {"unsigned.inf", InfText({"DriverPackageDisplayName = " + kWlan620}, "Version", false), "version",
         kInfCannotOpen},
        {"binary.inf", std::string("MZ\x90\0\x03\0\0\0", 8) + kWlan620, "version", kInfCannotOpen},
        // Wine opens no INF without a [Version] section in this style, so once a file opens its
        // version section is there: a missing section shows only under another section name.
        {"no_version.inf", "[Manufacturer]\r\nMaker = " + kWlan620 + "\r\n", "version", kInfCannotOpen},
        {"package.inf", "", "DriverPackage", kInfNoSection},
        {"missing.inf", "", "version", kInfCannotOpen},
    };
    for (const Case& c : cases) {
        std::string path = dir + "\\" + c.file;
        if (!c.text.empty()) {
            ASSERT_TRUE(WriteWholeFile(path, c.text));
        }
        EXPECT_EQ(c.expected, InfMatchesPackage(c.section, kWlan620.c_str(), path.c_str())) << c.file;
    }
    const std::string tooLong = "C:\\" + std::string(300, 'a') + ".inf";
    EXPECT_EQ(kInfNoFullPath, InfMatchesPackage("version", kWlan620.c_str(), tooLong.c_str()));
    RemoveTestTree(dir);
}
