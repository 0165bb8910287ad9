/*
 * Turns result codes and errno into the exceptions that end a command, and prints the warnings
 * that do not end it. Check lets a successful result pass, so it can wrap a call directly;
 * otherwise it raises Cancelled or a Failure that carries the code's name.
 */
#include "host/cli/Failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace StandIn::Cli {

namespace {

std::string ResultName(HRESULT result)
{
    static constexpr std::pair<HRESULT, const char*> kNames[] = {
        {E_NOTIMPL, "E_NOTIMPL"},
        {E_NOINTERFACE, "E_NOINTERFACE"},
        {E_POINTER, "E_POINTER"},
        {E_FAIL, "E_FAIL"},
        {E_UNEXPECTED, "E_UNEXPECTED"},
        {E_ACCESSDENIED, "E_ACCESSDENIED"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {QRW_E_NO_SOURCE, "QRW_E_NO_SOURCE"},
        {QRW_E_NO_FLOAT_FORMAT, "QRW_E_NO_FLOAT_FORMAT"},
        {QRW_E_FORMAT_MISMATCH, "QRW_E_FORMAT_MISMATCH"},
        {QRW_E_UNKNOWN_REQUEST, "QRW_E_UNKNOWN_REQUEST"},
        {QRW_E_UNKNOWN_CLASS, "QRW_E_UNKNOWN_CLASS"},
    };
    for (const auto& [code, name] : kNames) {
        if (code == result)
            return name;
    }
    // "0x", eight digits and the closing null make 11 characters.
    char number[11];
    std::snprintf(number, sizeof number, "0x%08X", u32(result));
    return number;
}

} // namespace

void Check(HRESULT result, const std::string& subject, const char* reason)
{
    // Tested first, so that a cancellation leaves as Cancelled and not as a Failure with the
    // caller's reason.
    if (result == QRW_E_CANCELLED)
        throw Cancelled();
    if (FAILED(result))
        throw Failure(subject, reason + (" (" + ResultName(result) + ")"));
}

void Warn(const std::string& subject, const std::string& text)
{
    std::fprintf(stderr, "qrwhost: %s: %s\n", subject.c_str(), text.c_str());
}

Failure SystemFailure(const std::string& subject)
{
    // Call this directly after the call that failed, since another library call in between may
    // change errno.
    return {subject, std::strerror(errno)};
}

} // namespace StandIn::Cli
