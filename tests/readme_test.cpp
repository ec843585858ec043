// What the top README shows holds: its sample report is what the tool prints on the
// sample, and a scan file written by its table alone, offset by offset, is read by the
// four tools.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TemporaryFile.h"

namespace {

// The lines of the README after the marker "<!-- NAME", up to the end of the fenced
// block or the table that follows it.
std::vector<std::string> markedLines(const std::string& name) {
    std::istringstream readme(korvtest::readFile(README));
    std::vector<std::string> lines;
    std::string line;
    bool marked = false;
    bool fenced = false;
    while (std::getline(readme, line)) {
        if (!marked) {
            marked = line.rfind("<!-- " + name, 0) == 0;
        } else if (line.rfind("```", 0) == 0) {
            if (fenced) {
                break;
            }
            fenced = true;
        } else if (fenced || line.rfind("|", 0) == 0) {
            lines.push_back(line);
        } else {
            break;
        }
    }
    return lines;
}

struct Outcome {
    int exitCode;
    std::string out;
};

Outcome runTool(const std::string& tool, const std::string& scan, const std::string& folder) {
    const std::string out = folder + "/" + tool + ".out";
    const std::string command = std::string(TOOLS_DIR) + "/" + tool + " '" + scan + "' '" +
                                folder + "/" + tool + ".log' >'" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, korvtest::readFile(out)};
}

TEST(Readme, TheSampleReportIsWhatTheToolPrintsOnTheSample) {
    const std::vector<std::string> block = markedLines("sample-report");
    ASSERT_GT(block.size(), 2u) << "no sample report in the README";
    // "$ build/default/tools/<tool> build/default/samples/<scan> <log>"
    std::istringstream command(block.front());
    std::string prompt, tool, scan;
    command >> prompt >> tool >> scan;
    ASSERT_EQ(prompt, "$");
    tool = tool.substr(tool.rfind('/') + 1);
    scan = scan.substr(scan.rfind('/') + 1);
    std::string shown;
    for (std::size_t k = 1; k < block.size(); ++k) {
        shown += block[k] + "\n";
    }
    korvtest::TemporaryDirectory folder;
    const Outcome outcome = runTool(tool, std::string(SAMPLES_DIR) + "/" + scan, folder.path());
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, shown);
}

// The README's scan-file table: for each field (its name between backquotes, else the
// first word of its text), the part it lies in, its offset there and its size.
struct Field {
    std::string part;
    std::size_t offset;
    std::size_t size;
};

std::map<std::string, Field> scanFileTable() {
    std::map<std::string, Field> fields;
    for (const std::string& row : markedLines("scan-file-table")) {
        std::vector<std::string> cells;
        std::istringstream cellsOf(row.substr(1));
        std::string cell;
        while (std::getline(cellsOf, cell, '|')) {
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            cells.push_back(cell);
        }
        if (cells.size() < 4 || cells[1].empty() || !std::isdigit(static_cast<unsigned char>(cells[1][0]))) {
            continue;  // the heading and the rule under it
        }
        std::string name = cells[3];
        if (name[0] == '`') {
            name = name.substr(1, name.find('`', 1) - 1);
        } else {
            name = name.substr(0, name.find_first_of(" :"));
        }
        fields[name] = {cells[0], std::stoul(cells[1]), std::stoul(cells[2])};
    }
    return fields;
}

// A scan file made by the table alone.
class TableWriter {
  public:
    explicit TableWriter(const std::map<std::string, Field>& table) : table_(table) {
        bytes_.assign(field("header", "file").size, '\x5a');  // any bytes
    }

    // One section of `lines` lines of `points` records each; `record(line, point)` gives
    // x, y, z and quality.
    template <typename Record>
    void section(std::int32_t points, std::int32_t lines, const std::string& name, Record record) {
        const std::size_t start = bytes_.size();
        bytes_.resize(start + field("point", "section").offset, '\0');
        put(start, field("pointsPerLine", "section"), points);
        put(start, field("numLines", "section"), lines);
        const Field& nameField = field("name", "section");
        bytes_.replace(start + nameField.offset, name.size(), name);
        const std::size_t size = field("point", "section").size;
        for (std::int32_t line = 0; line < lines; ++line) {
            for (std::int32_t point = 0; point < points; ++point) {
                const std::size_t at = bytes_.size();
                bytes_.resize(at + size, '\0');
                const std::vector<std::int32_t> values = record(line, point);
                const char* names[] = {"x", "y", "z", "quality"};
                for (std::size_t k = 0; k < 4; ++k) {
                    put(at, field(names[k], "record"), values[k]);
                }
            }
        }
    }

    const std::string& bytes() const { return bytes_; }

  private:
    const Field& field(const std::string& name, const std::string& part) const {
        const auto found = table_.find(name);
        if (found == table_.end() || found->second.part != part) {
            throw std::runtime_error("the README's table has no field " + name + " of the " + part);
        }
        return found->second;
    }
    // Little-endian, as the README says.
    void put(std::size_t start, const Field& where, std::int32_t value) {
        ASSERT_EQ(where.size, 4u);
        const auto u = static_cast<std::uint32_t>(value);
        for (std::size_t k = 0; k < 4; ++k) {
            bytes_[start + where.offset + k] = static_cast<char>((u >> (8 * k)) & 0xff);
        }
    }

