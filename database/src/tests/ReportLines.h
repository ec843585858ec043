#pragma once

// The error lines that the database left in ERShare, as tests compare them.

#include <string>
#include <vector>

#include "CellHost.h"

namespace dbtest {

// One error line: the source title before the line number, and the text after
// " ERROR - " without its line end, e.g. "Parameter error (unknown)".
struct Report {
    std::string source;
    std::string text;
};

inline std::vector<Report> reports(const cellhost::CellHost& host) {
    std::vector<Report> out;
    for (const std::string& line : host.snapshot().errorRing) {
        const std::size_t marker = line.find(" ERROR - ");
        const std::size_t title = line.find(' ', line.find(' ') + 1) + 1;  // after time, date
        const std::size_t colon = line.find(':', title);
        Report report;
        if (marker != std::string::npos && colon != std::string::npos) {
            report.source = line.substr(title, colon - title);
            report.text = line.substr(marker + 9);
        } else {
            report.text = line;
        }
        while (!report.text.empty() && (report.text.back() == '\n' || report.text.back() == '\r')) {
            report.text.pop_back();
        }
        out.push_back(report);
    }
    return out;
}

// The texts alone.
inline std::vector<std::string> report_texts(const cellhost::CellHost& host) {
    std::vector<std::string> out;
    for (const Report& report : reports(host)) {
        out.push_back(report.text);
    }
    return out;
}

}  // namespace dbtest
