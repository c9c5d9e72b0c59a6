/*
 * Gives the tests small wrappers over files, folders, processes and environment variables, which
 * mostly report failure through their return value. Paths that arrive in Unix form pass through
 * HostPathToWindows before use. Two pieces touch shared state: LogPathForTest redirects
 * gInstallPaths.logPath, and WatchedCreateDirectory records into gFolderCreationWatch and takes
 * its orders from it. The descriptor check feeds that record.
 */
#include "test_support.h"

#include <sddl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "core/install_paths.h"

std::string EnvironmentValue(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

std::string HostPathToWindows(const std::string& unixPath)
{
    // Empty paths and those not starting with / come back unchanged, so a Windows path may be
    // passed too. "/tmp/a" becomes "Z:\tmp\a".
    if (unixPath.empty() || unixPath[0] != '/') return unixPath;
    std::string result = "Z:" + unixPath;
    for (char& c : result)
        if (c == '/') c = '\\';
    return result;
}

std::string FixturePath(const char* exeName)
{
    return HostPathToWindows(EnvironmentValue("UNINSTALL_FIXTURES_DIR")) + "\\" + exeName;
}

std::string UninstallerPath()
{
    return HostPathToWindows(EnvironmentValue("UNINSTALL_UNINSTALLER_EXE"));
}

int RunProcess(const std::string& commandLine, DWORD timeoutMs, DWORD* exitCode,
               const char* currentDirectory, bool hidden)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcessA takes a modifiable command line buffer, so it gets a copy rather than the
    // caller's const string.
    std::string writable = commandLine;
    if (!CreateProcessA(NULL, &writable[0], NULL, NULL, FALSE, hidden ? CREATE_NO_WINDOW : 0, NULL,
                        currentDirectory, &startup, &process))
        return kRunNotStarted;
    CloseHandle(process.hThread);
    DWORD waited = WaitForSingleObject(process.hProcess, timeoutMs);
    // A failed wait is treated like a timeout. TerminateProcess only starts the ending, so a
    // second wait of up to five seconds lets the process go before its files are touched again.
    // The caller's exitCode is left as it was.
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 5000);
        CloseHandle(process.hProcess);
        return kRunTimedOut;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    if (exitCode) *exitCode = code;
    return 0;
}

bool ReadWholeFile(const std::string& path, std::string* bytes)
{
    // Binary mode keeps CR LF as it is on disk, which IsLogRecordHead relies on. When the open
    // fails, the caller's string is not cleared.
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return false;
    bytes->clear();
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, got);
    fclose(file);
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose flushes what is still buffered, so a full disk may show only here. It stands before
    // ok so that the file is closed even after a short write.
    return fclose(file) == 0 && ok;
}

bool FileExists(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeDirectories(const std::string& path)
{
    if (DirectoryExists(path)) return true;
    size_t slash = path.find_last_of('\\');
    // Parents are made first, and an index of 2 or less means the parent is the drive root. For
    // "C:\tests\logs" the slash is at 8, so "C:\tests" is made; there it is at 2 and the recursion
    // stops.
    if (slash != std::string::npos && slash > 2) MakeDirectories(path.substr(0, slash));
    // The name may have appeared since the check above, so finding it already there is success.
    return CreateDirectoryA(path.c_str(), NULL) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::vector<std::string> MatchingPaths(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> paths;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\" + pattern).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return paths;
    do {
        std::string name = entry.cFileName;
        if (name != "." && name != "..") paths.push_back(folder + "\\" + name);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return paths;
}

void RemoveTestTree(const std::string& path)
{
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = entry.cFileName;
            if (name == "." || name == "..") continue;
            std::string child = path + "\\" + name;
            // A read-only attribute would make the deletion below fail.
            SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            // A directory link is removed as an entry by RemoveDirectoryA; recursing into it would
            // delete the contents of its target.
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveTestTree(child);
            else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryA(child.c_str());
            else
                DeleteFileA(child.c_str());
        } while (FindNextFileA(search, &entry));
        // The search must be closed before the folder is removed, since an open search handle can
        // keep the folder in place.
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

std::string LogPathForTest(const char* name)
{
    std::string dir = "C:\\tests\\logs";
    MakeDirectories(dir);
    std::string path = dir + "\\" + name + ".txt";
    // Drops what an earlier run left, so the test reads only its own records. The file itself is
    // not created here.
    DeleteFileA(path.c_str());
    snprintf(gInstallPaths.logPath, sizeof gInstallPaths.logPath, "%s", path.c_str());
    return path;
}

std::string AdminOnlyDescriptorProblem(PSECURITY_DESCRIPTOR descriptor)
{
    if (!descriptor) return "no descriptor at all (the folder would inherit the parent's)";
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(descriptor, &control, &revision)) return "unreadable descriptor";
    if (!(control & SE_DACL_PROTECTED)) return "not protected: entries of the parent would be inherited";
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = NULL;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) return "unreadable DACL";
    if (!present || !dacl) return "a null DACL lets everyone in";
    // Count and order both matter: SYSTEM must be entry 0 and Administrators entry 1, so the same
    // two entries swapped are reported as a problem.
    if (dacl->AceCount != 2) return "DACL has " + std::to_string(dacl->AceCount) + " entries, not 2";
    const WELL_KNOWN_SID_TYPE expected[] = {WinLocalSystemSid, WinBuiltinAdministratorsSid};
    const char* const names[] = {"SYSTEM", "Administrators"};
    for (int i = 0; i < 2; ++i) {
        ACCESS_ALLOWED_ACE* ace = NULL;
        if (!GetAce(dacl, i, (void**)&ace)) return "unreadable entry";
        if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) return "entry " + std::to_string(i) + " does not allow";
        if (ace->Mask != (DWORD)FILE_ALL_ACCESS) return std::string("entry for ") + names[i] + " is not full access";
        // SidStart is the first DWORD of a SID stored inside the entry, so its address serves as
        // the SID pointer.
        if (!IsWellKnownSid(&ace->SidStart, expected[i]))
            return "entry " + std::to_string(i) + " is not for " + names[i];
    }
    return "";
}

FolderCreationWatch gFolderCreationWatch;

BOOL WINAPI WatchedCreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES security)
{
    FolderCreationWatch& watch = gFolderCreationWatch;
    // Taken before the push, so the first call is 0. With plantFolders 1 and plantFiles 2, call 0
    // meets a folder, calls 1 and 2 meet files, and call 3 meets nothing planted.
    int call = (int)watch.paths.size();
    watch.paths.push_back(path);
    watch.descriptorProblems.push_back(
        security ? AdminOnlyDescriptorProblem(security->lpSecurityDescriptor) : "no security attributes");
    // A refused call has already been recorded above, but returns before anything is planted.
    if (watch.refuseWith) {
        SetLastError(watch.refuseWith);
        return FALSE;
    }
    if (call < watch.plantFolders) {
        CreateDirectoryA(path, NULL);
        WriteWholeFile(std::string(path) + "\\planted.txt", "planted");
    } else if (call < watch.plantFolders + watch.plantFiles) {
        WriteWholeFile(path, "planted");
    }
    // After planting, this real call finds the name taken and fails as it would after losing a
    // race, with the last error set by Windows itself.
    return CreateDirectoryA(path, security);
}

std::string Formatted(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // Output longer than 1023 characters is cut to fit the buffer.
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}
