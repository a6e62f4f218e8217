// The AES part of bench-inflate: the same streams encrypted as AES-256
// entries (counter mode and authentication code), then decrypted in refills
// of 2048 bytes, inflated and checked as the stub does, beside inflate and
// CRC alone in the same run; and the key derivation's cost per entry.
#pragma once
#include <cstddef>
#include <vector>

struct BenchStream {
    const std::vector<unsigned char>* packed;  // raw deflate
    size_t size;                               // bytes it inflates to
};

void benchAesDecryption(const std::vector<BenchStream>& streams, int rounds);
