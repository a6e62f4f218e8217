// The two ways a file is packed: in memory, several at once, and as a stream
// for files too large to hold. Both give the same entry where they use the
// same encoder (LZMA, stored), a deflate stream inflates back with zlib, and
// both store what packing would not make smaller.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>
#include <filesystem>
#include <fstream>
#include <random>
#include "row_name.h"
#include "test_data.h"
#include "tools/mksfx/build_error.h"
#include "tools/mksfx/entry_checks.h"
#include "tools/mksfx/entry_packing.h"

namespace fs = std::filesystem;

namespace {

struct PackCase {
    const char* why;
    PackMethod method;
    bool compressible;
    uint16_t zipMethod;   // what both ways make of it
};

void PrintTo(const PackCase& row, std::ostream* out)
{
    *out << row.why;
}

class PackedFileTest : public ::testing::Test {
protected:
    fs::path path;

    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "entry-packing-test-XXXXXX").string();
        int handle = mkstemp(pattern.data());
        ASSERT_GE(handle, 0);
        close(handle);
        path = pattern;
    }
    void TearDown() override { fs::remove(path); }
};

class EntryPacking : public PackedFileTest, public ::testing::WithParamInterface<PackCase> {};

std::vector<uint8_t> bytesOf(const EntryData& data)
{
    std::vector<uint8_t> bytes;
    data.write([&](const uint8_t* piece, size_t count) { bytes.insert(bytes.end(), piece, piece + count); });
    return bytes;
}

std::vector<uint8_t> inflateRaw(const std::vector<uint8_t>& packed, size_t size)
{
    std::vector<uint8_t> out(size + 1);
    z_stream stream = {};
    inflateInit2(&stream, -15);
    stream.next_in = const_cast<uint8_t*>(packed.data());
    stream.avail_in = uInt(packed.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    int result = inflate(&stream, Z_FINISH);
    out.resize(result == Z_STREAM_END ? stream.total_out : 0);
    inflateEnd(&stream);
    return out;
}

TEST_P(EntryPacking, InMemoryAndStreamedAgree)
{
    Bytes sample = mixedSample(200000);
    if (!GetParam().compressible) {
        std::mt19937 random(3);
        for (uint8_t& byte : sample) byte = uint8_t(random());
    }
    std::ofstream(path, std::ios::binary).write((const char*)sample.data(), std::streamsize(sample.size()));
    InputFile file;
    openInput(file, path.string());
    std::vector<PackedFile> packed;
    packFiles({&file}, GetParam().method, 2, packed);
    EntryData inMemory = entryDataOf(packed[0]);
    EntryData streamed = streamedEntryData(file, GetParam().method);

    uint32_t crc = uint32_t(crc32(0, sample.data(), uInt(sample.size())));
    for (const EntryData* data : {&inMemory, &streamed}) {
        EXPECT_EQ(data->method, GetParam().zipMethod);
        EXPECT_EQ(data->crc32, crc);
        EXPECT_EQ(data->size, sample.size());
    }
    std::vector<uint8_t> memoryBytes = bytesOf(inMemory), streamBytes = bytesOf(streamed);
    if (GetParam().zipMethod == ZIP_METHOD_STORED) {
        EXPECT_EQ(memoryBytes, sample);
        EXPECT_EQ(streamBytes, sample);
    } else if (GetParam().zipMethod == ZIP_METHOD_DEFLATED) {
        // libdeflate in memory, zlib as a stream: different bytes, the same data.
        EXPECT_EQ(inflateRaw(memoryBytes, sample.size()), sample);
        EXPECT_EQ(inflateRaw(streamBytes, sample.size()), sample);
        EXPECT_LT(memoryBytes.size(), streamBytes.size()) << "libdeflate packs tighter than zlib";
    } else {
        EXPECT_EQ(memoryBytes, streamBytes);
        EXPECT_LT(memoryBytes.size(), sample.size());
    }
}

const PackCase PACK_CASES[] = {
    {"deflate", PACK_DEFLATE, true, ZIP_METHOD_DEFLATED},
    {"LZMA", PACK_LZMA, true, ZIP_METHOD_LZMA},
    {"store", PACK_STORE, true, ZIP_METHOD_STORED},
    {"deflate of noise stays stored", PACK_DEFLATE, false, ZIP_METHOD_STORED},
    {"LZMA of noise stays stored", PACK_LZMA, false, ZIP_METHOD_STORED},
};

INSTANTIATE_TEST_SUITE_P(Table, EntryPacking, ::testing::ValuesIn(PACK_CASES), rowName<PackCase>);

// A file that changes between the two passes of a streamed entry is refused,
// not written with a CRC of other bytes.
TEST_F(PackedFileTest, StreamedFileThatChangesIsRefused)
{
    std::ofstream(path, std::ios::binary) << std::string(5000, 'a');
    InputFile file;
    openInput(file, path.string());
    EntryData data = streamedEntryData(file, PACK_LZMA);
    {
        std::fstream change(path, std::ios::binary | std::ios::in | std::ios::out);
        change.seekp(100);
        change << 'b';
    }
    EXPECT_THROW(bytesOf(data), BuildError);
}

}  // namespace
