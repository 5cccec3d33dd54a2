#pragma once
// A heap of loot on the ground (object type 5): up to 30 entries of (item id, count), the loot rights of one owner
// and of up to 18 party members that lapse after fixed times, a lifetime, and the lock of the one player picking it
// up. Drops fill it through SetOwner, AddPartyOwner and AddContent; the grid places and announces it; picks check
// and lock it (CheckPick) and take entries out (RemoveContent); the object manager's frame step asks Update whether
// it stays.
#include <array>
#include <cstdint>
#include <vector>

#include "GameSrv/protocol/ItemPickProtocol.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/PooledObject.h"

class cBaseObject;

inline constexpr std::uint32_t ITEM_CONTENT_MAX = 30;
inline constexpr std::uint32_t ITEM_PARTY_MAX = 18;
// The reach of a pick beyond the two objects' radii.
inline constexpr float ITEM_PICK_RANGE = 400.0f;

class cItem : public cBaseObject, public tPooledObject<cItem>
{
public:
    cItem() : cBaseObject(eOBJECTTYPE_ITEM) {}

    // Off-grid 1: the item is never placed on the grid (a pick of several items at once) and has no lifetime.
    virtual bool Init(std::uint32_t id, cBaseObject* source, std::uint8_t offGrid);
    // False once the item is to go: emptied, or past its delete time. A picker gone out of reach loses the lock.
    virtual bool Update(std::uint32_t elapsed, std::uint32_t clock);
    bool IsOffGrid() const { return mOffGrid == 1; }
    // Lies at another spot before it is placed on the grid (a drop moved off an unwalkable spot).
    void MoveBeforePlacing(std::uint16_t map, float x, float y)
    {
        SetMapIndex(map);
        SetPosition(x, y);
    }

    // Loot rights: false when an owner is set already, or 18 members are listed.
    bool SetOwner(std::uint32_t characterIdx);
    bool AddPartyOwner(std::uint32_t characterIdx, std::uint8_t partyFlag);
    bool IsOwner(const cBaseObject& player) const;
    bool IsPartyOwner(const cBaseObject& player) const;
    bool IsPartyOwner(std::uint32_t characterIdx) const;

    // Contents. AddContent answers the count stored (cut to the item's stack limit), 0 when full or the item is
    // unknown; RemoveContent lowers the first entry of the item holding at least `count`.
    std::uint16_t AddContent(std::uint32_t itemId, std::uint16_t count);
    void RemoveContent(std::uint32_t itemId, std::uint16_t count);
    const ItemContent* FindContent(std::uint32_t itemId) const;
    std::uint8_t GetContentCount() const { return mContentCount; }
    const std::array<ItemContent, ITEM_CONTENT_MAX>& GetContents() const { return mContents; }
    // The non-empty entries in entry order.
    std::vector<ItemContent> GetContentList() const;
    // The highest announcement grade of the contents.
    std::uint8_t GetContentGrade() const;

    // The pick lock: CheckPick locks the item for the player or answers why not (the item unchanged).
    bool IsPickingBy(const cBaseObject& player) const;
    eItemPickResult CheckPick(cBaseObject& player);
    bool ReleasePick();

    // The appear record (protocol 70 placed, 82 in sight), as sent.
    std::vector<std::uint8_t> BuildAppear(std::uint8_t protocol) const;
    void SendAppearTo(const cBaseObject& viewer, bool enteringWorld) override;
    void SendDisappearTo(const cBaseObject& viewer) override;

private:
    bool InReach(cBaseObject& player);
    std::uint32_t Clock() const;

    ObjectKey mSourceKey{};
    ObjectKey mPickerKey{};
    std::uint8_t mOffGrid = 0;
    bool mPickLock = false;
    bool mOwnerRight = false;
    bool mPartyRight = false;
    std::uint8_t mPartyFlag = 0;
    std::uint32_t mDeleteTime = 0;
    std::uint32_t mOwnerRightEnd = 0;
    std::uint32_t mPartyRightEnd = 0;
    std::uint32_t mOwnerId = 0; // 0: no owner
    std::uint8_t mPartyCount = 0;
    std::array<std::uint32_t, ITEM_PARTY_MAX> mPartyIds{};
    std::uint8_t mContentCount = 0;
    std::array<ItemContent, ITEM_CONTENT_MAX> mContents{};
};
