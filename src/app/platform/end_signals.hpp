#pragma once
// SIGTERM, SIGHUP and SIGINT ask the program to end; the frame loop then
// saves as when the window is closed. The handlers only note the signal and
// write a byte to a pipe that wakes whoever waits on it; a second signal of
// the same kind ends the program at once, as without handlers.
namespace qv {

// Installs the handlers; later calls do nothing.
void install_end_signals();
// True once one of the signals arrived.
bool end_signal_arrived();
// The pipe's read end: readable after a signal, or after wake_end_signal_waiter.
int end_signal_fd();
// Makes the read end readable without a signal (to stop a thread waiting on it).
void wake_end_signal_waiter();

}  // namespace qv
