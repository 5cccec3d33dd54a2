#pragma once
// worldclient's commands against the running programs: `play` (one account into the world and out again, each
// step printed with its time). It returns the program's exit code.
int PlayCommand(int argc, char** argv);
