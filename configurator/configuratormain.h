#pragma once

// The configurator's whole start-up: single instance, window, event loop. Returns the
// process exit code. main() only calls this, so test hosts run the same start-up.
int configuratorMain(int argc, char** argv);
