#pragma once

// The one assertion of a thrown exception: its class and its exact what()
// text, which in this system is part of the contract.

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <typeinfo>

namespace korvtest {

namespace detail {

template <class E, class F>
void expectThrow(F&& f, const std::string& expected, const std::string& context, bool exact) {
    try {
        f();
        ADD_FAILURE() << context << ": no exception, expected " << typeid(E).name();
    } catch (const E& e) {
        if (exact) {
            EXPECT_EQ(typeid(e), typeid(E)) << context << ": " << typeid(e).name();
        }
        EXPECT_EQ(std::string(e.what()), expected) << context;
    } catch (const std::exception& e) {
        ADD_FAILURE() << context << ": unexpected " << typeid(e).name() << ": " << e.what();
    } catch (...) {
        ADD_FAILURE() << context << ": an exception that is no std::exception";
    }
}

}  // namespace detail

// Runs f and expects an exception of exactly class E (not of a class derived
// from it) whose what() text is `expected`; `context` names the case.
template <class E, class F>
void expectThrowWhat(F&& f, const std::string& expected, const std::string& context = "") {
    detail::expectThrow<E>(f, expected, context, true);
}

// The same for an exception of class E or of any class derived from it, for a
// table whose rows raise different classes (the text then tells them apart).
template <class E, class F>
void expectThrowWhatFrom(F&& f, const std::string& expected, const std::string& context = "") {
    detail::expectThrow<E>(f, expected, context, false);
}

}  // namespace korvtest
