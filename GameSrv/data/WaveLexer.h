/*
 * Gives the words of the mission file their own token numbers on top of cLexer, so that the
 * mission reader can branch on the token type.
 */
#pragma once
// Lexer of the wave mission file.
#include "common/Lexer.h"

// The values 103 to 106 must stay consecutive and in the order of eWaveMissionEntry, because
// ReadMissionBlock subtracts WAVE_BUFF to get the entry kind.
enum eWaveKeyword : int32_t
{
    WAVE_MISSION = 100,
    WAVE_TYPE = 101,
    WAVE_TIME = 102,
    WAVE_BUFF = 103,
    WAVE_MONBUFF = 104,
    WAVE_TIMEMINUS = 105,
    WAVE_JUMPSTEP = 106,
};

class cWaveLexer : public cLexer
{
public:
    cWaveLexer(const char* text, uint32_t size) : cLexer(text, size)
    {
        AddKeyword("mission", WAVE_MISSION);
        AddKeyword("type", WAVE_TYPE);
        AddKeyword("time", WAVE_TIME);
        AddKeyword("buff", WAVE_BUFF);
        AddKeyword("monbuff", WAVE_MONBUFF);
        AddKeyword("timeminus", WAVE_TIMEMINUS);
        AddKeyword("jumpstep", WAVE_JUMPSTEP);
    }
};