    std::map<std::string, Field> table_;
    std::string bytes_;
};

// The figure after `label` in the output, e.g. "Dist_1_2 = ".
double figure(const std::string& out, const std::string& label) {
    const std::size_t at = out.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no \"" << label << "\" in:\n" << out;
        return NAN;
    }
    return std::stod(out.substr(at + label.size()));
}

constexpr double kPi = 3.14159265358979323846;

TEST(Readme, AScanFileWrittenByTheTableAloneIsReadByTheFourTools) {
    const std::string readme = korvtest::readFile(README);
    ASSERT_NE(readme.find("little-endian"), std::string::npos);
    const std::map<std::string, Field> table = scanFileTable();
    ASSERT_EQ(table.size(), 9u) << "the README's table: header, three section fields, the "
                                   "records, four record fields";

    // Planes z = 0 and z = 1000 + x / 20 on an 11 by 11 grid 100 apart about x = y = 0;
    // each line also holds a record of quality 99 far off the plane, which the reader
    // drops. Before them a section without lines, which holds no line data.
    TableWriter planes(table);
    planes.section(7, 0, "no lines", [](std::int32_t, std::int32_t) {
        return std::vector<std::int32_t>{};
    });
    const auto plane = [](std::int32_t base, std::int32_t slope) {
        return [base, slope](std::int32_t line, std::int32_t point) {
            if (point == 11) {
                return std::vector<std::int32_t>{0, 0, 100000, 99};
            }
            const std::int32_t x = -500 + 100 * point;
            const std::int32_t y = -500 + 100 * line;
            return std::vector<std::int32_t>{x, y, base + (slope == 0 ? 0 : x / slope), 100};
        };
    };
    planes.section(12, 11, "plane 1", plane(0, 0));
    planes.section(12, 11, "plane 2", plane(1000, 20));
    korvtest::TemporaryDirectory folder;
    const std::string planesFile = folder.path() + "/planes.scan";
    korvtest::writeFile(planesFile, planes.bytes());

    const double angle = std::atan(1.0 / 20.0);  // of the second plane's normal to z
    const Outcome tilt = runTool("tiltcheck", planesFile, folder.path());
    EXPECT_EQ(tilt.exitCode, 0) << tilt.out;
    EXPECT_NEAR(figure(tilt.out, "Angle_1_2 = "), angle * 180.0 / kPi, 1e-4) << tilt.out;

    const Outcome flat = runTool("flatcheck", planesFile, folder.path());
    EXPECT_EQ(flat.exitCode, 0) << flat.out;
    EXPECT_NEAR(figure(flat.out, "Plane_1 Max error = "), 0.0, 1e-6) << flat.out;
    EXPECT_NEAR(figure(flat.out, "Plane_2 Max error = "), 0.0, 1e-6) << flat.out;
    EXPECT_EQ(flat.out.find("Plane_3"), std::string::npos) << flat.out;

    // The axis: through the mean point (0, 0, 500) along the mean normal, which leans
    // towards -x by half the planes' angle; it meets z = 0 and z = 1000 + x / 20 at t1
    // and t2.
    const double half = angle / 2.0;
    const double dx = -std::sin(half), dz = std::cos(half);
    const double t1 = -500.0 / dz;
    const double t2 = 500.0 / (dz - dx / 20.0);
    const Outcome span = runTool("spancheck", planesFile, folder.path());
    EXPECT_EQ(span.exitCode, 0) << span.out;
    EXPECT_NEAR(figure(span.out, "Dist_1_2 = "), t2 - t1, 1e-2) << span.out;

    // Two balls of radius 500, centres 3000 apart, seen from above.
    TableWriter balls(table);
    for (const std::int32_t cx : {0, 3000}) {
        balls.section(21, 21, "ball", [cx](std::int32_t line, std::int32_t point) {
            const double x = -400.0 + 40.0 * point, y = -400.0 + 40.0 * line;
            const double r2 = 500.0 * 500.0 - x * x - y * y;
            if (x * x + y * y > 450.0 * 450.0) {
                return std::vector<std::int32_t>{0, 0, 0, -1};  // off the ball: dropped
            }
            return std::vector<std::int32_t>{cx + static_cast<std::int32_t>(x),
                                             static_cast<std::int32_t>(y),
                                             static_cast<std::int32_t>(std::lround(std::sqrt(r2))),
                                             100};
        });
    }
    const std::string ballsFile = folder.path() + "/balls.scan";
    korvtest::writeFile(ballsFile, balls.bytes());
    const Outcome ball = runTool("ballcheck", ballsFile, folder.path());
    EXPECT_EQ(ball.exitCode, 0) << ball.out;
    EXPECT_NEAR(figure(ball.out, "Dist_1_2 = "), 3000.0, 1.0) << ball.out;
}

}  // namespace
