# SoundTouch::SoundTouch, with float samples. Include it as <soundtouch/SoundTouch.h>.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SoundTouch REQUIRED IMPORTED_TARGET GLOBAL soundtouch)
add_library(SoundTouch::SoundTouch ALIAS PkgConfig::SoundTouch)
