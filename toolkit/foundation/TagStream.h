#pragma once

#include <iosfwd>
#include <string>

#include "MathVector.h"

// Elements of tagged text blocks: <Name A="a" B="b"/>, one a line, values as
// the stream inserts doubles. Block framing is in TagIO.h (korvutil).
namespace KORV {

// Writes <MathVector X="x" Y="y" Z="z"/> at precision 16 and restores the
// stream's precision. No line end: the caller ends the line.
std::ostream& operator<<(std::ostream& os, const MathVector& v);

// Writes <tag attribute="value"/> and a line end, at the stream's precision.
void writeValueTag(std::ostream& os, std::string tag, std::string attribute, double value);

// Reads one attribute `name`="number", white space allowed before the name,
// around '=' and before the element's end. With checkEnd it also reads the
// element's end: "/>" when selfClosing, else ">". Throws ETKIOAttributeNotRead
// at the first unexpected character (a text between the quotes that does not
// begin with a number included), and ETKIOBadFooter when the '/' of "/>" is
// followed by another character. What was read stays consumed.
double readAttribute(std::istream& is, std::string name, bool checkEnd, bool selfClosing);

// The element <tag attribute="value"/>: a different start tag throws
// ETKIOAttributeNotRead; otherwise as readAttribute(is, attribute, true, true).
double readValueTag(std::istream& is, std::string tag, std::string attribute);

}  // namespace KORV
