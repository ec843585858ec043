#include "ModelFileSensors.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Larger than the largest model file the database writes (512 points with every
// value); a larger file is no model file of it.
constexpr std::uintmax_t MAX_FILE_SIZE = 64u << 20;
// The record's limits: a larger count is no count the database wrote.
constexpr long MAX_PHASES = 1;
constexpr long MAX_POINT_NUMBERS = 512;
constexpr long MAX_POINTS = 512;
constexpr long MAX_SENSORS = 1;
constexpr long MAX_FILTERS = 4;

bool has_model_extension(const fs::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".mod";
}

// The lines of a model file, one at a time, without their line ends.
class Lines {
  public:
    explicit Lines(const fs::path& file) : m_in(file, std::ios::binary) {}
    bool next(std::string& line) {
        if (!std::getline(m_in, line)) {
            return false;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return true;
    }
    // The first field of the next line, up to a blank or tab; false at the end.
    bool field(std::string& first) {
        std::string line;
        if (!next(line)) {
            return false;
        }
        const std::size_t end = line.find_first_of(" \t");
        first = line.substr(0, end);
        return true;
    }
    // The next line's first field as a count from 0 to `most`.
    bool count(long most, long& value) {
        std::string first;
        if (!field(first) || first.empty() || first.size() > 9 ||
            !std::all_of(first.begin(), first.end(),
                         [](unsigned char c) { return std::isdigit(c) != 0; })) {
            return false;
        }
        value = std::strtol(first.c_str(), nullptr, 10);
        return value <= most;
    }
    // The next line's field at `index` (0 first) of its tab-separated fields.
    bool countAt(std::size_t index, long most, long& value) {
        std::string line;
        if (!next(line)) {
            return false;
        }
        std::size_t start = 0;
        for (std::size_t k = 0; k < index; ++k) {
            start = line.find('\t', start);
            if (start == std::string::npos) {
                return false;
            }
            ++start;
        }
        const std::string text = line.substr(start, line.find('\t', start) - start);
        if (text.empty() || text.size() > 9 ||
            !std::all_of(text.begin(), text.end(),
                         [](unsigned char c) { return std::isdigit(c) != 0; })) {
            return false;
        }
        value = std::strtol(text.c_str(), nullptr, 10);
        return value <= most;
    }
    bool skip(long lines) {
        std::string line;
        for (long k = 0; k < lines; ++k) {
            if (!next(line)) {
                return false;
            }
        }
        return true;
    }

  private:
    std::ifstream m_in;
};

// The longest id the database's sensor field holds whole.
constexpr std::size_t MAX_ID_LENGTH = 259;

void add_once(std::vector<std::string>& ids, const std::string& id) {
    if (!id.empty() && id.size() <= MAX_ID_LENGTH &&
        std::find(ids.begin(), ids.end(), id) == ids.end()) {
        ids.push_back(id);
    }
}

// Walks the layout: the version line, the phase section, then per point its two lines
// and per sensor its id line, acquisition line, filter count, filters and algorithm.
void read_sensor_ids(const fs::path& file, std::vector<std::string>& ids) {
    Lines in(file);
    std::string first;
    long phases = 0;
    if (!in.field(first) || first != "version" || !in.field(first) || first != "[phase_info]" ||
        !in.count(MAX_PHASES, phases)) {
        return;
    }
    for (long p = 0; p < phases; ++p) {
        long numbers = 0;
        if (!in.countAt(2, MAX_POINT_NUMBERS, numbers) || !in.skip(numbers)) {
            return;
        }
    }
    long points = 0;
    if (!in.field(first) || first != "[point_info]" || !in.count(MAX_POINTS, points)) {
        return;
    }
    for (long p = 0; p < points; ++p) {
        long sensors = 0;
        if (!in.skip(1) || !in.count(MAX_SENSORS, sensors)) {
            return;
        }
        for (long s = 0; s < sensors; ++s) {
            long filters = 0;
            if (!in.field(first)) {
                return;
            }
            add_once(ids, first);
            if (!in.skip(1) || !in.count(MAX_FILTERS, filters) || !in.skip(filters + 1)) {
                return;
            }
        }
    }
}

}  // namespace

std::vector<std::string> sensor_ids_of_model_files(const std::string& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code status;
        if (it->is_regular_file(status) && has_model_extension(it->path()) &&
            it->file_size(status) <= MAX_FILE_SIZE && !status) {
            files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> ids;
    for (const fs::path& file : files) {
        read_sensor_ids(file, ids);
    }
    return ids;
}
