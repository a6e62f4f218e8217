/*
 * Recognizes one option in argv[i], either as a separate word followed by its value or joined to
 * it with '=', and moves i past a value it consumes.
 */
#include "option_value.h"
#include "build_error.h"

bool takeValue(int argc, char** argv, int& i, const std::string& name, std::string& value)
{
    std::string arg = argv[i];
    if (arg == name) {
        if (i + 1 >= argc) throw BuildError(name + " needs a value");
        value = argv[++i];
        return true;
    }
    // Comparing name.size() + 1 characters against name + "=" matches only the exact option
    // followed by '='.
    if (arg.compare(0, name.size() + 1, name + "=") == 0) {
        value = arg.substr(name.size() + 1);
        return true;
    }
    return false;
}
