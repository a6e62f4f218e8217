// Deterministic sample data for the decoder tests: text-like, structured
// binary, long runs and random bytes, mixed so that every block type and
// distances up to the whole window occur.
#pragma once
#include <random>
#include "stream_doubles.h"

inline Bytes mixedSample(size_t size, unsigned seed = 1)
{
    static const char* const words[] = {"deflate", "window", "the", "of", "entry", "archive",
                                        "Huffman", "code", "length", "distance", "block", "a",
                                        "stored", "and", "folder", "\n", ", ", ". "};
    std::mt19937 random(seed);
    Bytes data;
    data.reserve(size + 300);
    while (data.size() < size) {
        switch (random() % 4) {
        case 0:  // text
            for (int i = random() % 400; i > 0; --i) {
                const char* word = words[random() % (sizeof words / sizeof *words)];
                data.insert(data.end(), word, word + std::char_traits<char>::length(word));
                data.push_back(' ');
            }
            break;
        case 1:  // little-endian counters, as in tables of binaries
            for (uint32_t i = 0, v = random(); i < random() % 300; ++i, v += 12)
                for (int b = 0; b < 4; ++b) data.push_back(uint8_t(v >> (8 * b)));
            break;
        case 2:  // a run
            data.insert(data.end(), random() % 700, uint8_t(random()));
            break;
        default:  // noise, or a repeat from far back
            if (data.size() > 30000 && random() % 2) {
                size_t from = data.size() - 20000 - random() % 12000;
                for (unsigned i = 0, n = 50 + random() % 400; i < n; ++i) data.push_back(data[from + i]);
            } else {
                for (int i = random() % 500; i > 0; --i) data.push_back(uint8_t(random()));
            }
        }
    }
    data.resize(size);
    return data;
}
