/*
 * Runs workers on Win32 threads and takes the processor count from GetSystemInfo. runOnWorkers
 * returns only after every thread it started has ended.
 */
#include "worker_threads.h"
#include <windows.h>
#include <vector>

unsigned processorCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return unsigned(info.dwNumberOfProcessors);
}

struct WorkerStart {
    void (*work)(void*);
    void* context;
};

// The thread entry unpacks the shared WorkerStart and calls the work on its context.
static DWORD WINAPI workerMain(LPVOID parameter)
{
    WorkerStart* start = static_cast<WorkerStart*>(parameter);
    start->work(start->context);
    return 0;
}

void runOnWorkers(unsigned count, void (*work)(void*), void* context)
{
    // start lives on this stack and is shared by every thread. It stays valid because each started
    // thread is waited for below before returning.
    WorkerStart start = {work, context};
    std::vector<HANDLE> threads;
    for (unsigned i = 1; i < count; ++i) {
        HANDLE thread = CreateThread(nullptr, 0, workerMain, &start, 0, nullptr);
        // Fewer threads only make the work slower, not different.
        if (thread) threads.push_back(thread);
    }
    work(context);
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
}
