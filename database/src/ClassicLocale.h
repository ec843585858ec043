#pragma once

#include <locale.h>

// While it lives, the calling thread formats and parses numbers in the C locale, whatever
// locale the host program has set: the model files read the same on every host ("1.50",
// never "1,50"). Only this thread is affected; the previous setting comes back after.
class ClassicLocaleScope {
  public:
    ClassicLocaleScope();
    ~ClassicLocaleScope();
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

  private:
    locale_t previous_;
};
