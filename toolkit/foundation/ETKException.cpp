/*
 * Composes the exception's what() text: the root constructor appends its own class line, and each
 * derived level then appends its line through appendWhat.
 */
#include "ETKException.h"

namespace KORV {

ETKException::ETKException(const char* /*message: the root never adds it*/) {
    appendWhat("ETKException", nullptr);
}

ETKException::~ETKException() = default;

const char* ETKException::what() const noexcept {
    return what_.c_str();
}

void ETKException::appendWhat(const char* className, const char* message) {
    what_ += "class KORV::";
    what_ += className;
    what_ += "\n\t";
    if (message != nullptr && *message != '\0') {
        what_ += message;
        what_ += "\n\t";
    }
}

}  // namespace KORV
