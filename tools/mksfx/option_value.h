// One option of the builder's command line with its value, shared by every
// reader of options.
#pragma once
#include <string>

// Takes argv[i] when it is option `name`, with its value: "--name VALUE" or
// "--name=VALUE". Throws BuildError when the value is missing.
bool takeValue(int argc, char** argv, int& i, const std::string& name, std::string& value);
