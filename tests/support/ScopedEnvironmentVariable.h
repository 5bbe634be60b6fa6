#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace test
{
// Keeps an environment variable's value (or its absence) and gives it back when it goes, whatever
// was set in between.
class ScopedEnvironmentVariable
{
public:
    explicit ScopedEnvironmentVariable(const char* variableName)
        : name(variableName)
    {
        if (const auto* value = std::getenv(name))
            previous = value;
    }

    ScopedEnvironmentVariable(const char* variableName, const std::string& value)
        : ScopedEnvironmentVariable(variableName)
    {
        set(value);
    }

    ~ScopedEnvironmentVariable()
    {
        if (previous)
            set(*previous);
        else
            unset();
    }

    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

    void set(const std::string& value) const { setenv(name, value.c_str(), 1); }
    void unset() const { unsetenv(name); }

private:
    const char* name;
    std::optional<std::string> previous;
};
} // namespace test
