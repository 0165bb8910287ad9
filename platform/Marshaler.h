#pragma once

struct IUnknown;

namespace Platform {

/// The inner unknown, with one reference, of a free-threaded marshaler aggregated by `outer`; null when it cannot be
/// made.
IUnknown* CreateFreeThreadedMarshaler(IUnknown* outer);

} // namespace Platform
