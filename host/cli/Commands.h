// The tool's verbs. They raise Failure or Cancelled, and leave it to their caller to commit the outputs.
#pragma once

#include "host/LoadedModule.h"
#include "host/cli/Outputs.h"

#include <string>
#include <vector>

namespace StandIn::Cli {

struct Session {
    Host& host;
    const LoadedModule& loaded;
    Outputs& outputs;
    i32 blockFrames;
    bool quiet;
};

void List(const Session& session);
void Describe(const Session& session, const std::string& step);
void Render(const Session& session, const std::string& in, const std::string& out,
            const std::vector<std::string>& steps);
void BlendFiles(const Session& session, const std::string& a, const std::string& b, const std::string& out,
                const std::string& step);

/// Writes a short clip into the current folder, renders it through a chain, and answers what to tell the user.
std::string Demonstrate(const Session& session);

} // namespace StandIn::Cli
