// Driver-package removal: oem0.inf to oem599.inf, recognised by their [version] section.
//   InfMatchesPackage(section, packageName, infPath)  0 match; -1 no matching line; -2 no full
//                                                     path; -3 not openable as INF; -4 no section
//   RemoveDriverPackages(journal)                     uninstalls each match, forcibly
//   kPackageNames                                     the three packages, in the order tried
//   kPackageRemovedRecord, kPackageNotRemovedRecord   its records (package and oem number; error)
#pragma once

enum {
    kInfMatch = 0,
    kInfNoMatchingLine = -1,
    kInfNoFullPath = -2,
    kInfCannotOpen = -3,
    kInfNoSection = -4,
};

enum { kPackageCount = 3 };
extern const char* const kPackageNames[kPackageCount];
constexpr char kPackageRemovedRecord[] = "Uninstall %s:%d\n";
constexpr char kPackageNotRemovedRecord[] = "Delete failed, error:%d\n";

int InfMatchesPackage(const char* section, const char* packageName, const char* infPath);
struct RunJournal;

void RemoveDriverPackages(RunJournal* journal);
