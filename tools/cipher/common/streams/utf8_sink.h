// A sink that gives the plain form on in UTF-8, from the code page its header records:
// D's --utf-8. Byte by byte, so that CR LF and the quotes stay where they are.
#pragma once

#include "base/text/code_page.h"
#include "common/streams/byte_stream.h"

namespace kelu::cipher {

class Utf8Sink : public ByteSink {
public:
    Utf8Sink(ByteSink& out, CodePage code_page) : out_(out), code_page_(code_page) {}
    void write(ByteView bytes) override;
    void restart() override { out_.restart(); }

private:
    ByteSink& out_;
    CodePage code_page_;
};

}  // namespace kelu::cipher
