// A fresh temporary folder as the current directory for one test, removed after it.
#pragma once

#include <string>
#include <vector>

namespace kelu::test {

class CurrentFolder {
public:
    CurrentFolder();
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

    const std::string& path() const { return path_; }

    void write(const std::string& name, const std::string& bytes, unsigned mode = 0644) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // The names in the folder, sorted; the documents' lock file left out.
    std::vector<std::string> names() const;

private:
    std::string path_;
    std::string previous_;
};

}  // namespace kelu::test
