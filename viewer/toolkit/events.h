#pragma once
// Process-wide services: yielding to pending events inside long loops, the
// busy cursor, the beep, the clock and the end of the program.

namespace rillview {

// Runs the window events that are waiting (a Quit click, a repaint) and returns.
void yieldEvents();
// Waits for the next window events and runs them: for a handler that waits on the user (an option
// frame shown until its OK button is clicked). Returns after at most `timeout_ms` milliseconds when
// that is 0 or more.
void waitEvents(int timeout_ms = -1);

// The hourglass while busy, the normal pointer afterwards.
void setBusyCursor(bool busy);
bool busyCursorShown();

void beep();

// Seconds since midnight, local time, with the fraction of the second.
double secondsSinceMidnight();

// Closes every window and leaves the event loop.
void endProgram();

}  // namespace rillview
