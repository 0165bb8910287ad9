// Starts and stops are counted. Only the module's start-up and shut-down make them, so there is no lock.
#pragma once

namespace Corvane::Base {

/// The first start detects the processor, and so forgets any narrowing of its extensions.
void Initialize();

/// Does nothing when the library is not started.
void Uninitialize();

} // namespace Corvane::Base
