// Environment settings for the life of an object: each puts back what was there before.
#pragma once

#include <optional>
#include <string>

namespace kelu::test {

// One variable set (or, given no value, unset) until the end of the scope.
class EnvSetting {
public:
    EnvSetting(std::string name, const std::optional<std::string>& value);
    ~EnvSetting();
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

private:
    std::string name_;
    std::optional<std::string> before_;
};

// The lowest key cost C and D take in the test build, so that each seal takes
// milliseconds: for this process and the programs it starts.
struct CheapKeys {
    EnvSetting passes{"KELU_KDF_OPSLIMIT", "1"};
    EnvSetting memory{"KELU_KDF_MEMLIMIT", "8192"};
};

}  // namespace kelu::test
