#pragma once
// worldclient's commands against the running programs: `play` (one account into the world and out again, each
// step printed with its time) and `load` (many bots, a progress line each second and a summary). Both return the
// program's exit code.
int PlayCommand(int argc, char** argv);
int LoadCommand(int argc, char** argv);
