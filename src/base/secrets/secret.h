// A password held in locked memory that is wiped when it is replaced or freed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/text/cp437.h"

namespace kelu {

class Secret {
public:
    static constexpr std::size_t capacity = 256;  // an answer holds at most 255 characters

    Secret();
    ~Secret();
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    // Takes the text and wipes the source.
    Secret& operator=(Text&& text);
    void assign(std::string_view text);

    std::string_view view() const { return {data_, size_}; }
    bool operator==(const Secret& other) const;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    char* data_;
    std::size_t size_ = 0;
};

// Wipes a text held in ordinary memory (an answer typed hidden) before it is dropped.
void wipe(Text& text);

// A copy of a secret in ordinary memory, for an interface that takes a string (the
// standard input of a command); wiped when it goes.
class SecretCopy {
public:
    explicit SecretCopy(const Secret& secret) : text_(secret.view()) {}
    ~SecretCopy() { wipe(text_); }
    SecretCopy(const SecretCopy&) = delete;
    SecretCopy& operator=(const SecretCopy&) = delete;

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace kelu
