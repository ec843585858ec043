#pragma once

namespace KORV {

// Default message of every toolkit exception and the text of every throw
// that has nothing of its own to say.
inline constexpr const char* NO_WHAT = "No further information.";

}  // namespace KORV
