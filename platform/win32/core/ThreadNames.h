// The whole names that threads were given by the debugger naming convention.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "win32_types.h"

namespace win32core {

class ThreadNames {
  public:
    static ThreadNames& instance();

    // Names a thread of the process (the host's name, cut short, and the whole name
    // here); an id that is no thread of the process names nothing.
    void name(DWORD threadId, const std::string& name);
    std::string nameOf(DWORD threadId) const;
    void clear();

  private:
    ThreadNames() = default;

    mutable std::mutex mutex_;
    std::map<DWORD, std::string> names_;
};

}  // namespace win32core
