set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)

# SSE2 rounds after every operation, as the 64-bit builds do, where the x87 would carry extra precision.
# A host aligns the stack to four bytes only, so each function that needs more aligns it itself.
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign -mincoming-stack-boundary=2")
set(CMAKE_C_FLAGS_INIT ${CMAKE_CXX_FLAGS_INIT})
