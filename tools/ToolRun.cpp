#include "ToolRun.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "ScanFileProblem.h"
#include "ScanFileSections.h"
#include "TKExceptions.h"
#include "ToolConsole.h"
#include "ToolLog.h"
#include "ToolNames.h"
#include "ToolSameFile.h"
#include "ToolSections.h"

namespace KORV {

namespace {

constexpr const char* kMeasurementFailedLine = "   Patch measurement failed.  No data?";
constexpr int kKeptHeapBytes = 256 << 20;
constexpr const char* kSameFileLine = "Error: the log file must not be the scan file.";
constexpr const char* kConsoleIsScanLine = "Error: the console must not be the scan file.";

// Owns the objects of a list and deletes them in list order.
template <class T>
class OwningList {
  public:
    OwningList() = default;
    OwningList(const OwningList&) = delete;
    OwningList& operator=(const OwningList&) = delete;
    ~OwningList() { clear(); }

    std::list<T*>& items() { return items_; }

    void clear() {
        for (T* item : items_) {
            delete item;
        }
        items_.clear();
    }

  private:
    std::list<T*> items_;
};

// The outer clauses' lines: the fixed line, then the error line when the
// exception has a text.
int reportOuterFailure(std::ostream& console, const char* line, const char* what) {
    const std::string text = what != nullptr ? what : "";
    console << line << std::endl;
    console << "   Error: " << text << std::endl;
    return 1;
}

std::string message(int error) {
    return std::generic_category().message(error);
}

// The line on the error stream that tells what the system said of a scan
// file that could not be opened or read, when it said anything.
void tellScanProblem(const ScanFileProblem& problem, std::ostream& errors) {
    if (problem.noted()) {
        errors << "Error: the scan file \"" << shownName(problem.fileName()) << "\" could not be "
               << (problem.step() == ScanFileProblem::Step::kOpen ? "opened" : "read") << ": "
               << problem.reason() << std::endl;
    }
}

// The error number of a console that could not be written.
int consoleError(const std::ostream& console) {
    const auto* own = dynamic_cast<const ToolConsole*>(&console);
    return own != nullptr && own->error() != 0 ? own->error() : EIO;
}

// Everything of a run from the read of the scan file on; returns the exit
// status. `opened` is the opened scan file, or null when its open raised
// `openError`.
int measureFile(const ToolProfile& tool, const ScanFileSections* opened,
                const std::exception_ptr& openError, const ScanFileProblem& problem, ToolLog& log,
                std::ostream& console, std::ostream& errors) {
    try {
        if (opened == nullptr) {
            std::rethrow_exception(openError);
        }
        // The whole file is checked before anything is built or written.
        const ScanFileSections& file = *opened;
        file.throwFault();
        OwningList<_FeatCommon<double>> results;

        std::unique_ptr<_FeatCommon<double>> feature;
        try {
            feature = tool.makeFeature();
        } catch (...) {
            console << tool.creatingLine << std::endl;
            throw;
        }
        std::vector<SectionOutcome> outcomes =
            measureSections(file, tool, *feature, sectionWorkers(file));
        // A section that could not be decoded fails the read: nothing was shown.
        for (const SectionOutcome& outcome : outcomes) {
            if (outcome.readError != nullptr) {
                std::rethrow_exception(outcome.readError);
            }
        }
        // A last look, after the last section's: a write that was still under
        // way when that section was checked has ended by now.
        file.checkUnchanged();
        console << tool.creatingLine << std::endl;
        console << tool.invokingLine << std::endl;

        try {
            for (SectionOutcome& outcome : outcomes) {
                console << outcome.console << std::flush;
                log << outcome.log << std::flush;
                if (outcome.error != nullptr) {
                    std::rethrow_exception(outcome.error);
                }
                results.items().push_back(outcome.result.get());
                outcome.result.release();
            }
            ReportWriter report(console, log);
            tool.writeReport(results.items(), report);
        } catch (const ETKException&) {
            console << kMeasurementFailedLine << std::endl;
        }

        outcomes.clear();
        results.clear();
        return 0;
    } catch (const EFeatException& e) {
        return reportOuterFailure(console, "*** A feature exception was thrown. ***", e.what());
    } catch (const ETKException& e) {
        const int status =
            reportOuterFailure(console, "*** A toolkit exception was thrown. ***", e.what());
        tellScanProblem(problem, errors);
        return status;
    } catch (const std::bad_alloc&) {
        return reportOuterFailure(console, "*** A standard exception was thrown. ***",
                                  "bad allocation");
    } catch (const std::exception& e) {
        return reportOuterFailure(console, "*** A standard exception was thrown. ***", e.what());
    } catch (...) {
        console << "*** An unknown exception was thrown. ***" << std::endl;
        return 1;
    }
}

}  // namespace

int runTool(const ToolProfile& tool, int argc, const char* const* argv, std::ostream& console,
            std::ostream& errors, const ToolOutputs& outputs) {
    if (argc < 3) {
        errors << tool.usageLine << std::endl;
        return -1;
    }
    const std::string scanFileName = argv[1];
    const std::string logFileName = argv[2];
    if (sameFileName(scanFileName, logFileName)) {
        errors << kSameFileLine << std::endl;
        return -1;
    }

    // What one section frees is what the next needs: the heap keeps it
    // instead of handing it back to the system and faulting it in again.
    mallopt(M_TRIM_THRESHOLD, kKeptHeapBytes);

    // Nothing that the run writes may be the scan file, however it is named:
    // once the scan is open, the console and the log are compared with it by
    // what the open files are, and the log, opened as it is, is emptied only
    // then. What cannot be opened is told by measureFile. A log that cannot
    // be opened or written does not change the run: the console output and
    // the exit status stay, and one line on the error stream says which log
    // was lost and why.
    ToolLog log(logFileName);
    ScanFileProblem problem;
    std::optional<ScanFileSections> file;
    std::exception_ptr openError;
    try {
        file.emplace(scanFileName, &problem);
    } catch (...) {
        openError = std::current_exception();
    }
    if (file) {
        const bool errorsAreScan = isScanFile(outputs.errors, file->file());
        if (errorsAreScan || isScanFile(outputs.console, file->file())) {
            if (!errorsAreScan) {
                errors << kConsoleIsScanLine << std::endl;
            }
            return -1;
        }
        if (isScanFile(log.descriptor(), file->file())) {
            errors << kSameFileLine << std::endl;
            return -1;
        }
    }
    log.empty();
    int status =
        measureFile(tool, file ? &*file : nullptr, openError, problem, log, console, errors);
    log.close();
    if (log.error() != 0) {
        errors << "Error: the log file \"" << shownName(logFileName)
               << "\" could not be written: " << message(log.error()) << std::endl;
    }
    // A run is claimed only when its report reached the console.
    console.flush();
    if (!console) {
        errors << "Error: the console could not be written: " << message(consoleError(console))
               << std::endl;
        status = 1;
    }
    return status;
}

int runTool(const ToolProfile& tool, int argc, const char* const* argv) {
    // Descriptors 0 to 2 are open before anything is opened, so that the log
    // never takes the console's place. One that was closed stays unwritable:
    // /dev/null read-only, and a write to it fails as it would have.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int opened = ::open("/dev/null", O_RDONLY | O_NOCTTY);  // the lowest free: fd
        if (opened < 0) {
            std::cerr << "Error: the standard descriptors could not be opened: "
                      << message(errno) << std::endl;
            return 1;
        }
        if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    // A pipe that closed and a file past its size limit are failed writes,
    // told as such, never the end of the run.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    ToolConsole console(STDOUT_FILENO);
    return runTool(tool, argc, argv, console, std::cerr, {STDOUT_FILENO, STDERR_FILENO});
}

}  // namespace KORV
