/*
 * Entry point only: passes the arguments to configuratorMain and returns its exit code.
 */
#include "configuratormain.h"

int main(int argc, char** argv) {
    return configuratorMain(argc, argv);
}
