/*
 * Tests the resource search expressions in two stages, compiling an expression and then matching
 * names against the result. A table of expression, name and expected verdict drives the first
 * test. The others cover the cost of nested repetition and the input that compile refuses. compile
 * reports refusal through an empty result, so a test asserts has_value() before it dereferences.
 */
#include "find_expression.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* expression;
  const char* name;
  bool matches;
};

const Case kCases[] = {
    {"?*::INSTR", "TCPIP0::192.0.2.1::inst0::INSTR", true},
    {"?*::INSTR", "TCPIP0::host::5025::SOCKET", false},
    {"?*::instr", "TCPIP0::h::inst0::INSTR", true},  // without regard to case
    {"TCPIP?*", "TCPIP0::h::inst0::INSTR", true},
    {"TCPIP?*", "TCPIP", true},  // '*' repeats the '?' zero or more times
    {"TCPIP?", "TCPIP", false},  // '?' alone takes exactly one character
    {"TCPIP+", "TCPIPPP", true},
    {"TCPIP+", "TCPI", false},
    {"*::SOCKET", "TCPIP0::h::1::SOCKET", true},  // a leading '*' is any run
    {"TCPIP[0-9]::?*", "TCPIP3::h::INSTR", true},
    {"TCPIP[0-9]::?*", "TCPIPx::h::INSTR", false},
    {"TCPIP[^0-2]::?*", "TCPIP3::h::INSTR", true},
    {"TCPIP[^0-2]::?*", "TCPIP1::h::INSTR", false},
    {"?*::(SOCKET|INSTR)", "TCPIP0::h::inst0::INSTR", true},
    {"?*::(SOCKET|INSTR)", "TCPIP0::h::1::SOCKET", true},
    {"?*::(SOCKET|INSTR)", "GPIB0::1::INTFC", false},
    {"(TCPIP|GPIB)0::?*", "GPIB0::5::INSTR", true},
    {"TCPIP0::h\\?", "TCPIP0::h?", true},  // an escaped character is itself
    {"TCPIP0::h\\?", "TCPIP0::hx", false},
    {"a(b|c)*d", "abcbcd", true},
    {"a(b|c)*d", "ad", true},
    {"a(b|c)*d", "abxd", false},
};

TEST(FindExpression, MatchesAsTheStandardReadsIt) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.expression) + " on " + c.name);
    auto e = visa::FindExpression::compile(c.expression);
    // ASSERT stops the whole test at the first expression that fails to compile, since
    // dereferencing an empty result would be undefined.
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->matches(c.name), c.matches);
  }
}

TEST(FindExpression, NestedRepetitionsStayLinear) {
  // A backtracking matcher would try 2^200 ways here.
  auto e = visa::FindExpression::compile("(a*)*(a|b)*c");
  ASSERT_TRUE(e.has_value());
  // The final 'd' fits nothing in the expression, so the matcher must rule out every split of the
  // 200 letters before it can answer false.
  EXPECT_FALSE(e->matches(std::string(200, 'a') + "d"));
  EXPECT_TRUE(e->matches(std::string(200, 'a') + "c"));
}

TEST(FindExpression, RefusesMalformedExpressions) {
  for (const char* bad :
       {"", "TCPIP[", "TCPIP[]", "(TCPIP", "TCPIP)", "a|", "|a", "a**(", "[z-a]", "a\\", "+a", "a()b"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(visa::FindExpression::compile(bad).has_value());
  }
  // Well-formed input is refused too when it is too big: 2000 plain letters here, and 40 balanced
  // levels of parentheses below.
  EXPECT_FALSE(visa::FindExpression::compile(std::string(2000, 'a')).has_value());
  EXPECT_FALSE(visa::FindExpression::compile(std::string(40, '(') + "a" + std::string(40, ')')).has_value());
}

}  // namespace
