#pragma once

#include <cstddef>

// The length of the longest prefix of the printf format `format` that has at most
// `max_chars` characters and does not end inside a conversion (such as "%-10s"): a cut
// that would leave "%-1" or a lone "%" at the end stops before that '%' instead.
std::size_t format_prefix_length(const char* format, std::size_t max_chars);
