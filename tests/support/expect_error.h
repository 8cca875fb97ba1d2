// Checks that a statement ends the run with a given console error.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "console/model/error.h"

#define EXPECT_KELU_ERROR(statement, code)                                         \
    do {                                                                           \
        try {                                                                      \
            statement;                                                             \
            ADD_FAILURE() << "expected " << ::kelu::error_text(static_cast<int>(code)); \
        } catch (const ::kelu::KeluError& error) {                                 \
            EXPECT_EQ(error.number(), static_cast<int>(code)) << error.what();     \
        }                                                                          \
    } while (false)

namespace kelu::test {

// The error number a call ends the run with; 0 when it succeeds.
inline int error_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const KeluError& error) {
        return error.number();
    }
    return 0;
}

}  // namespace kelu::test
