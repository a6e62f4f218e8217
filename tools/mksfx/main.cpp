#include "command_line.h"
#include <iostream>

int main(int argc, char** argv)
{
    return runMksfx(argc, argv, std::cout, std::cerr);
}
