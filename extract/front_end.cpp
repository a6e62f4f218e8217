/*
 * Defines the pointer to the active table of front-end callbacks.
 */
#include "front_end.h"

const FrontEnd* frontEnd;
