#include "build_error.h"
#include "command_line.h"
#include "platform.h"
#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    try {
        arguments = commandLineArguments(argc, argv);
    } catch (const BuildError& error) {
        std::cerr << "mksfx: " << error.what() << "\n";
        return 1;
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(&argument[0]);
    return runMksfx(int(pointers.size()), pointers.data(), std::cout, std::cerr);
}
