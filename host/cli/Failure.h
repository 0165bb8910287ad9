#pragma once

#include "qrw/Results.h"

#include <stdexcept>
#include <string>

namespace StandIn::Cli {

/// Ends the command with one line for the user: "subject: reason".
struct Failure : std::runtime_error {
    Failure(const std::string& subject, const std::string& reason) : runtime_error(subject + ": " + reason) {}
};

struct Cancelled : std::runtime_error {
    Cancelled() : runtime_error("cancelled (QRW_E_CANCELLED)") {}
};

/// Raises Cancelled or, for any other failure, "subject: reason (CODE)".
void Check(HRESULT result, const std::string& subject, const char* reason);

/// Tells the user, on standard error and also under --quiet, of something that does not stop the command.
void Warn(const std::string& subject, const std::string& text);

/// The failure that errno stands for.
Failure SystemFailure(const std::string& subject);

} // namespace StandIn::Cli
