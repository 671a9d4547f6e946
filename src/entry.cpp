/*
 * Passes the command line to orro::run_main, whose result becomes the exit status.
 */
#include "app/main.hpp"

int main(int argc, char** argv)
{
    return orro::run_main(argc, argv);
}
