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
    # -Ofast is the library's own choice, and so what the Linux package computes with: its sums come in the order that
    # the compiler picks for x86-64, not in the source's. Built without it, both stretchers would round apart from the
    # Linux build, and run three times as slowly. Its warnings are not ours.
    target_compile_options(soundtouch PRIVATE -Ofast -w)
    set_target_properties(soundtouch PROPERTIES CXX_STANDARD 17 CXX_EXTENSIONS ON)
    # For 32-bit x86 the compiler packs a stereo frame's four interpolation products into one vector and adds them
    # across it, in other pairs than the 64-bit code does. Left in scalars, they are added in the same pairs.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set_source_files_properties(${tree}/source/SoundTouch/InterpolateCubic.cpp
                                    PROPERTIES COMPILE_OPTIONS -fno-tree-slp-vectorize)
    endif()
    add_library(SoundTouch::SoundTouch ALIAS soundtouch)
endblock()
