// File operations behind the API surface: the folder search, attributes, titles.
#pragma once

#include <string>
#include <vector>

#include "core/Objects.h"
#include "core/Status.h"

namespace win32core {

// The regular files of the pattern's folder whose names match its last component,
// sorted by name without regard to case. ERROR_FILE_NOT_FOUND when none match,
// ERROR_PATH_NOT_FOUND when the folder is missing.
Status findFiles(const char* pattern, std::vector<FoundFile>& matches);

// A search handle over the matches of findFiles, with the first match; the next match,
// ERROR_NO_MORE_FILES after the last; closing. A handle that is no search:
// ERROR_INVALID_HANDLE.
Status openSearch(const char* pattern, HANDLE& search, FoundFile& first);
Status nextFound(HANDLE search, FoundFile& found);
Status closeSearch(HANDLE search);

// "*" matches any run of characters, "?" one character; case is ignored; "*.*"
// matches every name.
bool matchesPattern(const std::string& pattern, const std::string& name);

Status fileAttributes(const char* path, DWORD& attributes);
Status setFileAttributes(const char* path, DWORD attributes);

// GetFileTitle's result: 0, the size needed, or -1 (win32_file.h).
short fileTitle(const char* path, char* title, WORD titleSize);

}  // namespace win32core
