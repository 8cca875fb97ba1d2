/*
 * Changes an environment variable for a scope and restores it at the end.
 */
#include "support/env_setting.h"

#include <cstdlib>
#include <utility>

namespace kelu::test {

EnvSetting::EnvSetting(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    // Copied before the change; no value here means the variable was unset, not empty.
    if (const char* before = std::getenv(name_.c_str())) before_ = before;
    if (value) setenv(name_.c_str(), value->c_str(), 1);
    else unsetenv(name_.c_str());
}

EnvSetting::~EnvSetting() {
    if (before_) setenv(name_.c_str(), before_->c_str(), 1);
    else unsetenv(name_.c_str());
}

}  // namespace kelu::test
