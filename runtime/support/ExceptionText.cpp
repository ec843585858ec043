/*
 * Describes the exception currently being handled by rethrowing it and sorting it by type.
 */
#include "ExceptionText.h"

#include <exception>
#include <new>

void exception_text(const std::string& prefix, std::string& out) {
    const std::exception_ptr current = std::current_exception();
    if (current == nullptr) {
        out = prefix + " Unknown exception encountered.";
        return;
    }
    try {
        std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
        out = prefix + " Unable to allocate memory.";
    } catch (const std::exception& e) {
        out = prefix + " " + e.what();
    } catch (...) {
        out = prefix + " Unknown exception encountered.";
    }
}
