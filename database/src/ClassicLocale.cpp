#include "ClassicLocale.h"

namespace {

// Made once and kept for the life of the process.
locale_t classic_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

ClassicLocaleScope::ClassicLocaleScope() {
    const locale_t classic = classic_locale();
    // Without a C locale object (out of memory) the thread keeps its setting.
    previous_ = classic != static_cast<locale_t>(nullptr) ? uselocale(classic)
                                                          : static_cast<locale_t>(nullptr);
}

ClassicLocaleScope::~ClassicLocaleScope() {
    if (previous_ != static_cast<locale_t>(nullptr)) {
        uselocale(previous_);
    }
}
