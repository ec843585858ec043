#pragma once

// Host locales that the database must not follow: one whose numbers read "1,50" for 1.5
// (de_DE), one under which the letters "I" and "i" are not one letter in another case
// (tr_TR). A locale is compiled once per process with localedef (Debian package
// "locales") into a temporary folder, which LOCPATH then names.

#include <unistd.h>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace dbtest {

// Makes "<language>.UTF-8" (language as "de_DE") and returns the name to give setlocale;
// throws when the locale cannot be made.
inline std::string made_locale_name(const std::string& language) {
    const std::string folder = (std::filesystem::temp_directory_path() / "korv-locales").string();
    const std::string locale_name = language + ".UTF-8";
    const std::string target = folder + "/" + locale_name;
    if (!std::filesystem::exists(target + "/LC_CTYPE")) {
        // Made beside the target and renamed onto it, so that test processes running
        // at once never see a half-made locale.
        std::filesystem::create_directories(folder);
        const std::string made = target + "." + std::to_string(::getpid());
        const std::string command =
            "localedef -i " + language + " -f UTF-8 '" + made + "' >/dev/null 2>&1";
        std::system(command.c_str());  // warnings give a non-zero result
        std::error_code ignored;
        if (std::filesystem::exists(made + "/LC_CTYPE")) {
            std::filesystem::rename(made, target, ignored);  // another process may have won
        }
        std::filesystem::remove_all(made, ignored);
        if (!std::filesystem::exists(target + "/LC_CTYPE")) {
            throw std::runtime_error("localedef could not make " + target);
        }
    }
    ::setenv("LOCPATH", folder.c_str(), 1);
    // A probe through setlocale: newlocale under LOCPATH leaks inside the C library.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const bool found = std::setlocale(LC_ALL, locale_name.c_str()) != nullptr;
    std::setlocale(LC_ALL, before.c_str());
    if (!found) {
        throw std::runtime_error("no locale " + locale_name + " in " + folder);
    }
    return locale_name;
}

inline const char* comma_locale_name() {
    static const std::string name = made_locale_name("de_DE");
    return name.c_str();
}

inline const char* turkish_locale_name() {
    static const std::string name = made_locale_name("tr_TR");
    return name.c_str();
}

// While it lives, the process runs as a host would with the locale set for the category
// (setlocale); afterwards the C locale is back.
class HostLocale {
  public:
    HostLocale(int category, const char* name) : category_(category) {
        if (std::setlocale(category, name) == nullptr) {
            throw std::runtime_error(std::string("the locale ") + name + " cannot be set");
        }
    }
    ~HostLocale() { std::setlocale(category_, "C"); }
    HostLocale(const HostLocale&) = delete;
    HostLocale& operator=(const HostLocale&) = delete;

  private:
    int category_;
};

// Numbers written "1,50".
class HostCommaLocale : public HostLocale {
  public:
    HostCommaLocale() : HostLocale(LC_NUMERIC, comma_locale_name()) {}
};

// Letter case by the Turkish rules, as Qt sets it for modelconfig on such a host.
class HostTurkishLocale : public HostLocale {
  public:
    HostTurkishLocale() : HostLocale(LC_ALL, turkish_locale_name()) {}
};

}  // namespace dbtest
