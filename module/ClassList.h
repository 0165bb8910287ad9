#pragma once

#include "framework/registry/ClassEntry.h"

#include <span>

/// The module's classes, in the order in which a host lists them.
std::span<const QRWApiLib::ClassEntry* const> ModuleClasses();
