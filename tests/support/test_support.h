// Helpers shared by the test suites (tests may use the standard library freely).
//   EnvironmentValue(name)        a variable CTest passed in, or ""
//   HostPathToWindows(path)       a Unix path as Wine's Z: drive shows it
//   FixturePath(exeName)          a fixture program built beside the tests, as a Windows path
//   UninstallerPath()             the real uninstaller under test, as a Windows path
//   RunProcess(...)               runs a command line, waits at most timeoutMs, kills it after that
//   ReadWholeFile / WriteWholeFile / FileExists / DirectoryExists / MakeDirectories
//   MatchingPaths(folder, pattern) the full paths of folder's entries a wildcard pattern matches
//   LogPathForTest(name)          points the program's log at a fresh file of the test's own
//   Formatted(format, ...)        a record format of the product's filled in, as LogMessage does
//   AdminOnlyDescriptorProblem(d) "" when d is protected with exactly the SYSTEM and
//                                 Administrators full-access entries, else what is wrong
//   FolderCreationWatch, WatchedCreateDirectory   a CreateDirectoryA for the product's folder
//                                 seam: records every path and what is wrong with the descriptor
//                                 handed over, and can plant the folder (or a file of that name)
//                                 first, as a racing program would, or refuse the call
#pragma once
#include <windows.h>

#include <string>
#include <vector>

std::string EnvironmentValue(const char* name);
std::string HostPathToWindows(const std::string& unixPath);
std::string FixturePath(const char* exeName);
std::string UninstallerPath();

enum { kRunTimedOut = -2, kRunNotStarted = -1 };
// Returns 0 with the exit code filled, kRunNotStarted, or kRunTimedOut (the process is killed).
int RunProcess(const std::string& commandLine, DWORD timeoutMs, DWORD* exitCode,
               const char* currentDirectory = nullptr, bool hidden = true);

bool ReadWholeFile(const std::string& path, std::string* bytes);
bool WriteWholeFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool MakeDirectories(const std::string& path);
std::vector<std::string> MatchingPaths(const std::string& folder, const std::string& pattern);
// Removes a tree the test made itself (never follows links).
void RemoveTestTree(const std::string& path);

std::string LogPathForTest(const char* name);
std::string Formatted(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));

std::string AdminOnlyDescriptorProblem(PSECURITY_DESCRIPTOR descriptor);

struct FolderCreationWatch {
    std::vector<std::string> paths;              // every path the product asked for, in order
    std::vector<std::string> descriptorProblems; // AdminOnlyDescriptorProblem of each call's
    int plantFolders = 0;    // the first n names are made (with a file in them) before the call
    int plantFiles = 0;      // then the next n names are made as files before the call
    DWORD refuseWith = 0;    // when not 0, every call fails with this error and makes nothing
};
// The one watch WatchedCreateDirectory reports to; reset it before each use.
extern FolderCreationWatch gFolderCreationWatch;
BOOL WINAPI WatchedCreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES security);
