/*
 * Hands out a view of one constant table of class entries; its order is the order in which
 * CPluginClassPackage::RegisterClasses registers them.
 */
#include "module/ClassList.h"

#include "plugins/Classes.h"

#include <initializer_list>

namespace {

// The address of each class's entry, one a line.
constexpr std::initializer_list<const QRWApiLib::ClassEntry*> kClasses = {
    &kBilingualClass,        //
    &kNormalizeClass,        //
    &kLevelingClass,         //
    &kFadeInClass,           //
    &kFadeOutClass,          //
    &kNoiseGateClass,        //
    &kNoiseReductionClass,   //
    &kDCOffsetClass,         //
    &kStretchGaussianClass,  //
    &kStretchOverlapClass,   //
    &kStretchWsolaClass,     //
    &kTimeToneClass,         //
    &kTimeToneObsoleteClass, //
    &kAddClass,              //
    &kCrossFadeClass,        //
    &kFadeOutInClass,        //
    &kPitchChangeClass,      //
    &kVocalCancelClass,      //
};

} // namespace

std::span<const QRWApiLib::ClassEntry* const> ModuleClasses()
{
    // The span stays valid for as long as the module is loaded, since a namespace-scope
    // initializer_list keeps its array alive.
    return kClasses;
}
