// Raw deflate (RFC 1951) decoder. Pulls input through nextByte and hands its
// output through the 32 KiB window to EntryOutput (extract/entry_stream.h).
// One global decoder; never more than one stream in progress.
#pragma once

const unsigned WINDOW_SIZE = 32768;
const unsigned WINDOW_ALLOCATION = 32776;

const int INFLATE_OK = 0;
const int INFLATE_BAD_DATA = 1;
const int INFLATE_BAD_BLOCK = 2;  // block type 3, or an over-subscribed code

// The sliding window: WINDOW_ALLOCATION zero-filled bytes, allocated once by
// start-up and never cleared between streams.
extern unsigned char* inflateWindow;

// Decodes one stream to its final block. The caller sets up the input and the
// output (file mode or memory mode) first.
int decodeStream();

// Supplied by the program that links the decoder (the stub: LocalAlloc and a
// "not enough memory" box that unwinds; native tests: the C heap).
void* allocateDecodeTable(unsigned bytes);  // zero-filled, or null
void releaseDecodeTable(void* block);
[[noreturn]] void reportNoMemory();
