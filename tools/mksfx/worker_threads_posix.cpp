/*
 * Runs workers on std::thread: count-1 new threads plus the caller, all joined before returning. A
 * count of 0 or 1 uses only the caller.
 */
#include "worker_threads.h"
#include <thread>
#include <vector>

unsigned processorCount()
{
    return std::thread::hardware_concurrency();
}

void runOnWorkers(unsigned count, void (*work)(void*), void* context)
{
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < count; ++i) threads.emplace_back(work, context);
    work(context);
    for (std::thread& thread : threads) thread.join();
}
