#include "ToolRun.h"

#include <malloc.h>

#include <filesystem>
#include <new>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "ScanFileSections.h"
#include "TKExceptions.h"
#include "ToolLog.h"
#include "ToolSections.h"

namespace KORV {

namespace {

constexpr const char* kMeasurementFailedLine = "   Patch measurement failed.  No data?";
constexpr int kKeptHeapBytes = 256 << 20;
constexpr const char* kSameFileLine = "Error: the log file must not be the scan file.";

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

// Whether the two names denote one file: the same path, or two paths of one
// existing file (links included). Opening the log would then empty the scan.
bool sameFile(const std::string& scanFileName, const std::string& logFileName) {
    if (scanFileName.empty() || logFileName.empty()) {
        return false;
    }
    if (scanFileName == logFileName) {
        return true;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::equivalent(scanFileName, logFileName, error)) {
        return true;
    }
    const fs::path scanPath = fs::weakly_canonical(scanFileName, error);
    if (error) {
        return false;
    }
    const fs::path logPath = fs::weakly_canonical(logFileName, error);
    if (error) {
        return false;
    }
    return scanPath == logPath;
}

// The outer clauses' lines: the fixed line, then the error line when the
// exception has a text.
int reportOuterFailure(std::ostream& console, const char* line, const char* what) {
    const std::string text = what != nullptr ? what : "";
    console << line << std::endl;
    console << "   Error: " << text << std::endl;
    return 1;
}

// Everything of a run from the read of the scan file on; returns the exit
// status.
int measureFile(const ToolProfile& tool, const std::string& scanFileName, ToolLog& log,
                std::ostream& console) {
    try {
        // The whole file is checked before anything is built or written.
        const ScanFileSections file(scanFileName);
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
        return reportOuterFailure(console, "*** A toolkit exception was thrown. ***", e.what());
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
            std::ostream& errors) {
    if (argc < 3) {
        errors << tool.usageLine << std::endl;
        return -1;
    }
    const std::string scanFileName = argv[1];
    const std::string logFileName = argv[2];
    if (sameFile(scanFileName, logFileName)) {
        errors << kSameFileLine << std::endl;
        return -1;
    }

    // What one section frees is what the next needs: the heap keeps it
    // instead of handing it back to the system and faulting it in again.
    mallopt(M_TRIM_THRESHOLD, kKeptHeapBytes);

    // A log that cannot be opened or written does not change the run: the
    // console output and the exit status stay, and one line on the error
    // stream says which log was lost and why.
    ToolLog log(logFileName);
    const int status = measureFile(tool, scanFileName, log, console);
    log.close();
    if (log.error() != 0) {
        errors << "Error: the log file \"" << logFileName
               << "\" could not be written: " << std::generic_category().message(log.error())
               << std::endl;
    }
    return status;
}

}  // namespace KORV
