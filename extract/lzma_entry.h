// The stub's side of an LZMA entry (zip method 14): the decoder's window,
// allocated for the entry alone and freed after it.
#pragma once

// Decodes the current entry's data to its output: the zip header and the
// properties, then the stream, whose end marker bit 1 of the flags announces.
// Returns the decoder's result (LZMA_DECODE_OK or a failure).
int decodeLzmaEntry();

// Frees the window when an entry still holds it: for a run's unwind, which
// may leave in the middle of an entry.
void releaseLzmaWindow();
