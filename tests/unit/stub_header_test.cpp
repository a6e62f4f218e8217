#include <gtest/gtest.h>
#include <cstddef>
#include "base/stub_header.h"

// The builder patches raw bytes at these offsets; the stub reads the record.
// Both must agree with the packed layout.
TEST(StubHeaderLayout, FieldOffsetsMatchTheRecord)
{
    EXPECT_EQ(offsetof(StubHeader, stubCrc), STUB_OFFSET_STUB_CRC);
    EXPECT_EQ(offsetof(StubHeader, archiveOffset), STUB_OFFSET_ARCHIVE);
    EXPECT_EQ(offsetof(StubHeader, settingsOffset), STUB_OFFSET_SETTINGS);
    EXPECT_EQ(offsetof(StubHeader, endRecordOffset), STUB_OFFSET_END_RECORD);
    EXPECT_EQ(offsetof(StubHeader, totalUncompressed), STUB_OFFSET_TOTAL);
    EXPECT_EQ(offsetof(StubHeader, flags), STUB_OFFSET_FLAGS);
    EXPECT_EQ(offsetof(StubHeader, completeMark), STUB_OFFSET_COMPLETE_MARK);
    EXPECT_EQ(offsetof(StubHeader, entryPointRva), STUB_OFFSET_ENTRY_POINT);
}
