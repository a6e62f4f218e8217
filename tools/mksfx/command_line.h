// The builder's command line: mksfx [options] -o OUT.exe INPUT
#pragma once
#include <ostream>
#include <string>

// Runs the builder. Help goes to out; a failure is one line on err and a
// non-zero result. Returns the process exit code.
int runMksfx(int argc, char** argv, std::ostream& out, std::ostream& err);
