// File-mapping operations behind the API surface; each returns a Status (Status.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Objects.h"
#include "core/Status.h"

namespace win32core {

Status createMapping(const char* name, std::uint64_t size, bool writable, Created& out);
Status openMapping(const char* name, DWORD access, HANDLE& out);
Status mapView(HANDLE mapping, DWORD access, std::uint64_t offset, std::size_t bytes, void*& view);
Status unmapView(const void* base);

}  // namespace win32core
