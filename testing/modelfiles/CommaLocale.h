#pragma once

// A host number locale that writes "1,50" for 1.5, for the tests that the model files
// keep the C locale whatever locale the host program sets. The locale is compiled once
// per process with localedef (Debian package "locales") into a temporary folder, which
// LOCPATH then names.

#include <unistd.h>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace dbtest {

// The name to give setlocale; throws when the locale cannot be made.
inline const char* comma_locale_name() {
    static const std::string name = [] {
        const std::string folder =
            (std::filesystem::temp_directory_path() / "korv-locales").string();
        const std::string locale_name = "de_DE.UTF-8";
        const std::string target = folder + "/" + locale_name;
        if (!std::filesystem::exists(target + "/LC_NUMERIC")) {
            // Made beside the target and renamed onto it, so that test processes running
            // at once never see a half-made locale.
            std::filesystem::create_directories(folder);
            const std::string made = target + "." + std::to_string(::getpid());
            const std::string command =
                "localedef -i de_DE -f UTF-8 '" + made + "' >/dev/null 2>&1";
            std::system(command.c_str());  // warnings give a non-zero result
            std::error_code ignored;
            if (std::filesystem::exists(made + "/LC_NUMERIC")) {
                std::filesystem::rename(made, target, ignored);  // another process may have won
            }
            std::filesystem::remove_all(made, ignored);
            if (!std::filesystem::exists(target + "/LC_NUMERIC")) {
                throw std::runtime_error("localedef could not make " + target);
            }
        }
        ::setenv("LOCPATH", folder.c_str(), 1);
        // A probe through setlocale: newlocale under LOCPATH leaks inside the C library.
        const std::string before = std::setlocale(LC_NUMERIC, nullptr);
        const bool found = std::setlocale(LC_NUMERIC, locale_name.c_str()) != nullptr;
        std::setlocale(LC_NUMERIC, before.c_str());
        if (!found) {
            throw std::runtime_error("no locale " + locale_name + " in " + folder);
        }
        return locale_name;
    }();
    return name.c_str();
}

// While it lives, the process formats numbers as the host would with the comma locale
// set (setlocale); afterwards the C locale is back.
class HostCommaLocale {
  public:
    HostCommaLocale() {
        if (std::setlocale(LC_NUMERIC, comma_locale_name()) == nullptr) {
            throw std::runtime_error("the comma locale cannot be set");
        }
    }
    ~HostCommaLocale() { std::setlocale(LC_NUMERIC, "C"); }
    HostCommaLocale(const HostCommaLocale&) = delete;
    HostCommaLocale& operator=(const HostCommaLocale&) = delete;
};

}  // namespace dbtest
