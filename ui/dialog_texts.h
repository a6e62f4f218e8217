// Which name the main dialog's introduction line carries. Free of Win32 so
// it is tested natively.
#pragma once

const unsigned INTRODUCTION_NAME_MAX = 24;  // longer file names are not named in the introduction

// The name the introduction line carries: the file's own name when it has at
// most INTRODUCTION_NAME_MAX characters, else the stand-in text.
const char* introductionName(const char* fileName, const char* standIn);
