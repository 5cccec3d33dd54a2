#pragma once
// What a maintenance mode talks to: the text it prints, the keys it reads (one at a time, without echo; EOF when
// the input is closed) and the game database's data source and login.
#include <cstdio>
#include <functional>
#include <string>

struct MaintenanceConsole
{
    std::FILE* out = stdout;
    std::function<int()> readKey;
    std::string dataSource = "NYRA_GAMEDB";
    std::string user;
    std::string password;

    // Y or y; any other key, and a closed input, is no.
    bool AskYes() const
    {
        const int key = readKey();
        return key == 'Y' || key == 'y';
    }
    // The end of a mode: the completion banner, the error line when there is one ("%d" the count), the prompt and
    // a key.
    void Complete(const char* errorLine = nullptr, int errors = 0) const
    {
        std::fputs("\n=============== Completed ===============\n", out);
        if (errorLine)
            std::fprintf(out, errorLine, errors);
        std::fputs("\nPress Any Key to Continue.", out);
        std::fflush(out);
        readKey();
    }
    // A failed step: its text, the key prompt and a key.
    void PressAnyKey(const char* text) const
    {
        std::fprintf(out, "%s\n", text);
        std::fputs("Press Any Key to Continue...\n", out);
        std::fflush(out);
        readKey();
    }
};
