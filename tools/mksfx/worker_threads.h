// Work spread over the processor's cores: the one place that starts threads.
// worker_threads_posix.cpp serves Linux, worker_threads_windows.cpp serves
// Windows (its C++ runtime has no std::thread); the build compiles one of them.
#pragma once

// The number of workers to run: MKSFX_THREADS when it is set (a number from
// 1 to 64), else one per processor; in a 32-bit builder at most 4, so that
// their buffers fit its address space. Throws BuildError for a bad value.
unsigned workerCount();

// The number of processors, as the system counts them.
unsigned processorCount();

// Runs work(context) on count threads at once, the calling thread one of
// them, and returns when every one has returned. work must not throw.
void runOnWorkers(unsigned count, void (*work)(void*), void* context);
