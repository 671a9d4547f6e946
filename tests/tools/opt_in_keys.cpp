// Prints the paths of the key table's opt-in keys, one a line: the live tests' bare runs leave every one of
// them out of the shipped orro.yaml.
#include "config/config_keys.hpp"

#include <cstdio>
#include <string>

int main()
{
    for (const std::string_view path : orro::opt_in_keys())
        std::printf("%s\n", std::string(path).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
