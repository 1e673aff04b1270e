/*
 * Hands the command-line arguments to RunShow and exits with its result.
 */
#include "app/ShowApp.h"

int main(int argc, char **argv)
{
    return RunShow(argc, argv);
}
