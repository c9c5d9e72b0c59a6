/*
 * Finds processes through Toolhelp snapshots and holds another process's threads still. Each query
 * takes a snapshot of its own, so two calls can see different processes, and an id it returns may
 * belong to one that has since ended. ThreadHold::Hold suspends a thread, confirms that it stopped
 * and keeps its handle in threads_, the list that Release resumes and closes.
 */
#include "processes.h"

#include <tlhelp32.h>

#include "test_support.h"

namespace {

// A failed snapshot gives an empty list, which callers cannot tell from finding nothing.
std::vector<PROCESSENTRY32> RunningProcesses()
{
    std::vector<PROCESSENTRY32> processes;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return processes;
    PROCESSENTRY32 entry = {};
    // Process32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        processes.push_back(entry);
    CloseHandle(snapshot);
    return processes;
}

// SuspendThread only asks; a thread has stopped once the system can hand out its context. A
// 64-bit program reads a WOW64 thread's context through the WOW64 call.
bool ConfirmStopped(HANDLE thread, bool wow64Target)
{
#ifdef _WIN64
    if (wow64Target) {
        WOW64_CONTEXT context = {};
        context.ContextFlags = WOW64_CONTEXT_CONTROL;
        return Wow64GetThreadContext(thread, &context) != FALSE;
    }
#else
    (void)wow64Target;
#endif
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    return GetThreadContext(thread, &context) != FALSE;
}

// A process that cannot be opened counts as not WOW64, so its threads are confirmed through the
// plain context call.
bool IsWow64Target(DWORD processId)
{
    BOOL wow64 = FALSE;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return false;
    IsWow64Process(process, &wow64);
    CloseHandle(process);
    return wow64 != FALSE;
}

}  // namespace

DWORD ProcessIdByImageName(const std::string& imageName)
{
    for (const PROCESSENTRY32& entry : RunningProcesses())
        if (_stricmp(entry.szExeFile, imageName.c_str()) == 0) return entry.th32ProcessID;
    return 0;
}

std::vector<std::string> ChildProcesses(DWORD parentId)
{
    std::vector<std::string> children;
    // The second test leaves out a process listed as its own parent, as Windows lists process 0
    // with parent 0.
    for (const PROCESSENTRY32& entry : RunningProcesses())
        if (entry.th32ParentProcessID == parentId && entry.th32ProcessID != parentId)
            children.push_back(std::string(entry.szExeFile) + " (pid " + std::to_string(entry.th32ProcessID) + ")");
    return children;
}

int CountProcessesByImageName(const std::string& imageName)
{
    // Takes its own snapshot instead of using RunningProcesses, whose empty list would hide a
    // failure: here -1 is a failed snapshot and 0 is no match.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (_stricmp(entry.szExeFile, imageName.c_str()) == 0) ++count;
    CloseHandle(snapshot);
    return count;
}

bool ThreadHold::Hold(DWORD processId, DWORD exceptThreadId)
{
    // An earlier hold is let go first, so that a repeated call does not suspend the same threads
    // twice.
    Release();
    problem_.clear();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        problem_ = "no thread snapshot, error " + WindowsErrorText(GetLastError());
        return false;
    }
    bool wow64 = IsWow64Target(processId);
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        // A thread snapshot covers the whole system whatever process id it is given, so the owner
        // is filtered here.
        if (entry.th32OwnerProcessID != processId || entry.th32ThreadID == exceptThreadId) continue;
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION,
                                   FALSE, entry.th32ThreadID);
        // A thread that ended since the snapshot cannot be opened or suspended: nothing to hold.
        if (!thread) continue;
        if (SuspendThread(thread) == (DWORD)-1) {
            CloseHandle(thread);
            continue;
        }
        if (!ConfirmStopped(thread, wow64)) {
            // Saved at once, because GetExitCodeThread below can overwrite the last error.
            DWORD error = GetLastError();
            // A thread that ended after it was suspended has no context to give: Wine's server
            // answers STATUS_UNSUCCESSFUL (ERROR_GEN_FAILURE) for a thread no longer running.
            // It holds nothing, as one that ended before the snapshot was opened.
            DWORD exitCode = 0;
            if (GetExitCodeThread(thread, &exitCode) && exitCode != STILL_ACTIVE) {
                ResumeThread(thread);
                CloseHandle(thread);
                continue;
            }
            // This thread is still suspended, so it joins the list for the Release below to
            // resume.
            threads_.push_back(thread);
            problem_ = "thread " + std::to_string(entry.th32ThreadID) +
                       " suspended but not confirmed stopped, error " + WindowsErrorText(error);
            break;
        }
        threads_.push_back(thread);
    }
    CloseHandle(snapshot);
    if (problem_.empty() && threads_.empty())
        problem_ = "no thread of process " + std::to_string(processId) + " could be suspended";
    // One unconfirmed thread gives up the whole hold, so a false return leaves threads_ empty.
    if (!problem_.empty()) {
        Release();
        return false;
    }
    return true;
}

void ThreadHold::Release()
{
    for (HANDLE thread : threads_) {
        // Suspensions are counted: a thread that something else had already suspended once goes
        // from 2 back to 1 here and stays stopped.
        ResumeThread(thread);
        CloseHandle(thread);
    }
    threads_.clear();
}
