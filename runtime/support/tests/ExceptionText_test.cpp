/*
 * Tests exception_text, which writes a prefix and a description of the exception being handled
 * into `out`. The description is the what() text of a std::exception, a fixed text for bad_alloc,
 * and an "unknown" text for anything else.
 */
#include "ExceptionText.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace {

template <class Throw>
std::string text_for(Throw raise) {
    // Starting from "untouched" shows that `out` is replaced, not appended to.
    std::string out = "untouched";
    try {
        raise();
    } catch (...) {
        exception_text("Error: X. ", out);
    }
    return out;
}

}  // namespace

TEST(exception_text, DescribesTheExceptionBeingHandled) {
    EXPECT_EQ("Error: X.  Unable to allocate memory.", text_for([] { throw std::bad_alloc(); }));
    EXPECT_EQ("Error: X.  boom", text_for([] { throw std::runtime_error("boom"); }));
    EXPECT_EQ("Error: X.  vector", text_for([] { throw std::length_error("vector"); }));
    // An int is no std::exception, so it gets the unknown text.
    EXPECT_EQ("Error: X.  Unknown exception encountered.", text_for([] { throw 42; }));
}

TEST(exception_text, NamesNoExceptionOutsideAHandler) {
    std::string out;
    exception_text("P", out);
    EXPECT_EQ("P Unknown exception encountered.", out);
}
