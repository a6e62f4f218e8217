#include "catalogue.h"

unsigned char* catalogue;
