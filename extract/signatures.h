// The zip record signatures. The image holds only their last three
// bytes: a complete signature anywhere in the stub would confuse zip readers
// that scan the self-extractor, so the full ones are assembled at start-up.
#pragma once

enum ZipSignature {
    SIGNATURE_DESCRIPTOR = 0,     // 50 4B 07 08: data descriptor, spanning marker
    SIGNATURE_SINGLE_VOLUME = 1,  // 50 4B 30 30: single-volume spanning marker
    SIGNATURE_END_RECORD = 2,     // 50 4B 05 06
    SIGNATURE_CENTRAL = 3,        // 50 4B 01 02
    SIGNATURE_LOCAL = 4,          // 50 4B 03 04
    SIGNATURE_ZIP64_END = 5,      // 50 4B 06 06: ZIP64 end of central directory record
    SIGNATURE_ZIP64_LOCATOR = 6,  // 50 4B 06 07: its locator, in front of the end record
    SIGNATURE_COUNT = 7,
};

const unsigned SIGNATURE_SIZE = 4;

extern unsigned char zipSignatures[SIGNATURE_COUNT][SIGNATURE_SIZE];

void buildSignatures();
bool isSignature(const unsigned char* bytes, ZipSignature which);
