// SIGTERM, SIGINT and SIGHUP (a service stopped, Ctrl+C in a terminal, the terminal gone) as a request to end
// the program the way a window close does. The handler only notes the signal; the frame loop reads the note.
#pragma once

namespace orro {

// While it lives, the three signals are caught: the first one is noted (stop_signal) and its kind goes back
// to the system's default action, so that a second one of the same kind ends the program at once, as if
// nothing were caught (a final save that never returns cannot hold the program). Gone, it puts back the
// actions there were before and forgets the note. One at a time.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
};

// The signal noted since a StopSignals was made, or 0. Safe to call from any thread at any time.
int stop_signal();

} // namespace orro
