#pragma once

// The updater program's body: main.cpp only passes the build's product identifier
// (0x0522 base_updater, 0x0524 wheel_updater). Starts as the single instance of the key shared
// with the configurator, or tells the running one and returns 0. Returns the process exit code.
// GUI thread.
int updaterMain(int argc, char** argv, int productId);
