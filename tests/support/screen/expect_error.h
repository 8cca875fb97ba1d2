// Checks that a statement ends the run with a given console error.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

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

// Checks that the action ends the run with the error of that code; what names the case.
inline void expect_error(ErrorCode code, const std::function<void()>& action, const std::string& what = "") {
    try {
        action();
        ADD_FAILURE() << "no failure: " << what;
    } catch (const KeluError& error) {
        EXPECT_EQ(error.what(), std::string(error_text(static_cast<int>(code)))) << what;
    }
}

}  // namespace kelu::test
