#pragma once

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

namespace test
{
// The process in another locale while this lives, as a host may run a plug-in: the C locale (printf,
// strtod) and the C++ global locale (streams) both; then back in the ones it ran in before.
class ScopedLocale
{
public:
    explicit ScopedLocale(const char* name)
        : previousCLocale(std::setlocale(LC_ALL, nullptr))
    {
        try
        {
            std::locale::global(std::locale(name));
            set = std::setlocale(LC_ALL, name) != nullptr;
        }
        catch (const std::runtime_error&)
        {
            set = false;
        }
    }

    ~ScopedLocale()
    {
        std::locale::global(previousCppLocale);
        std::setlocale(LC_ALL, previousCLocale.c_str());
    }

    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    // False when the locale is not installed (scripts/setup.sh generates de_DE.UTF-8).
    bool isSet() const { return set; }

private:
    const std::string previousCLocale;
    const std::locale previousCppLocale;
    bool set = false;
};
} // namespace test
