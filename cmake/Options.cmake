set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# The module, the tool and the tests sit side by side, so each finds the module beside itself.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# Records are built with designated initialisers, which leave the other fields zero on purpose.
add_compile_options(-Wall -Wextra -Wshadow -Werror -Wno-missing-field-initializers)

# Clang builds only the fuzzer. The kernels join conditions with & on purpose, so that a loop over lanes has no branch;
# an interface's Finalize and the object's own are different calls; and clang has no noipa, which only the 32-bit
# build's x87 arithmetic needs.
add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,Clang>:-Wno-bitwise-instead-of-logical$<SEMICOLON>-Wno-overloaded-virtual$<SEMICOLON>-Wno-unknown-attributes>)

# A fused multiply-add rounds once where saved projects expect two roundings.
add_compile_options(-ffp-contract=off)

# GCC 12 at -O3 takes some interface calls on a class in an unnamed namespace for unreachable and drops the code after
# them. There is nothing to gain here anyway: interface calls come once a block, not once a sample.
add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-fno-devirtualize>)

if(QRW_SANITIZE)
    # The vptr check rejects objects made by another binary, which is all that a plug-in interface carries.
    add_compile_options(-O1 -g1 -fsanitize=${QRW_SANITIZE} -fno-sanitize=vptr -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${QRW_SANITIZE})
endif()

find_package(Threads REQUIRED)
