# SoundTouch::SoundTouch, with float samples. Include it as <soundtouch/SoundTouch.h>.
# Linux has it as a package, of 2.3 or later: the renderer counts on how those flush and on the rates they refuse.
# For Windows it is built from source and linked into the module.
set(QRW_SOUNDTOUCH_SOURCE "" CACHE PATH "A SoundTouch source tree to build and link instead of Debian's")

if(NOT WIN32 AND NOT QRW_SOUNDTOUCH_SOURCE)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(SoundTouch REQUIRED IMPORTED_TARGET GLOBAL soundtouch>=2.3)
    add_library(SoundTouch::SoundTouch ALIAS PkgConfig::SoundTouch)
    return()
endif()

block()
    set(tree ${QRW_SOUNDTOUCH_SOURCE})
    if(NOT tree)
        execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-soundtouch COMMAND_ERROR_IS_FATAL ANY)
        set(tree ${PROJECT_SOURCE_DIR}/build/soundtouch/source)
    endif()

    # The headers, laid out as an installed copy has them.
    set(headers ${PROJECT_BINARY_DIR}/soundtouch-include)
    file(COPY ${tree}/include/ DESTINATION ${headers}/soundtouch FILES_MATCHING PATTERN *.h)

    file(GLOB sources ${tree}/source/SoundTouch/*.cpp)
    add_library(soundtouch STATIC ${sources})
    target_include_directories(soundtouch SYSTEM PUBLIC ${headers} ${headers}/soundtouch)
    target_compile_definitions(soundtouch PUBLIC SOUNDTOUCH_FLOAT_SAMPLES=1)
    # -Ofast is the library's own choice, and so what the Linux package computes with. Its warnings are not ours.
    target_compile_options(soundtouch PRIVATE -Ofast -w)
    set_target_properties(soundtouch PROPERTIES CXX_STANDARD 17 CXX_EXTENSIONS ON)
    add_library(SoundTouch::SoundTouch ALIAS soundtouch)
endblock()
