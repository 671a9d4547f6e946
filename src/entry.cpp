/*
 * Runs run_main and makes its result the process's exit status.
 */
#include "app/main.hpp"

int main()
{
    return orro::run_main();
}
