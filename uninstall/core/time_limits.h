// Time limits: every bound on a wait and every pause of the program, each with its reason.
//   WaitBounds, kProductWaitBounds
//                                how long a shutdown tool, the native helper, the worker's phases,
//                                the file clean-up and the outcome's report may take, and the
//                                product's values; the
//                                run takes its bounds from its hooks (RunHooks.bounds, in
//                                core/run_sequence.h), where a test shortens them
//   kStoppedProcessWaitMs        the wait for a child ended past its bound to be gone
//   kServiceShutdownPauseMs      the pause after the nine shutdown commands
//   kHelperFilesRetryMs, kHelperFilesRetryCount
//                                the retries of the helper's file and folder removal
//   kNoticeAckSleepMs, kNoticeAckSleepCount
//                                the uninstall notice's wait for a reader's ack
//   kSelfRemovalPauseSeconds     the self-removal script's pause before it removes anything
//   kRemoverExitWaitMs, kRemoverWalkMs
//                                the remover's wait for the uninstaller's end, and its walk's bound
//   kProgressPollMs, kProgressStepPauseMs
//                                the animation's look at the worker's step, its pause per percent
#pragma once
#include <windows.h>

struct WaitBounds {
    DWORD toolRunMs;       // one shutdown command (taskkill or sc)
    DWORD nativeHelperMs;  // the native helper's two Setup API phases
    DWORD workerMs;        // the worker's phases: past it the run ends without them
    DWORD fileCleanupMs;   // the preparation's file clean-up: past it the run goes on beside it
    DWORD outcomeReportMs; // the run's outcome to the event log: past it the run ends without it
};

constexpr WaitBounds kProductWaitBounds = {
    // A healthy tool ends within a tenth of a second; a minute is far past.
    .toolRunMs = 60 * 1000,
    // Room for several nodes whose drivers take tens of seconds to go.
    .nativeHelperMs = 5 * 60 * 1000,
    // The helper's, then ten minutes for the in-process phases and registry.
    .workerMs = 15 * 60 * 1000,
    // A file goes in about 0.4 ms: 750,000 files, or a slow disk.
    .fileCleanupMs = 5 * 60 * 1000,
    // A local call to the event log service answers within milliseconds.
    .outcomeReportMs = 10 * 1000,
};

// After TerminateProcess a process ends as soon as its threads are gone; five seconds is long.
constexpr DWORD kStoppedProcessWaitMs = 5000;

// The killed processes and the stopped services let go of their files before the clean-up.
constexpr DWORD kServiceShutdownPauseMs = 100;

// The image of a helper that has just ended stays mapped for a moment: five seconds in all.
constexpr DWORD kHelperFilesRetryMs = 10;
constexpr int kHelperFilesRetryCount = 500;

// The ack changes nothing afterwards: a reader already watching gets two short looks, no more.
constexpr DWORD kNoticeAckSleepMs = 1;
constexpr int kNoticeAckSleepCount = 2;

// The uninstaller has exited and let go of its own file before the script removes the install tree.
constexpr DWORD kSelfRemovalPauseSeconds = 2;

// The remover waits for the uninstaller's end, which comes a moment after the script starts: a
// minute is far past it. Then it removes what is left within the file clean-up's own bound.
constexpr DWORD kRemoverExitWaitMs = 60 * 1000;
constexpr DWORD kRemoverWalkMs = kProductWaitBounds.fileCleanupMs;

// The bar follows the worker's step within a frame, and is seen to climb (100 steps, 0.2 s).
constexpr DWORD kProgressPollMs = 10;
constexpr DWORD kProgressStepPauseMs = 2;
