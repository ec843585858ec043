#pragma once

#include <string>

// Sets `out` to `prefix` and a description of the exception being handled: " Unable to
// allocate memory." for an allocation failure, " " and what() for another standard
// exception, " Unknown exception encountered." for anything else (or when no exception
// is being handled). Meant for catch blocks.
void exception_text(const std::string& prefix, std::string& out);
