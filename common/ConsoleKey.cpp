/*
 * Takes the terminal out of line mode for a single byte, then puts the saved settings back.
 */
#include "common/ConsoleKey.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

int ReadConsoleKey()
{
    // A prompt without a newline may still be buffered, so it goes out before the wait.
    std::fflush(stdout);
    if (::isatty(STDIN_FILENO) == 0)
        return EOF;
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0)
        return EOF;
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    unsigned char key = 0;
    ssize_t got = ::read(STDIN_FILENO, &key, 1);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // The byte is unsigned, so 0xFF returns 255 and cannot be mistaken for EOF.
    return got == 1 ? key : EOF;
}
