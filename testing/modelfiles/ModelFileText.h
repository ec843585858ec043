#pragma once

// Model files as the cell writes them, for tests that need files to read.

#include <string>

namespace dbtest {

inline std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// A model with one phase running points 20 and 10, and the points 10 and 20, each with
// one sensor of id `sensor`, in the file layout with CR LF line ends.
inline std::string two_point_model(const std::string& sensor = "12",
                                   const std::string& process_mode_type = "0031") {
    const std::string sensor_lines =
        sensor + "\t7\t8\t\t\t\t\t\t\t// sensor id\n" + process_mode_type +
        "\t10\t-20\t30\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t// acquisition parameters\n"
        "1\t\t\t\t\t\t\t\t\t// number of filters\n"
        "5\t1.50\t-0.25\t\t\t\t\t\t\t\t  // filter parameters\n"
        "1000\t3.75\t100.00\t\t\t\t\t\t\t\t  // algorithm parameters\n";
    return crlf(
        "version 2.00\n"
        "[phase_info]\n"
        "1\t\t\t\t\t\t\t\t// number of phases\n"
        "1\tRun                 \t2\t\t\t// phase data\n"
        "20\t\t\t\t\t\t\t\t// point numbers\n"
        "10\n"
        "[point_info]\n"
        "2\t\t\t\t\t\t\t\t// number of points\n"
        "10\tP10                 \t0400\t2\t4\t// point data\n"
        "1\t0\t0002\n" +
        sensor_lines +
        "20\tP20                 \t0100\t2\t1\t// point data\n"
        "1\t-3\t0000\n" +
        sensor_lines);
}

// A model without phase and points.
inline std::string empty_model() {
    return crlf(
        "version 2.00\n"
        "[phase_info]\n"
        "0\t\t\t\t\t\t\t\t// number of phases\n"
        "[point_info]\n"
        "0\t\t\t\t\t\t\t\t// number of points\n");
}

// A model of `points` points (numbered 0 on, one phase running them all), each with
// one sensor of id "12" that holds every value its record can: 20 acquisition values,
// 4 filters of 6 values and 8 algorithm values.
inline std::string full_model(int points) {
    std::string text = "version 2.00\n[phase_info]\n1\t\t\t\t\t\t\t\t// number of phases\n";
    text += "1\tRun                 \t" + std::to_string(points) + "\t\t\t// phase data\n";
    for (int k = 0; k < points; ++k) {
        text += std::to_string(k) + (k == 0 ? "\t\t\t\t\t\t\t\t// point numbers\n" : "\n");
    }
    text += "[point_info]\n" + std::to_string(points) + "\t\t\t\t\t\t\t\t// number of points\n";
    for (int k = 0; k < points; ++k) {
        std::string name = "Point" + std::to_string(k);
        name.resize(20, ' ');
        text += std::to_string(k) + "\t" + name + "\t0400\t2\t4\t// point data\n1\t0\t0002\n";
        text += "12\t7\t8\t\t\t\t\t\t\t// sensor id\n0031\t";
        for (int v = 0; v < 20; ++v) {
            text += std::to_string(-1000 * v - k) + "\t";
        }
        text += "// acquisition parameters\n4\t\t\t\t\t\t\t\t\t// number of filters\n";
        for (int f = 0; f < 4; ++f) {
            text += std::to_string(f + 5) +
                    "\t1.25\t-2.50\t3.75\t-5.00\t6.25\t-7.50\t\t\t\t  // filter "
                    "parameters\n";
        }
        text +=
            "1000\t0.25\t0.50\t0.75\t1.00\t1.25\t1.50\t1.75\t2.00\t\t  // algorithm parameters\n";
    }
    return crlf(text);
}

}  // namespace dbtest
