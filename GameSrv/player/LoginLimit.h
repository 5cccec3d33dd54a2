#pragma once
// The login limit of a member caught by the anti-macro checks (a failed trial, or the fifth hit on a trial
// monster): filed with the member database for the player's connection.
class cPlayer;

void FileLoginLimit(const cPlayer& player);
