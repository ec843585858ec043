/*
 * Writes and reads the tags that frame text blocks. The writers check the name first, so a
 * rejected name writes nothing. They then write the tag and std::endl, which also flushes. The
 * readers skip white space, then match one character at a time with peek and get. So they stop at
 * the first mismatch, with everything matched so far consumed and the stream left on the character
 * that differed.
 */
#include "TagIO.h"

#include <istream>
#include <ostream>
#include <stdexcept>

namespace KORV {

namespace {

using Traits = std::istream::traits_type;

// Takes an int so that the end-of-file value from peek matches none of the six characters and ends
// a skip loop.
bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void checkName(const std::string& name) {
    if (name.empty()) {
        throw std::invalid_argument("tag name is empty");
    }
    for (char c : name) {
        if (isSpace(static_cast<unsigned char>(c)) || c == '<' || c == '>' || c == '/' ||
            c == '"' || c == '=') {
            throw std::invalid_argument("tag name \"" + name +
                                        "\" holds a character tags cannot carry");
        }
    }
}

// Consumes the next character when it is `expected`.
bool take(std::istream& is, char expected) {
    // At the end of the stream peek returns eof, which equals no character, so a missing character
    // is never consumed.
    if (is.peek() != Traits::to_int_type(expected)) {
        return false;
    }
    is.get();
    return true;
}

bool takeName(std::istream& is, const std::string& name) {
    for (char c : name) {
        if (!take(is, c)) {
            return false;
        }
    }
    return true;
}

// White space, then the closing '>'.
bool takeClose(std::istream& is) {
    ignoreWhiteSpace(is);
    return take(is, '>');
}

}  // namespace

void writeSimpleStartTag(std::ostream& os, std::string name) {
    checkName(name);
    os << '<' << name << '>' << std::endl;
}

void writeEndTag(std::ostream& os, std::string name) {
    checkName(name);
    os << "</" << name << '>' << std::endl;
}

void ignoreWhiteSpace(std::istream& is) {
    while (isSpace(is.peek())) {
        is.get();
    }
}

bool checkStartTag(std::istream& is, std::string name, bool whole) {
    ignoreWhiteSpace(is);
    if (name.empty() || !take(is, '<') || !takeName(is, name)) {
        return false;
    }
    if (whole) {
        return takeClose(is);
    }
    // The separator is only peeked, so it stays for the caller; at the end of the stream eof fails
    // all three tests.
    const int next = is.peek();
    return isSpace(next) || next == Traits::to_int_type('/') || next == Traits::to_int_type('>');
}

bool checkEndTag(std::istream& is, std::string name) {
    ignoreWhiteSpace(is);
    return !name.empty() && take(is, '<') && take(is, '/') && takeName(is, name) && takeClose(is);
}

}  // namespace KORV
