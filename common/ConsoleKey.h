#pragma once
// One key press read from the console without echo; returns at once when the input is not a terminal (or ended),
// so a dialogue never hangs a program run without one.
int ReadConsoleKey();
