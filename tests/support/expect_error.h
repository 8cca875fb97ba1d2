// Checks that a statement ends the run with a given console error.
#pragma once

#include <gtest/gtest.h>

#include "console/error.h"

#define EXPECT_KELU_ERROR(statement, code)                                         \
    do {                                                                           \
        try {                                                                      \
            statement;                                                             \
            ADD_FAILURE() << "expected " << ::kelu::error_text(static_cast<int>(code)); \
        } catch (const ::kelu::KeluError& error) {                                 \
            EXPECT_EQ(error.number(), static_cast<int>(code)) << error.what();     \
        }                                                                          \
    } while (false)
