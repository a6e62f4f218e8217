/*
 * Storage for the catalogue globals; static storage keeps them null and zero until unpacking.
 */
#include "catalogue.h"

unsigned char* catalogue;
const uint32_t* catalogueOffsets;
const unsigned char* passwordTemplateStream;
unsigned passwordTemplateStreamLength;
