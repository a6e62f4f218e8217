// The five zip record signatures the walker recognises. The image holds only
// their last three bytes, so that no complete signature occurs in it (a scan
// of the stub for archive records must never find one); buildSignatures puts
// the leading 'P' in front of each at start-up.
#pragma once

const unsigned SIGNATURE_SIZE = 4;

// Slots in the order the tails are stored.
enum ZipSignature {
    SIGNATURE_DESCRIPTOR,     // spanning marker, data descriptor
    SIGNATURE_SINGLE_VOLUME,  // "PK00" single-volume spanning marker
    SIGNATURE_END,            // end of central directory
    SIGNATURE_CENTRAL,        // central directory file header
    SIGNATURE_LOCAL,          // local file header
    SIGNATURE_COUNT
};

// Filled by buildSignatures; zero until then.
extern unsigned char zipSignatures[SIGNATURE_COUNT][SIGNATURE_SIZE];

void buildSignatures();
