/*
 * Checks how exceptions turn into result codes where a call leaves the framework. Each test throws
 * inside CatchExceptions and compares the code that comes out, and where a host is attached, also
 * what was reported to it. The last test does the same across the border of a loaded library.
 */
#include "framework/object/Errors.h"
#include "platform/Module.h"
#include "tests/support/AttachedHost.h"
#include "tests/support/Results.h"

#include <stdexcept>

using namespace QRWApiLib;

namespace {

// A template, so that the exception is thrown with its own type and not cut down to a base class.
template <class Exception>
HRESULT AnswerTo(const Exception& exception)
{
    return CatchExceptions([&]() -> HRESULT { throw exception; });
}

TEST(Errors, KnownFailuresCrossTheBoundaryUnreported)
{
    AttachedHost host;
    for (const HRESULT code : {S_FALSE, E_INVALIDARG, E_OUTOFMEMORY, E_NOINTERFACE, E_POINTER, QRW_E_CANCELLED}) {
        const auto work = [code] {
            ThrowIfFailed(code);
            return S_OK;
        };
        // S_FALSE is no failure, so nothing is thrown and the work's own S_OK comes back.
        // E_POINTER is thrown and returns as itself.
        EXPECT_RESULT(CatchExceptions(work), FAILED(code) ? code : S_OK);
    }
    EXPECT_RESULT(AnswerTo(std::out_of_range("index")), E_INVALIDARG);
    EXPECT_RESULT(AnswerTo(std::range_error("range")), E_INVALIDARG);
    EXPECT_TRUE(host->Errors().empty());
}

TEST(Errors, AnUnexpectedExceptionFailsTheCallUnlessTheHostSaysOtherwise)
{
    const std::length_error unexpected("too long");
    EXPECT_RESULT(AnswerTo(unexpected), E_FAIL) << "with no host";

    AttachedHost host;
    EXPECT_RESULT(AnswerTo(unexpected), E_FAIL) << "with a host that sets no code";
    ASSERT_EQ(host->Errors().size(), 1u);
    EXPECT_RESULT(host->Errors()[0].code, E_FAIL);
    EXPECT_EQ(host->Errors()[0].text, u"too long");

    // The host's code replaces E_FAIL, but if the report itself fails, that failure is the answer.
    host->AnswerErrorsWith(E_ACCESSDENIED);
    EXPECT_RESULT(AnswerTo(unexpected), E_ACCESSDENIED);

    host.GetLedger().FailCall("ReportError");
    EXPECT_RESULT(AnswerTo(unexpected), StandIn::Ledger::kInjectedFailure);
}

TEST(Errors, AnExceptionInsideALoadedLibraryStaysInsideIt)
{
    // In the run with the compiler's shared unwinder loaded first, the library's start-up code meets that one.
    const Platform::Library library(Platform::ProgramFolder() + QRW_RAISING_LIBRARY);
    // The pointer is good only while the library object above keeps the library loaded.
    const auto raise = reinterpret_cast<HRESULT (*)()>(library.FindExport("RaiseInside"));
    ASSERT_NE(raise, nullptr);
    EXPECT_RESULT(raise(), E_INVALIDARG);
}

} // namespace
