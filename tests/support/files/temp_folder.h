// A fresh folder under the temporary directory for one test, removed with all it holds
// at the end, read-only entries included (and the keys of the journals in it). By default it is the current directory while
// it lives, and the one before is the current directory again after it.
#pragma once

#include <string>
#include <vector>

namespace kelu::test {

class TempFolder {
public:
    // Tells the constructor to leave the current directory alone.
    enum Aside { aside };

    // The name begins with the prefix; "kf" and six letters pass the program's name rules.
    explicit TempFolder(const std::string& prefix = "kelu-test.");
    explicit TempFolder(Aside, const std::string& prefix = "kelu-test.");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Makes it the current directory until the end (or leave()).
    void enter();
    void leave();

    const std::string& path() const { return path_; }
    // The path of a file in it.
    std::string path(const std::string& name) const { return path_ + "/" + name; }

    void write(const std::string& name, const std::string& bytes, unsigned mode = 0644) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // The names in the folder, sorted.
    std::vector<std::string> names() const;

private:
    std::string path_;
    std::string previous_;  // the current directory before enter(), while entered
};

}  // namespace kelu::test
