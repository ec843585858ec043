// modelconfig ROOT: opens the model configuration dialogs on the model files in
// ROOT/config, as the cell's host program opens them, and says what the run did.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "ConfigHost.h"
#include "RootFolder.h"

namespace {

constexpr const char* USAGE = "usage: modelconfig ROOT   (the model files lie in ROOT/config)";

void print_models(const char* title, const std::vector<ModelSummary>& models) {
    std::printf("%s: %zu\n", title, models.size());
    for (const ModelSummary& model : models) {
        std::printf("  %3d  %-20s  %d phase%s, %d point%s\n", model.number, model.name.c_str(),
                    model.phases, model.phases == 1 ? "" : "s", model.points,
                    model.points == 1 ? "" : "s");
    }
}

void print_run(const std::string& root, const ConfigRun& run) {
    std::printf("Model files: %sconfig\n", root.c_str());
    print_models("Models before", run.before);
    if (run.shown) {
        print_models("Models after", run.after);
    } else {
        std::printf("The model files did not load (status %d): the dialogs were not opened.\n",
                    run.initialization);
    }
    if (run.errors.empty()) {
        std::printf("No errors.\n");
    } else {
        std::printf("Errors: %zu\n", run.errors.size());
        for (const std::string& line : run.errors) {
            std::printf("  %s\n", line.c_str());
        }
    }
    if (run.task_result != 0) {
        std::printf("The database task ended with code %u.\n", run.task_result);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
        std::printf("%s\n", USAGE);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "%s\n", USAGE);
        return 2;
    }
    const RootFolder root = check_root_folder(argv[1]);
    if (!root.error.empty()) {
        std::fprintf(stderr, "modelconfig: %s\n", root.error.c_str());
        return 1;
    }
    try {
        const ConfigRun run = run_configuration(root.prefix);
        print_run(root.prefix, run);
        return run.initialization == 0 && run.task_result == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "modelconfig: the configuration run failed: %s\n", e.what());
        return 1;
    }
}
