// One `extern const QRWApiLib::ClassEntry` for each processing class. The class defines it with MakeClassEntry, and
// the module's class list gives it its place.
#pragma once

#include "framework/registry/ClassEntry.h"

extern const QRWApiLib::ClassEntry kNormalizeClass;
extern const QRWApiLib::ClassEntry kCrossFadeClass;
