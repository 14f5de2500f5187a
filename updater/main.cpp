/*
 * Program entry: runs updaterMain with this build's product identifier, returning its exit code.
 */
#include "updatermain.h"

int main(int argc, char** argv) {
    return updaterMain(argc, argv, TORVAKE_PRODUCT_ID);
}
