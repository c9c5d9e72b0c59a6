// Other processes of a simulated machine, found by name or parent, and held still for a moment
// so that a test can look at them without racing them.
//   ProcessIdByImageName(image)        the first running process with that image name
//                                      (case-insensitive), or 0
//   ChildProcesses(parentId)           the running processes that parentId started, each as
//                                      "image (pid N)"
//   CountProcessesByImageName(image)   running processes with that image name (case-insensitive),
//                                      -1 when there is no process snapshot
//   ThreadHold                         every thread of a process but one, suspended and confirmed
//                                      stopped, until released (at the latest when the record goes)
//     Hold(processId, exceptThreadId)  suspends each thread of the process but exceptThreadId (0:
//                                      none) once and reads its context, which the system hands
//                                      out only once the thread has actually stopped; false (and
//                                      nothing held) when no thread could be held or one could
//                                      not be confirmed, Problem() says which
//     Release()                        resumes exactly the threads it suspended, once each
//     Held()                           how many threads it holds, each confirmed stopped
// A thread the process starts after Hold is not held.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

DWORD ProcessIdByImageName(const std::string& imageName);
std::vector<std::string> ChildProcesses(DWORD parentId);
int CountProcessesByImageName(const std::string& imageName);

class ThreadHold {
public:
    ThreadHold() = default;
    ~ThreadHold() { Release(); }
    ThreadHold(const ThreadHold&) = delete;
    ThreadHold& operator=(const ThreadHold&) = delete;

    bool Hold(DWORD processId, DWORD exceptThreadId);
    void Release();
    int Held() const { return (int)threads_.size(); }
    const std::string& Problem() const { return problem_; }

private:
    std::vector<HANDLE> threads_;
    std::string problem_;
};
