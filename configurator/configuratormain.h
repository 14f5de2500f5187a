#pragma once

// The configurator's whole start-up: single instance, window, event loop. Returns the
// process exit code. main() only calls this, so test hosts run the same start-up.
int configuratorMain(int argc, char** argv);

// Process-wide settings of the running window, applied once the application object exists
// (also by programs that host the window, such as benchmarks).
void configureRuntime();
