// Ctrl+C, Ctrl+Break and console close in the feeder's own console
// (Windows only): the handler tells the feeder to stop and, on a console
// close, holds the process until the shutdown has finished.
#pragma once

// `on_stop` runs on the console's handler thread; it must only signal the
// threads that stop the feeder.
void install_console_stop_handler(void (*on_stop)());
// Called by the main thread when its shutdown is done (at every exit once
// the handler may be installed).
void signal_shutdown_finished();
