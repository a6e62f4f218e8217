// A table row's `why`, spelled as a test name.
#pragma once
#include <gtest/gtest.h>
#include <cctype>
#include <string>

template <typename Row>
std::string rowName(const ::testing::TestParamInfo<Row>& info)
{
    std::string name = info.param.why;
    for (char& c : name)
        if (!isalnum((unsigned char)c)) c = '_';
    return name;
}
