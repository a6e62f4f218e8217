/*
 * Runs the builder on the arguments the platform layer gives, collecting its normal and error
 * output in buffers that are printed only after the run ends. A BuildError becomes one "mksfx:"
 * line on the error output with exit code 1.
 */
#include "build_error.h"
#include "command_line.h"
#include "platform.h"
#include <sstream>

int main(int argc, char** argv)
{
    std::ostringstream out, err;
    int code = 1;
    try {
        std::vector<std::string> arguments = commandLineArguments(argc, argv);
        std::vector<char*> pointers;
        // The pointers point into the strings in arguments, which outlive the call to runMksfx.
        for (std::string& argument : arguments) pointers.push_back(&argument[0]);
        code = runMksfx(int(pointers.size()), pointers.data(), out, err);
    } catch (const BuildError& error) {
        err << "mksfx: " << error.what() << "\n";
    }
    printText(false, out.str());
    printText(true, err.str());
    return code;
}
