#pragma once

// The updater program's body: main.cpp only passes the build's product identifier
// (0x0522 base_updater, 0x0524 wheel_updater). Returns the process exit code. GUI thread.
int updaterMain(int argc, char** argv, int productId);
