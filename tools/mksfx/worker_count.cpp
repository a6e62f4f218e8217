/*
 * Picks the worker count. A valid MKSFX_THREADS wins; otherwise the processor count is used,
 * raised to 1 when unknown and capped at 64, or at 4 in a 32-bit build.
 */
#include "worker_threads.h"
#include "build_error.h"
#include "platform.h"

const unsigned MOST_WORKERS = 64;
const unsigned MOST_WORKERS_32_BIT = 4;

unsigned workerCount()
{
    std::string value;
    if (environmentVariable("MKSFX_THREADS", value)) {
        // The two-digit limit keeps stoul in range before the 1 to 64 test, so "064", "+8" and "
        // 8" are refused.
        if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(value) == 0 || std::stoul(value) > MOST_WORKERS)
            throw BuildError("MKSFX_THREADS must be a number of threads from 1 to 64, not \"" + value + "\"");
        return unsigned(std::stoul(value));
    }
    unsigned count = processorCount();
    if (count == 0) count = 1;
    if (count > MOST_WORKERS) count = MOST_WORKERS;
    if (sizeof(void*) == 4 && count > MOST_WORKERS_32_BIT) count = MOST_WORKERS_32_BIT;
    return count;
}
