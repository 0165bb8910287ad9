# The GTest:: targets. Debian has them ready for Linux, and their sources for any other system.
if(NOT CMAKE_CROSSCOMPILING)
    find_package(GTest REQUIRED)
    return()
endif()

set(INSTALL_GTEST OFF CACHE BOOL "")
add_subdirectory(/usr/src/googletest googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(library gtest gtest_main gmock)
    target_compile_options(${library} PRIVATE -w -O1)
endforeach()
