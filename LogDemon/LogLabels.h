#pragma once
// The fixed texts that the log procedures receive in place of a record's code byte.
#include <cstdint>

const char* AuditLabel(std::uint8_t audit);                  // member event audit result
const char* MemberEventLabel(std::uint8_t event);            // member event: login, logout
const char* CharacterEventLabel(std::uint8_t event);         // character event
const char* InventoryReasonLabel(std::uint8_t reason);       // inventory event
const char* QuestEventLabel(std::uint8_t event);             // quest event
const char* InfCashActionLabel(std::uint8_t action);         // saved paid influences
