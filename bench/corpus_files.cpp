/*
 * Reads every file of the corpus folder whole, in name order, and gives the benchmarks a
 * per-thread processor clock. With no folder argument, the corpus script runs on the default
 * folder first, so the folder exists before it is listed.
 */
#include "corpus_files.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <time.h>

static void failReading(const char* program, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", program, what);
    std::exit(1);
}

std::vector<std::vector<unsigned char>> readCorpus(int argc, char** argv, const char* program,
                                                   std::string* folder)
{
    std::string dir = argc > 1 ? argv[1] : BENCH_DEFAULT_CORPUS;
    if (argc <= 1) {
        std::string command = std::string(BENCH_PYTHON " " BENCH_CORPUS_SCRIPT " '") + dir + "'";
        if (std::system(command.c_str()) != 0) failReading(program, "making the corpus failed");
    }
    *folder = dir;
    std::vector<std::string> names;
    DIR* listing = opendir(dir.c_str());
    if (!listing) failReading(program, "cannot open the corpus folder");
    // Every name starting with a dot, including "." and "..", is skipped along with the COMPLETE
    // mark.
    while (dirent* item = readdir(listing))
        if (item->d_name[0] != '.' && std::strcmp(item->d_name, "COMPLETE") != 0)
            names.push_back(item->d_name);
    closedir(listing);
    // readdir gives no fixed order, so sorting keeps each run's entries in the same sequence.
    std::sort(names.begin(), names.end());
    std::vector<std::vector<unsigned char>> files;
    for (const std::string& name : names) {
        FILE* file = std::fopen((dir + "/" + name).c_str(), "rb");
        // A file that will not open is left out without a message; only an empty result exits.
        if (!file) continue;
        std::vector<unsigned char> data;
        unsigned char chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) data.insert(data.end(), chunk, chunk + got);
        std::fclose(file);
        files.push_back(std::move(data));
    }
    if (files.empty()) failReading(program, "the corpus is empty");
    return files;
}

double threadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // For example, 2 s and 500000000 ns give 2.5.
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
