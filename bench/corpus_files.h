// What the decoder benchmarks share: the corpus, read whole, and the clock.
#pragma once
#include <string>
#include <vector>

// The files of the corpus folder (argv[1], else the default one in the build
// tree, made first by make_corpus.py), in byte order of their names, without
// the COMPLETE mark. Exits with a message naming `program` when it cannot.
std::vector<std::vector<unsigned char>> readCorpus(int argc, char** argv, const char* program,
                                                   std::string* folder);

// Processor time of this thread: on a machine shared with other work, the
// time the thread waits for a core would otherwise count against whichever
// pass it fell on.
double threadSeconds();
