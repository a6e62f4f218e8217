// Memory mode of the entry decoder: unpacks a whole raw deflate stream into
// consecutive memory from destination on. There is no bound on the output:
// the caller's block must hold everything the stream unpacks to.
#pragma once

void decodeIntoMemory(const unsigned char* packed, unsigned length, unsigned char* destination);
