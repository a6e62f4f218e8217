// The one rule for entry names that must not be extracted, compiled into
// both the stub, which refuses such an entry when the walk meets it, and the
// builder, which refuses it before a self-extractor is made. The rule works
// on the name's bytes as stored, every byte up to its stored length, in the
// single-byte or double-byte code page that the stub's ANSI calls see.
#pragma once

// The bytes that start a double-byte character in the code page a name is
// read in (the stub asks Windows, the builder its --codepage); all clear in
// a single-byte code page.
struct LeadBytes {
    unsigned char bits[32];
};

// Every byte a character of its own: names read as in a single-byte code page.
const LeadBytes NO_LEAD_BYTES = {};

bool isLeadByte(const LeadBytes& leadBytes, unsigned char byte);
void markLeadByte(LeadBytes& leadBytes, unsigned char byte);

enum NameFault {
    NAME_SAFE = 0,
    NAME_EMPTY,               // nothing left once joining drops one leading separator
    NAME_CONTROL_BYTE,        // a NUL or another byte below 0x20
    NAME_ABSOLUTE,            // a second leading separator: absolute or UNC
    NAME_COLON,               // a drive designator or a stream name
    NAME_RESERVED_CHARACTER,  // one of < > " | ? *
    NAME_CLIMBS,              // a component of two dots or more: ".." walks up
    NAME_TRAILING_DOT_OR_SPACE,
    NAME_DEVICE,              // CON, NUL, COM1, LPT3, ... with any extension
};

// Why the length bytes at name must not be extracted, or NAME_SAFE. A
// component of only "." is allowed: it names the folder it stands in. The
// reserved characters are looked for in single-byte characters only: a lead
// byte takes its trail byte with it, since the trail byte of a double-byte
// character may equal '|' or '?'.
NameFault entryNameFault(const char* name, unsigned length, const LeadBytes& leadBytes);
