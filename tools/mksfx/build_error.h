// Every refusal of the builder: one line of text for the user, no partial output.
#pragma once
#include <stdexcept>
#include <string>

struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
