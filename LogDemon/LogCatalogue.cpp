#include "LogDemon/LogCatalogue.h"

#include <cstdio>

#include "LogDemon/LogJobTable.h"
#include "LogDemon/LogLabels.h"
#include "LogDemon/LogRecordView.h"
#include "common/log/LogRecords.h"

template <> struct sqlrec::TypeOf<LogTimestamp>
{
    static_assert(sizeof(LogTimestamp) == sizeof(TIMESTAMP_STRUCT));
    static constexpr Type value = timestamp;
};

namespace
{
constexpr std::size_t LABEL_SIZE = 50;

// The labels a record's code bytes stand for.
struct sLogLabels
{
    char first[LABEL_SIZE + 1];
    char second[LABEL_SIZE + 1];
};

// Integers go as the 32 (16) bits they came as; timestamps keep their milliseconds.
#define LOG_INT(R, m) SQL_IN(R, m).AsSigned()
#define LOG_TIME(R, m) SQL_IN(R, m).Milliseconds()
#define LOG_LABEL(m) SQL_IN(sLogLabels, m).FromScratch()

void PutLabel(char* slot, const char* label)
{
    std::snprintf(slot, LABEL_SIZE + 1, "%s", label);
}

// The label of the code byte at offset, read bounded.
template <std::size_t Offset, const char* (*Label)(std::uint8_t)>
void OneLabel(const char* record, std::uint32_t length, char* scratch)
{
    PutLabel(reinterpret_cast<sLogLabels*>(scratch)->first, Label(cLogRecordView(record, length).Get<std::uint8_t>(Offset)));
}

void MemberLabels(const char* record, std::uint32_t length, char* scratch)
{
    const cLogRecordView view(record, length);
    auto* labels = reinterpret_cast<sLogLabels*>(scratch);
    PutLabel(labels->first, AuditLabel(view.Get<std::uint8_t>(offsetof(LogMemberRecord, audit))));
    PutLabel(labels->second, MemberEventLabel(view.Get<std::uint8_t>(offsetof(LogMemberRecord, event))));
}

template <const char* (*Label)(std::uint8_t), std::size_t Offset>
constexpr SQLScratch kOneLabel{sizeof(sLogLabels), &OneLabel<Offset, Label>};

std::string_view Procedure(std::uint32_t job)
{
    return FindLogJob(job)->procedure;
}

template <class R>
constexpr SQLField kMoneyFields[] = {LOG_TIME(R, time),       LOG_INT(R, serverNo), LOG_INT(R, characterIdx),
                                     LOG_INT(R, value),       LOG_INT(R, moneyAfter), SQL_LONG_TEXT(R),
                                     SQL_IN(R, hostName)};

std::vector<SQLRequest> Declarations()
{
    using namespace sqlrec;
    std::vector<SQLRequest> requests;
    {
        using R = LogServerRecord;
        requests.push_back({eLOG_JOB_SERVER_EVENT, Procedure(eLOG_JOB_SERVER_EVENT),
                            SQL_FIELDS(LOG_TIME(R, time), SQL_IN(R, serviceName), SQL_LONG_TEXT(R),
                                       SQL_IN(R, hostName))});
    }
    {
        using R = LogMemberRecord;
        SQLRequest member{eLOG_JOB_MEMBER_EVENT, Procedure(eLOG_JOB_MEMBER_EVENT),
                          SQL_FIELDS(LOG_TIME(R, time), LOG_LABEL(first), SQL_IN(R, serviceName), LOG_LABEL(second),
                                     LOG_INT(R, memberIdx), SQL_LONG_TEXT(R), SQL_IN(R, hostName))};
        member.scratch = {sizeof(sLogLabels), &MemberLabels};
        requests.push_back(member);
    }
    {
        using R = LogCharacterRecord;
        SQLRequest character{eLOG_JOB_CHARACTER_EVENT, Procedure(eLOG_JOB_CHARACTER_EVENT),
                             SQL_FIELDS(LOG_TIME(R, time), SQL_IN(R, serviceName), LOG_LABEL(first),
                                        LOG_INT(R, value1), LOG_INT(R, serverNo), LOG_INT(R, value2),
                                        SQL_IN(R, byte1), LOG_INT(R, value3), SQL_IN(R, byte2), LOG_INT(R, value4),
                                        LOG_INT(R, value5), SQL_LONG_TEXT(R), SQL_IN(R, hostName))};
        character.scratch = kOneLabel<&CharacterEventLabel, offsetof(R, event)>;
        requests.push_back(character);
    }
    requests.push_back({eLOG_JOB_MONEY_EVENT, Procedure(eLOG_JOB_MONEY_EVENT), kMoneyFields<LogMoneyRecord>});
    requests.push_back({eLOG_JOB_DEPOSIT_EVENT, Procedure(eLOG_JOB_DEPOSIT_EVENT), kMoneyFields<LogDepositRecord>});
    {
        using R = LogInventoryRecord;
        SQLRequest inventory{eLOG_JOB_INVENTORY_EVENT, Procedure(eLOG_JOB_INVENTORY_EVENT),
                             SQL_FIELDS(LOG_TIME(R, time), LOG_INT(R, serverNo), LOG_LABEL(first),
                                        LOG_INT(R, recordIdx), LOG_INT(R, value), LOG_INT(R, item8),
                                        LOG_INT(R, count), SQL_IN(R, item16),
                                        In(offsetof(R, item17), u8), // the low byte of the u32
                                        SQL_LONG_TEXT(R), SQL_IN(R, hostName))};
        inventory.scratch = kOneLabel<&InventoryReasonLabel, offsetof(R, reason)>;
        requests.push_back(inventory);
    }
    {
        using R = LogConcurrentRecord;
        requests.push_back({eLOG_JOB_CONCURRENT_EVENT, Procedure(eLOG_JOB_CONCURRENT_EVENT),
                            SQL_FIELDS(LOG_TIME(R, time), LOG_INT(R, serverNo), LOG_INT(R, minUsers),
                                       LOG_INT(R, maxUsers), SQL_LONG_TEXT(R), SQL_IN(R, hostName))});
    }
    {
        using R = LogQuestRecord;
        SQLRequest quest{eLOG_JOB_QUEST_EVENT, Procedure(eLOG_JOB_QUEST_EVENT),
                         SQL_FIELDS(LOG_TIME(R, time), LOG_INT(R, serverNo), LOG_LABEL(first), LOG_INT(R, value1),
                                    LOG_INT(R, value2), SQL_LONG_TEXT(R), SQL_IN(R, hostName))};
        quest.scratch = kOneLabel<&QuestEventLabel, offsetof(R, event)>;
        requests.push_back(quest);
    }
    {
        using R = LogGuildRecord;
        requests.push_back({eLOG_JOB_GUILD_EVENT, Procedure(eLOG_JOB_GUILD_EVENT),
                            SQL_FIELDS(LOG_TIME(R, time), LOG_INT(R, serverNo), LOG_INT(R, value1),
                                       LOG_INT(R, value2), SQL_IN(R, byte1), SQL_LONG_TEXT(R),
                                       SQL_IN(R, hostName))});
    }
    {
        using R = LogDropItemRecord;
        using E = LogDropItemEntry;
        SQLRequest drop{eLOG_JOB_DROPITEM_EVENT, Procedure(eLOG_JOB_DROPITEM_EVENT),
                        SQL_FIELDS(LOG_INT(E, dropKey).FromEntry(), LOG_INT(E, value1).FromEntry(),
                                   LOG_INT(E, value2).FromEntry(), LOG_INT(E, itemIndex).FromEntry(),
                                   LOG_INT(E, itemCount).FromEntry(), SQL_IN(E, list).FromEntry(),
                                   LOG_INT(R, serverNo), LOG_INT(R, channelNo), SQL_IN(R, hostName))};
        drop.entries = SQL_ENTRIES(R, count, E);
        requests.push_back(drop);
    }
    {
        using R = LogSkillRecord;
        requests.push_back({eLOG_JOB_SKILL_EVENT, Procedure(eLOG_JOB_SKILL_EVENT),
                            SQL_FIELDS(LOG_TIME(R, time), LOG_INT(R, characterIdx), SQL_IN(R, event),
                                       LOG_INT(R, skill), SQL_IN(R, value), LOG_INT(R, serverNo),
                                       SQL_IN(R, hostName))});
    }
    {
        using R = LogItemBillRecord;
        requests.push_back({eLOG_JOB_ITEM_BILL_EVENT, Procedure(eLOG_JOB_ITEM_BILL_EVENT),
                            SQL_FIELDS(LOG_TIME(R, time), LOG_INT(R, serverNo), LOG_INT(R, value1),
                                       LOG_INT(R, value2), LOG_INT(R, value3), LOG_INT(R, value4),
                                       SQL_IN(R, hostName))});
    }
    {
        using R = LogInfCashRecord;
        using E = LogInfCashEntry;
        SQLRequest infCash{
            eLOG_JOB_INFCASH_EVENT, Procedure(eLOG_JOB_INFCASH_EVENT),
            SQL_FIELDS(LOG_INT(R, serverNo), LOG_INT(R, characterIdx), LOG_LABEL(first),
                       LOG_INT(E, value04).FromEntry(), LOG_INT(E, value08).FromEntry(),
                       LOG_INT(E, value12).FromEntry(), LOG_INT(E, value16).FromEntry(), SQL_IN(E, byte20).FromEntry(),
                       LOG_INT(E, value21).FromEntry(), LOG_TIME(E, time).FromEntry(), LOG_INT(E, value41).FromEntry(),
                       LOG_INT(E, value45).FromEntry(), LOG_INT(E, value49).FromEntry(),
                       LOG_INT(E, value53).FromEntry(), SQL_IN(E, byte57).As(SQL_INTEGER).FromEntry(),
                       SQL_IN(E, byte58).FromEntry(), LOG_INT(E, value59).FromEntry(),
                       LOG_INT(E, value63).FromEntry(), LOG_INT(E, value67).FromEntry(), SQL_IN(E, byte71).FromEntry(),
                       LOG_INT(E, value72).FromEntry(), SQL_IN(E, byte74).FromEntry(), SQL_IN(R, hostName))};
        infCash.scratch = kOneLabel<&InfCashActionLabel, offsetof(R, action)>;
        infCash.entries = SQL_ENTRIES(R, count, E);
        requests.push_back(infCash);
    }
    {
        using R = LogReservedRecord;
        requests.push_back({eLOG_JOB_RESERVED_EVENT, Procedure(eLOG_JOB_RESERVED_EVENT),
                            SQL_FIELDS(LOG_TIME(R, time), LOG_INT(R, serverNo), LOG_INT(R, event),
                                       LOG_INT(R, value1), LOG_INT(R, value2), SQL_IN(R, hostName))});
    }
    {
        using R = LogPostRecord;
        requests.push_back({eLOG_JOB_POST_EVENT, Procedure(eLOG_JOB_POST_EVENT),
                            SQL_FIELDS(LOG_TIME(R, time), LOG_INT(R, serverNo), LOG_INT(R, value[0]),
                                       LOG_INT(R, value[1]), LOG_INT(R, value[2]), LOG_INT(R, value[3]),
                                       LOG_INT(R, value[4]), LOG_INT(R, value[5]), SQL_IN(R, hostName))});
    }
    return requests;
}
} // namespace

const cSQLCatalogue& LogCatalogue()
{
    static const cSQLCatalogue catalogue(Declarations());
    return catalogue;
}
