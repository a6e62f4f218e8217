// The one rule for entry names that must not be extracted, compiled into
// both the stub, which refuses such an entry when the walk meets it, and the
// builder, which refuses it before a self-extractor is made. The rule works
// on the name in UTF-16, every unit up to its length, as the system's wide
// calls would see it: a UTF-8 name decoded, a code-page name converted.
#pragma once

enum NameFault {
    NAME_SAFE = 0,
    NAME_EMPTY,               // nothing left once joining drops one leading separator
    NAME_CONTROL_BYTE,        // a NUL or another character below 0x20
    NAME_ABSOLUTE,            // a second leading separator: absolute or UNC
    NAME_COLON,               // a drive designator or a stream name
    NAME_RESERVED_CHARACTER,  // one of < > " | ? *
    NAME_CLIMBS,              // a component of two dots or more: ".." walks up
    NAME_TRAILING_DOT_OR_SPACE,
    NAME_DEVICE,              // CON, NUL, COM1, LPT3, ... with any extension
    NAME_LOOK_ALIKE,          // a character an ANSI conversion may turn into \ / : < > " | ? *
    NAME_NOT_UNICODE,         // a lone surrogate, UTF-8 that does not decode, a code-page name that does not convert
};

// Why the length UTF-16 units at name must not be extracted, or NAME_SAFE.
// A component of only "." is allowed: it names the folder it stands in. The
// fullwidth and other look-alike dots count as dots, since a best-fit
// conversion turns them into dots.
NameFault entryNameFault(const wchar_t* name, unsigned length);

// The longest name the rule is asked about in UTF-16 units; a longer one is
// no name a file can have.
const unsigned NAME_RULE_UNITS = 1024;

// The rule for a name held as UTF-8 (length bytes): NAME_NOT_UNICODE when
// the bytes do not decode strictly or the name is longer than NAME_RULE_UNITS.
NameFault utf8NameFault(const char* name, unsigned length);
