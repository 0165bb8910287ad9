// Every test program's entry. An argument --preload=LIBRARY loads that library before any test runs, as a host may
// have loaded it long before it loads the module.
#include "platform/Module.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string_view>

int main(int argc, char** argv)
{
    constexpr std::string_view kPreload = "--preload=";
    std::unique_ptr<Platform::Library> preloaded;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!argument.starts_with(kPreload))
            continue;
        try {
            preloaded = std::make_unique<Platform::Library>(std::string(argument.substr(kPreload.size())));
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "%s\n", failure.what());
            return 1;
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
