#include "ScanFileInput.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "TKExceptions.h"

namespace KORV {

ScanFileInput::ScanFileInput(const std::string& fileName) {
    std::error_code error;
    const auto status = std::filesystem::status(fileName, error);
    if (error || !std::filesystem::is_regular_file(status)) {
        throw ETransFileOpenFailed();
    }
    if (file_.open(fileName, std::ios::in | std::ios::binary) == nullptr) {
        throw ETransFileOpenFailed();
    }
    const auto end = file_.pubseekoff(0, std::ios::end, std::ios::in);
    if (end == std::streampos(std::streamoff(-1)) ||
        file_.pubseekoff(0, std::ios::beg, std::ios::in) != std::streampos(0)) {
        throw ETransFileOpenFailed();
    }
    size_ = static_cast<std::uint64_t>(std::streamoff(end));
}

std::size_t ScanFileInput::read(void* buffer, std::size_t size) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    // sgetn takes a streamsize; a short count before the end is retried.
    while (done < size) {
        const std::size_t chunk = std::min<std::size_t>(
            size - done, static_cast<std::size_t>(std::numeric_limits<std::streamsize>::max()));
        const std::streamsize got = file_.sgetn(out + done, static_cast<std::streamsize>(chunk));
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    position_ += done;
    if (position_ > size_) {
        size_ = position_;  // the file grew while read
    }
    return done;
}

}  // namespace KORV
