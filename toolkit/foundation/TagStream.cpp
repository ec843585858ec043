#include "TagStream.h"

#include <charconv>
#include <istream>
#include <ostream>

#include "TKExceptions.h"
#include "TagIO.h"

namespace KORV {

namespace {

using Traits = std::istream::traits_type;

bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Restores the stream's precision however the writer leaves.
class PrecisionGuard {
  public:
    PrecisionGuard(std::ostream& os, std::streamsize precision)
        : os_(os), saved_(os.precision(precision)) {}
    ~PrecisionGuard() { os_.precision(saved_); }
    PrecisionGuard(const PrecisionGuard&) = delete;
    PrecisionGuard& operator=(const PrecisionGuard&) = delete;

  private:
    std::ostream& os_;
    std::streamsize saved_;
};

void expect(std::istream& is, char c) {
    if (is.get() != Traits::to_int_type(c)) {
        throw ETKIOAttributeNotRead();
    }
}

// The longest leading number of the text, after leading white space. Non-finite
// values are read in the form the stream writes them ("inf", "-nan"), so that
// everything written reads back. No number at all, or one out of the range of
// double, throws.
double parseValue(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first != last && isSpace(static_cast<unsigned char>(*first))) {
        ++first;
    }
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') {
            throw ETKIOAttributeNotRead();
        }
    }
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ec != std::errc()) {
        throw ETKIOAttributeNotRead();
    }
    return value;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const MathVector& v) {
    PrecisionGuard guard(os, 16);
    os << "<MathVector X=\"" << v.x << "\" Y=\"" << v.y << "\" Z=\"" << v.z << "\"/>";
    return os;
}

void writeValueTag(std::ostream& os, std::string tag, std::string attribute, double value) {
    os << '<' << tag << ' ' << attribute << "=\"" << value << "\"/>" << std::endl;
}

double readAttribute(std::istream& is, std::string name, bool checkEnd, bool selfClosing) {
    ignoreWhiteSpace(is);
    // A word of at most name.size() characters, ending early at white space.
    std::string word;
    while (word.size() < name.size()) {
        const int c = is.peek();
        if (c == Traits::eof() || isSpace(c)) {
            break;
        }
        word.push_back(Traits::to_char_type(is.get()));
    }
    if (word != name) {
        throw ETKIOAttributeNotRead();
    }
    ignoreWhiteSpace(is);
    expect(is, '=');
    ignoreWhiteSpace(is);
    expect(is, '"');

    std::string text;
    for (int c = is.get(); c != Traits::to_int_type('"'); c = is.get()) {
        if (c == Traits::eof()) {
            throw ETKIOAttributeNotRead();  // no closing quote
        }
        text.push_back(Traits::to_char_type(c));
    }
    const double value = parseValue(text);

    if (checkEnd) {
        ignoreWhiteSpace(is);
        if (selfClosing) {
            expect(is, '/');
            const int c = is.get();
            if (c == Traits::eof()) {
                throw ETKIOAttributeNotRead();
            }
            if (c != Traits::to_int_type('>')) {
                throw ETKIOBadFooter();
            }
        } else {
            expect(is, '>');
        }
    }
    return value;
}

double readValueTag(std::istream& is, std::string tag, std::string attribute) {
    if (!checkStartTag(is, tag, false)) {
        throw ETKIOAttributeNotRead();
    }
    return readAttribute(is, attribute, true, true);
}

}  // namespace KORV
