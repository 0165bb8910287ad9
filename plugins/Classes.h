// One `extern const QRWApiLib::ClassEntry` for each processing class. The class defines it with MakeClassEntry, and
// the module's class list gives it its place.
#pragma once

#include "framework/registry/ClassEntry.h"

extern const QRWApiLib::ClassEntry kBilingualClass;
extern const QRWApiLib::ClassEntry kNormalizeClass;
extern const QRWApiLib::ClassEntry kLevelingClass;
extern const QRWApiLib::ClassEntry kFadeInClass;
extern const QRWApiLib::ClassEntry kFadeOutClass;
extern const QRWApiLib::ClassEntry kNoiseGateClass;
extern const QRWApiLib::ClassEntry kNoiseReductionClass;
extern const QRWApiLib::ClassEntry kDCOffsetClass;
extern const QRWApiLib::ClassEntry kStretchGaussianClass;
extern const QRWApiLib::ClassEntry kStretchOverlapClass;
extern const QRWApiLib::ClassEntry kStretchWsolaClass;
extern const QRWApiLib::ClassEntry kTimeToneClass;
extern const QRWApiLib::ClassEntry kTimeToneObsoleteClass;
extern const QRWApiLib::ClassEntry kAddClass;
extern const QRWApiLib::ClassEntry kCrossFadeClass;
extern const QRWApiLib::ClassEntry kFadeOutInClass;
extern const QRWApiLib::ClassEntry kPitchChangeClass;
extern const QRWApiLib::ClassEntry kVocalCancelClass;
