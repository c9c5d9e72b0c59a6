// Helpers shared by the test suites (tests may use the standard library freely).
//   EnvironmentValue(name)        a variable CTest passed in, or ""
//   HostPathToWindows(path)       a Unix path as Wine's Z: drive shows it
//   FixturePath(exeName)          a fixture program built beside the tests, as a Windows path
//   UninstallerPath()             the real uninstaller under test, as a Windows path
//   RunProcess(...)               runs a command line, waits at most timeoutMs, kills it after that
//   ReadWholeFile / WriteWholeFile / FileExists / DirectoryExists / MakeDirectories
//   LogPathForTest(name)          points the program's log at a fresh file of the test's own
#pragma once
#include <windows.h>

#include <string>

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
// Removes a tree the test made itself (never follows links).
void RemoveTestTree(const std::string& path);

std::string LogPathForTest(const char* name);
