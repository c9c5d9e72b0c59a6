// Driver-package removal against Wine's Setup API: oemN.inf files placed in the prefix's INF
// folder, the real phase run, the folder checked afterwards.
//
// Wine's SetupOpenInfFileA with INF_STYLE_WIN4 refuses an INF whose [Version] section has no
// Signature, and its SetupUninstallOEMInfA with SUOI_FORCEDELETE deletes the .inf alone (a .pnf
// beside it stays).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver_packages.h"
#include "driver_store.h"
#include "install_log.h"
#include "test_support.h"

namespace {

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
        {0, PackageInfText("Tarveqwlan650"), true},
        {1, PackageInfText("Tarveqwlan620", "version"), true},
        {2, PackageInfText("Tarveqfilter", "VERSION"), true},
        {3, PackageInfText("Tarveqwlan650"), true},
        // A value that merely begins with the name.
        {4, InfText({"Class = Net", "CatalogFile = Tarveqwlan650.cat"}), true},
        // The name in another case, inside a value, or only outside the version section.
        {5, PackageInfText("tarveqwlan650"), false},
        {6, InfText({"DriverPackageDisplayName = OtherTarveqwlan650"}), false},
        {7, InfText({"Class = Net"}) + "\r\n[Models]\r\nDevice = Tarveqwlan650\r\n", false},
        // A value too long for the 256-byte field buffer, though it begins with the name.
        {8, InfText({"DriverPackageDisplayName = " + LongValue("Tarveqwlan650", 300)}), false},
        // Not an INF at all; an INF without a version section; a version section with no Signature.
        {9, std::string("MZ\x90\0\x03\0\0\0\x04\0\0\0\xff\xff\0\0Tarveqwlan650", 29), false},
        {12, "[Manufacturer]\r\nMaker = Tarveqwlan650\r\n", false},
        {13, InfText({"DriverPackageDisplayName = Tarveqwlan650"}, "Version", false), false},
        // Two packages named: removed under the first of them in table order.
        {14, InfText({"DriverPackageDisplayName = Tarveqfilter", "CatalogFile = Tarveqwlan620.cat"}), true},
        // Unrelated packages.
        {15, PackageInfText("OtherVendorNet"), false},
        {16, PackageInfText("Tarveq"), false},
        {17, PackageInfText("Tarveqwlan650"), true},
        {599, PackageInfText("Tarveqfilter"), true},
        {600, PackageInfText("Tarveqwlan650"), false},
    };
}

}  // namespace

TEST(DriverPackages, RemovesExactlyThePackagesFiles)
{
    RemoveOemInfs(0, 700);
    for (const Candidate& c : StoreContents()) ASSERT_TRUE(WriteOemInf(c.number, c.text)) << c.number;
    // A package under a name that is not of the oemN.inf form, and a .pnf beside a package.
    std::string otherName = InfFolder() + "\\tarveqwlan650.inf";
    ASSERT_TRUE(WriteWholeFile(otherName, PackageInfText("Tarveqwlan650")));
    std::string pnf = InfFolder() + "\\oem0.pnf";
    ASSERT_TRUE(WriteWholeFile(pnf, "PNF"));
    std::string log = LogPathForTest("driver_packages");

    RemoveDriverPackages();

    for (const Candidate& c : StoreContents()) EXPECT_EQ(!c.removed, OemInfExists(c.number)) << "oem" << c.number;
    EXPECT_TRUE(FileExists(otherName));
    EXPECT_TRUE(FileExists(pnf)) << "Wine's forced uninstall deletes the .inf only";
    std::vector<std::string> expected;
    for (const auto& removal : std::vector<std::pair<const char*, int>>{
             {"Tarveqwlan650", 0}, {"Tarveqwlan620", 1}, {"Tarveqfilter", 2}, {"Tarveqwlan650", 3},
             {"Tarveqwlan650", 4}, {"Tarveqwlan620", 14}, {"Tarveqwlan650", 17}, {"Tarveqfilter", 599}})
        expected.push_back(Formatted(kPackageRemovedRecord, removal.first, removal.second));
    EXPECT_EQ(expected, LogRecordTexts(log));
    DeleteFileA(otherName.c_str());
    DeleteFileA(pnf.c_str());
}

TEST(DriverPackages, FailedUninstallLeavesTheFileForTheNextMatchingPackage)
{
    // A read-only file cannot be deleted, so each package it names gives one failure record.
    RemoveOemInfs(0, 700);
    ASSERT_TRUE(WriteOemInf(5, InfText({"DriverPackageDisplayName = Tarveqwlan650",
                                        "CatalogFile = Tarveqfilter.cat"})));
    ASSERT_TRUE(SetFileAttributesA(OemInfPath(5).c_str(), FILE_ATTRIBUTE_READONLY));
    std::string log = LogPathForTest("delete_failed");

    RemoveDriverPackages();

    EXPECT_TRUE(OemInfExists(5));
    const std::string accessDenied = Formatted(kPackageNotRemovedRecord, (int)ERROR_ACCESS_DENIED);
    EXPECT_EQ((std::vector<std::string>{accessDenied, accessDenied}), LogRecordTexts(log));
    RemoveOemInfs(5, 5);
}

TEST(DriverPackages, EmptyStoreGivesNoRecord)
{
    RemoveOemInfs(0, 700);
    std::string log = LogPathForTest("empty_store");
    RemoveDriverPackages();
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
        {"package.inf", PackageInfText("Tarveqwlan620"), "version", kInfMatch},
        {"other.inf", PackageInfText("OtherVendorNet"), "version", kInfNoMatchingLine},
        {"signature_only.inf", "[Version]\r\nSignature = \"$Chicago$\"\r\n", "version", kInfNoMatchingLine},
        {"unsigned.inf", InfText({"DriverPackageDisplayName = Tarveqwlan620"}, "Version", false), "version",
         kInfCannotOpen},
        {"binary.inf", std::string("MZ\x90\0\x03\0\0\0Tarveqwlan620", 21), "version", kInfCannotOpen},
        // Wine opens no INF without a [Version] section in this style, so once a file opens its
        // version section is there: a missing section shows only under another section name.
        {"no_version.inf", "[Manufacturer]\r\nMaker = Tarveqwlan620\r\n", "version", kInfCannotOpen},
        {"package.inf", "", "DriverPackage", kInfNoSection},
        {"missing.inf", "", "version", kInfCannotOpen},
    };
    for (const Case& c : cases) {
        std::string path = dir + "\\" + c.file;
        if (!c.text.empty()) {
            ASSERT_TRUE(WriteWholeFile(path, c.text));
        }
        EXPECT_EQ(c.expected, InfMatchesPackage(c.section, "Tarveqwlan620", path.c_str())) << c.file;
    }
    const std::string tooLong = "C:\\" + std::string(300, 'a') + ".inf";
    EXPECT_EQ(kInfNoFullPath, InfMatchesPackage("version", "Tarveqwlan620", tooLong.c_str()));
    RemoveTestTree(dir);
}
