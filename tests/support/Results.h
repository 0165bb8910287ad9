// Checks on result codes that print them in hexadecimal.
#pragma once

#include "qrw/Results.h"

#include <gtest/gtest.h>

#include <ios>

// The unnamed parameter is the text of the expected expression, which the gtest macro always
// passes. E_FAIL prints as 0x80004005.
inline testing::AssertionResult SameResult(const char* call, const char*, HRESULT actual, HRESULT expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    return testing::AssertionFailure(testing::Message() << call << " answered 0x" << std::hex << u32(actual)
                                                        << ", not 0x" << u32(expected));
}

#define EXPECT_RESULT(call, expected) EXPECT_PRED_FORMAT2(SameResult, call, expected)
#define ASSERT_RESULT(call, expected) ASSERT_PRED_FORMAT2(SameResult, call, expected)
// Only S_OK passes: S_FALSE fails here, though SUCCEEDED accepts it.
#define EXPECT_OK(call) EXPECT_RESULT(call, S_OK)
// Returns from the calling function on failure, which must therefore return void.
#define ASSERT_OK(call) ASSERT_RESULT(call, S_OK)
