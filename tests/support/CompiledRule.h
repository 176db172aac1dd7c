// A rule of the program's searches, compiled as the program compiles its rules; a rule that does not compile
// fails the test with the library's message.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "retrieval/RegExpRule.h"

namespace tw::test {

inline std::unique_ptr<RegExpRule> Rule(const std::string& pattern) {
    int offset = 0;
    std::string message;
    auto rule = RegExpRule::Compile(pattern, false, offset, message);
    EXPECT_NE(rule, nullptr) << pattern << ": " << message;
    return rule;
}

}  // namespace tw::test
