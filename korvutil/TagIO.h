#pragma once

#include <iosfwd>
#include <string>

// Framing of tagged text blocks: a block starts with "<Name>" on a line of its
// own and ends with "</Name>"; elements of the form <Name attr="value"/> stand
// between them, one a line.
namespace KORV {

// Writes "<name>" and a line end. Throws std::invalid_argument when the name is
// empty or holds white space or one of the characters < > / " =.
void writeSimpleStartTag(std::ostream& os, std::string name);

// Writes "</name>" and a line end; same name rule as writeSimpleStartTag.
void writeEndTag(std::ostream& os, std::string name);

// Skips white space (as std::isspace in the classic locale), leaving the
// stream at the next other character or at its end.
void ignoreWhiteSpace(std::istream& is);

// After optional white space, checks that the next tag is the start tag of
// `name`.
//  whole == true:  reads the whole tag "<name>" (white space allowed before '>').
//  whole == false: reads "<name" only and leaves the stream at the character
//                  after the name, which must be white space, '/' or '>' (so
//                  "<GeoPointX" is not the start of "GeoPoint"); the caller reads
//                  the attributes and the element's end.
// Returns false on any other input; what was read stays consumed.
bool checkStartTag(std::istream& is, std::string name, bool whole);

// After optional white space, reads the whole end tag "</name>" (white space
// allowed before '>'). Returns false on any other input.
bool checkEndTag(std::istream& is, std::string name);

}  // namespace KORV
