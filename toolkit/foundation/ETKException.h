#pragma once

#include <exception>
#include <string>

#include "NoWhat.h"

namespace KORV {

// Root of the toolkit's exception family. The what() text is composed while
// the object is constructed: each class level, root first, appends the line
// "class KORV::<Name>\n\t" and, at the levels that carry a message, a line
// with the message. The text never changes afterwards; copies share it.
class ETKException : public std::exception {
  public:
    // The root never adds its message.
    explicit ETKException(const char* message = NO_WHAT);
    ~ETKException() override;

    const char* what() const noexcept override;

  protected:
    // Called exactly once by each level's constructor: appends the level's
    // class line and, when `message` is neither null nor empty, the message
    // line. Levels that do not add their message pass null.
    void appendWhat(const char* className, const char* message);

  private:
    std::string what_;
};

}  // namespace KORV
