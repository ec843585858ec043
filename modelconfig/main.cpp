// modelconfig [--sensor ID]... ROOT: opens the model configuration dialogs on the model
// files in ROOT/config, as the cell's host program opens them, and says what the run did.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "ConfigHost.h"
#include "RootFolder.h"
#include "mfc_view.h"

namespace {

constexpr const char* USAGE =
    "usage: modelconfig [--sensor ID]... ROOT   (the model files lie in ROOT/config)";

// root is the one positional argument, and sensors keeps every --sensor id in order, duplicates
// included. help is set only when -h or --help is the sole argument.
struct Arguments {
    std::string root;
    std::vector<std::string> sensors;
    bool help = false;
};

// False for arguments that are not the usage's.
bool parse(int argc, char** argv, Arguments& arguments) {
    // rooted lets only one positional argument through. For example, "--sensor 7 /r" gives sensors
    // {"7"} and root "/r", while "/r /s" fails. "-h" given with other arguments also returns
    // false, so main prints the usage on stderr and exits with 2.
    bool rooted = false;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "-h" || argument == "--help") {
            arguments.help = argc == 2;
            return arguments.help;
        }
        if (argument == "--sensor") {
            // A "--sensor" that comes last has no value after it, so the command line is refused.
            if (k + 1 == argc) {
                return false;
            }
            arguments.sensors.push_back(argv[++k]);
        } else if (argument.rfind("--sensor=", 0) == 0) {
            // substr(9) drops the nine characters of "--sensor=". "--sensor=" alone adds an empty
            // id, which goes on to tell_sensors.
            arguments.sensors.push_back(argument.substr(9));
        } else if (argument.rfind("-", 0) == 0 && argument != "-") {
            return false;
        } else if (rooted) {
            return false;
        } else {
            arguments.root = argument;
            rooted = true;
        }
    }
    return rooted;
}

void print_models(const char* title, const std::vector<ModelSummary>& models) {
    std::printf("%s: %zu\n", title, models.size());
    for (const ModelSummary& model : models) {
        std::printf("  %3d  %-20s  %d phase%s, %d point%s\n", model.number, model.name.c_str(),
                    model.phases, model.phases == 1 ? "" : "s", model.points,
                    model.points == 1 ? "" : "s");
    }
}

void print_sensors(const SensorChoice& sensors) {
    if (sensors.id.empty()) {
        std::printf("Sensor: none (no model file names one; add --sensor ID to name it)\n");
    } else {
        std::printf("Sensor: %s (%s)\n", sensors.id.c_str(),
                    sensors.named ? "named with --sensor" : "the model files use it");
    }
    if (!sensors.others.empty()) {
        std::string list;
        for (const std::string& id : sensors.others) {
            list += (list.empty() ? "" : ", ") + id;
        }
        std::printf("Not offered, the database knows one sensor: %s\n", list.c_str());
    }
}

// What the run found, written before the dialogs open.
void print_start(const std::string& root, const ConfigRun& run) {
    // The prefix already ends in "/", so "config" goes straight after it, as in
    // "/data/root/config".
    std::printf("Model files: %sconfig\n", root.c_str());
    print_models("Models before", run.before);
    // The sensor lines are printed only when the initialisation succeeded and no named sensor was
    // refused. In any other case no sensor was chosen to report.
    if (run.initialization == 0 && run.sensors.refused.empty()) {
        print_sensors(run.sensors);
    }
}

void print_end(const ConfigRun& run) {
    if (run.shown) {
        print_models("Models after", run.after);
    } else if (run.initialization != 0) {
        std::printf("The model files did not load (status %d): the dialogs were not opened.\n",
                    run.initialization);
    }
    if (run.errors.empty()) {
        // When a sensor was refused, "No errors." is held back, because the refusal is printed
        // last in print_end.
        if (run.sensors.refused.empty()) {
            std::printf("No errors.\n");
        }
    } else {
        std::printf("Errors: %zu\n", run.errors.size());
        for (const std::string& line : run.errors) {
            std::printf("  %s\n", line.c_str());
        }
    }
    if (run.task_result != 0) {
        std::printf("The database task ended with code %u.\n", run.task_result);
    }
    if (run.initialization == 0 && !run.sensors.refused.empty()) {
        std::printf("A sensor was refused, the dialogs were not opened: %s\n",
                    run.sensors.refused.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Each line as it happens, also into a pipe or a file, while the dialogs are open.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        std::fprintf(stderr, "%s\n", USAGE);
        return 2;
    }
    if (arguments.help) {
        std::printf("%s\n", USAGE);
        return 0;
    }
    // The root is checked before the dialog layer starts, so a bad root ends the program with 1
    // even when there is no display.
    const RootFolder root = check_root_folder(arguments.root);
    if (!root.error.empty()) {
        std::fprintf(stderr, "modelconfig: %s\n", root.error.c_str());
        return 1;
    }
    // The dialogs are drawn on this thread; without a display nothing is started.
    std::string why;
    if (!mfcview::start(&why)) {
        std::fprintf(stderr, "modelconfig: no dialog can be shown: %s\n", why.c_str());
        return 1;
    }
    try {
        // print_start is given as before_dialogs, so the models and the sensor are written out
        // before the dialogs take over this thread.
        const ConfigRun run = run_configuration(
            root.prefix, arguments.sensors,
            [&root](const ConfigRun& start) { print_start(root.prefix, start); });
        print_end(run);
        std::fflush(stdout);
        // Only the first cause is written to stderr: a failed initialisation, then a refused
        // sensor, then a task exit code.
        if (run.initialization != 0) {
            std::fprintf(stderr, "modelconfig: the model files did not load: no dialog was shown\n");
        } else if (!run.sensors.refused.empty()) {
            std::fprintf(stderr, "modelconfig: --sensor: %s\n", run.sensors.refused.c_str());
        } else if (run.task_result != 0) {
            std::fprintf(stderr, "modelconfig: the database task ended with code %u\n",
                         run.task_result);
        }
        // The exit code is 0 only when the dialogs were shown and DBmain returned 0. A
        // runtime_error from send, when the task ended without replying, is caught below and also
        // gives 1.
        return run.shown && run.task_result == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "modelconfig: the configuration run failed: %s\n", e.what());
        return 1;
    }
}
