// The game database's single-value writes of a character and the game masters' look-ups by name: one call each.
#include <cstddef>

#include "GameSrv/db/CharacterValueRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGameRequests.h"

// The fields of each entry stand in the order of the procedure's parameters, not of the record's
// members, so GP_CHARACTER_CHANNEL lists its output before the name it searches for. Moving a
// field here would hand its value to another parameter.
std::vector<SQLRequest> CharacterValueRequests()
{
    using Money = sCharacterMoneyRecord;
    using Tarot = sCharacterTarotPointRecord;
    using Weapon = sCharacterActiveWeaponRecord;
    using Option = sCharacterOptionRecord;
    using Force = sCharacterForceRecord;
    using Sizes = sCharacterInvenSizeRecord;
    using Ttl = sCharacterTtlRecord;
    using Channel = sCharacterChannelRecord;
    using Kick = sCharacterGmKickRecord;
    // The presence's channel: the low 16 bits of the value the requester writes.
    static constexpr SQLField kTtlChannel = ::sqlrec::In(offsetof(Ttl, value8), ::sqlrec::i16);
    // No entry brings rows, a transaction flag or a function of its own: everything comes back
    // through the SQL_OUT fields. The tarot point, active weapon and TTL calls have none, so only
    // the call's outcome tells whether they worked. Money and deposit share one record layout and
    // differ only in the procedure. An empty name goes out as NULL. kTtlChannel reads two bytes at
    // value8, so on a little-endian machine 65538 (0x00010002) is sent as 2.
    return {
        {SQL_GAME_PROCESS_CHARACTER_MONEY, "GP_CHARACTER_MONEY",
         SQL_FIELDS(SQL_IN(Money, characterIdx), SQL_IN(Money, amount), SQL_OUT(Money, result))},
        {SQL_GAME_PROCESS_CHARACTER_DEPOSIT, "GP_CHARACTER_DEPOSIT",
         SQL_FIELDS(SQL_IN(Money, characterIdx), SQL_IN(Money, amount), SQL_OUT(Money, result))},
        {SQL_GAME_PROCESS_CHARACTER_TAROT_POINT, "GP_CHARACTER_TAROT_POINT",
         SQL_FIELDS(SQL_IN(Tarot, characterIdx), SQL_IN(Tarot, points))},
        {SQL_GAME_PROCESS_CHARACTER_ACTIVE_WEAPON, "GP_CHARACTER_ACTIVE_WEAPON",
         SQL_FIELDS(SQL_IN(Weapon, characterIdx), SQL_IN(Weapon, weapon))},
        {SQL_GAME_PROCESS_CHARACTER_OPTION, "GP_CHARACTER_OPTION",
         SQL_FIELDS(SQL_IN(Option, characterIdx), SQL_IN(Option, option), SQL_OUT(Option, result))},
        {SQL_GAME_PROCESS_CHARACTER_FORCETYPE, "GP_CHARACTER_FORCE",
         SQL_FIELDS(SQL_IN(Force, characterIdx), SQL_IN(Force, forceType), SQL_OUT(Force, result))},
        {SQL_GAME_PROCESS_CHARACTER_INVEN_SIZE, "GP_CHARACTER_INVEN_SIZE",
         SQL_FIELDS(SQL_IN(Sizes, characterIdx), SQL_IN(Sizes, bagEnd), SQL_IN(Sizes, wearEnd),
                    SQL_IN(Sizes, warehouseEnd), SQL_IN(Sizes, makeSkillEnd), SQL_OUT(Sizes, result))},
        {SQL_GAME_PROCESS_CHARACTER_TTL, "GP_CHARACTER_TTL",
         SQL_FIELDS(SQL_IN(Ttl, characterIdx), SQL_IN(Ttl, value4), kTtlChannel)},
        {SQL_GAME_PROCESS_CHARACTER_CHANNEL, "GP_CHARACTER_CHANNEL",
         SQL_FIELDS(SQL_OUT(Channel, channel), SQL_IN(Channel, name).NullIfEmpty())},
        {SQL_GAME_PROCESS_CHARACTER_GM_KICK_SELECT, "GP_CHARACTER_GM_KICK_SELECT",
         SQL_FIELDS(SQL_IN(Kick, name).NullIfEmpty(), SQL_OUT(Kick, characterIdx), SQL_OUT(Kick, state))},
    };
}
