/*
 * Counts starts, so that only a start from zero detects the processor and records the platform id;
 * both precede the increment.
 */
#include "base/BaseLibrary.h"

#include "base/CpuFeatures.h"
#include "base/Files.h"

namespace Corvane::Base {

namespace {

constinit i32 g_starts = 0;

} // namespace

void Initialize()
{
    if (g_starts == 0) {
        DetectCpuFeatures(IdentifyCpu());
        RecordPlatformId();
    }
    ++g_starts;
}

void Uninitialize()
{
    if (g_starts > 0)
        --g_starts;
}

} // namespace Corvane::Base
