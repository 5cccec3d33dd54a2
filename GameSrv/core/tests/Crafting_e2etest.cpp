// Crafting through the real programs: make skills and recipes learned from the sample books and recipe items, timed
// steps that take the materials and make the products (the rows checked), the make-skill experience kept by the
// logout's save, a recipe's cool time kept across a relogin, a refused learning that keeps its item, a connection
// dropped while crafting that leaves every step either whole or undone, a make skill forgotten, and a game master's
// make-skill experience and SXP level.
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/ItemConsumeProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/MakeSkillProtocol.h"
#include "GameSrv/protocol/SkillExperienceProtocol.h"
#include "common/tests/WaitUntil.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
// The sample content (item indexes 7300 to 7399): smithing (type 1) and alchemy (2), their level-0 books, the rivet
// recipe (7300: two ore and a coal make a rivet of three kinds, 1,000 ms a step) and the tonic (7302: one ore, 500
// ms, then ten minutes' cool time).
constexpr std::uint8_t SMITHING = 1, ALCHEMY = 2;
constexpr std::int32_t SMITHING_PRIMER = 7301, ALCHEMY_PRIMER = 7311, RIVET_RECIPE = 7321, TONIC_RECIPE = 7322;
constexpr std::int32_t ORE = 7331, COAL = 7332, TONIC = 7344;
constexpr std::uint32_t RIVETS = 7300, TONICS = 7302;
constexpr std::uint32_t TONIC_COOL_MS = 600000;
constexpr const char* RIVET_ITEMS = "7341, 7342, 7343";
// The given items' first bag slot, after those a new character is given.
constexpr std::uint16_t FIRST_SLOT = 45;

class CraftingRun : public WorldProgramsRun
{
protected:
    CraftingRun()
    {
        mChannel = 26;
        mAccountLevels = {{"a", 3}, {"b", 3}, {"g", 1}};
    }

    // The items into the new character's bag and both make-skill slots open, as the game database stores them.
    static void Equip(std::int32_t character, std::initializer_list<std::pair<std::int32_t, int>> items)
    {
        cTestConnection gameDb{"NYRA_GAMEDB"};
        ASSERT_TRUE(gameDb.Connected());
        int slot = FIRST_SLOT;
        for (const auto& [item, count] : items)
            Execute(gameDb, "INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count) "
                            "SELECT " + std::to_string(character) + ", 0, MIN(idx), " + std::to_string(item) + ", " +
                                std::to_string(slot++) + ", " + std::to_string(count) +
                                " FROM TB_ITEM_DEFINE WHERE c11 = " + std::to_string(item));
        Execute(gameDb, "UPDATE TB_CHARACTER SET makeskill_end = 2 WHERE character_idx = " + std::to_string(character));
    }

    static std::string Units(std::int32_t character, const std::string& items)
    {
        return "SELECT IFNULL(SUM(item_count), 0) FROM TB_INVENTORY WHERE character_idx = " +
               std::to_string(character) + " AND item_id IN (" + items + ")";
    }
    static std::string Column(std::int32_t character, const char* column)
    {
        return std::string("SELECT ") + column + " FROM TB_CHARACTER WHERE character_idx = " +
               std::to_string(character);
    }

    // The next frame of that kind as its record; a shorter one (a refusal) is reported with its code.
    template <class Record>
    static std::optional<Record> Await(cWorldClient& client, std::uint8_t category, std::uint8_t protocol)
    {
        const auto frame = chat::AwaitFrame(client, category, protocol);
        if (!frame)
            return std::nullopt;
        const auto record = RecordAt<Record>(*frame, 0);
        const auto refusal = RecordAt<MsgResult>(*frame, 0);
        EXPECT_TRUE(record || !refusal) << "refused with " << (refusal ? std::uint32_t{refusal->result} : 0u);
        return record;
    }
    // The u32 code of a result reply.
    static std::optional<std::uint32_t> Code(cWorldClient& client, std::uint8_t protocol)
    {
        const auto reply = Await<MsgResult>(client, NM_MAKESKILL, protocol);
        if (!reply)
            return std::nullopt;
        const std::uint32_t code = reply->result;
        return code;
    }
    static std::optional<std::uint32_t> Crafted(cWorldClient& client, std::uint8_t type, std::uint32_t recipe,
                                                std::uint16_t runs)
    {
        if (!client.Send(MsgItemMixReq{{NM_MAKESKILL, NM_MAKESKILL_MIX_REQ}, type, recipe, runs}))
            return std::nullopt;
        return Code(client, NM_MAKESKILL_MIX_RESULT);
    }
    // Slot 2's recipe list as the world entry sent it (kept on the way in, or read after it).
    static std::optional<std::vector<RecipeListEntry>> SlotTwoRecipes(InWorld& in)
    {
        if (const auto& kept = in.bot->Recipes(1))
            return kept;
        const auto frame = chat::AwaitFrame(in.bot->Client(), NM_MAKESKILL, NM_MAKESKILL_RECIPES2);
        return frame ? ParseRecipeList(*frame) : std::nullopt;
    }
};
} // namespace

TEST_F(CraftingRun, MakeSkillsAndRecipesAreLearnedAndCraftingTakesMaterialsAndMakesProducts)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld in = EnteredWorld("a", TaggedName(u"Cr"), mChannel, [](std::int32_t character) {
        Equip(character, {{SMITHING_PRIMER, 1}, {ALCHEMY_PRIMER, 1}, {RIVET_RECIPE, 2}, {TONIC_RECIPE, 1},
                          {ORE, 20}, {COAL, 10}});
    });
    ASSERT_TRUE(in.bot) << world.Console();
    cWorldClient& client = in.bot->Client();
    const std::int32_t character = in.characterIdx;
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const auto none = SlotTwoRecipes(in);
    ASSERT_TRUE(none) << world.Console();
    EXPECT_TRUE(none->empty());

    // The primers: smithing into slot 1, alchemy into slot 2, each book used up.
    ASSERT_TRUE(client.Send(MsgMakeSkillBagSlot{{NM_MAKESKILL, NM_MAKESKILL_INSERT_REQ}, FIRST_SLOT + 0}));
    auto learned = Await<MsgMakeSkillLearned>(client, NM_MAKESKILL, NM_MAKESKILL_INSERT_RESULT);
    ASSERT_TRUE(learned) << world.Console();
    EXPECT_EQ(std::uint32_t{learned->result}, 0u);
    EXPECT_EQ(learned->type, SMITHING);
    EXPECT_EQ(learned->level, 0);
    const auto book = Await<MsgItemUsed>(client, NM_ITEM, NM_ITEM_MAKESKILL_BOOK);
    ASSERT_TRUE(book);
    EXPECT_EQ(int{book->item.count}, 0);
    ASSERT_TRUE(client.Send(MsgMakeSkillBagSlot{{NM_MAKESKILL, NM_MAKESKILL_INSERT_REQ}, FIRST_SLOT + 1}));
    learned = Await<MsgMakeSkillLearned>(client, NM_MAKESKILL, NM_MAKESKILL_INSERT_RESULT);
    ASSERT_TRUE(learned) << world.Console();
    EXPECT_EQ(learned->type, ALCHEMY);
    EXPECT_EQ(QueryNumber(gameDb, Column(character, "make_skill1_type")), SMITHING);
    EXPECT_EQ(QueryNumber(gameDb, Column(character, "make_skill2_type")), ALCHEMY);
    EXPECT_EQ(QueryNumber(gameDb, Units(character, "7301, 7311")), 0);

    // A primer again is refused in the server: the slot already holds level 0.
    ASSERT_TRUE(client.Send(MsgMakeSkillBagSlot{{NM_MAKESKILL, NM_MAKESKILL_INSERT_REQ}, FIRST_SLOT + 0}));
    EXPECT_EQ(Code(client, NM_MAKESKILL_INSERT_RESULT), static_cast<std::uint32_t>(eMakeSkillLearn::NotBook));

    // The recipes: one of the two rivet recipes is taken, the tonic's item is used up.
    for (const auto& [slot, recipe, type] : {std::tuple{FIRST_SLOT + 2, RIVETS, SMITHING}, std::tuple{FIRST_SLOT + 3, TONICS, ALCHEMY}})
    {
        ASSERT_TRUE(client.Send(MsgMakeSkillBagSlot{{NM_MAKESKILL, NM_MAKESKILL_RECIPE_REQ},
                                                    static_cast<std::uint16_t>(slot)}));
        const auto frame = chat::AwaitFrame(client, NM_MAKESKILL, NM_MAKESKILL_RECIPE_RESULT);
        ASSERT_TRUE(frame) << world.Console();
        const auto head = RecordAt<MsgRecipesLearned>(*frame, 0);
        ASSERT_TRUE(head);
        ASSERT_EQ(std::uint32_t{head->result}, 0u);
        ASSERT_EQ(int{head->count}, 1);
        const auto entry = RecordAt<RecipeLearnedEntry>(*frame, sizeof(MsgRecipesLearned));
        EXPECT_EQ(std::uint32_t{entry->recipe}, recipe);
        EXPECT_EQ(entry->type, type);
        EXPECT_TRUE(chat::AwaitFrame(client, NM_ITEM, NM_ITEM_RECIPE_ITEM));
    }
    EXPECT_EQ(QueryNumber(gameDb, Units(character, std::to_string(RIVET_RECIPE))), 1);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT COUNT(*) FROM TB_CHARACTER_RECIPE WHERE character_idx = " +
                                      std::to_string(character)),
              2);
    // The second rivet recipe teaches nothing new and keeps its item.
    ASSERT_TRUE(client.Send(MsgMakeSkillBagSlot{{NM_MAKESKILL, NM_MAKESKILL_RECIPE_REQ}, FIRST_SLOT + 2}));
    EXPECT_EQ(Code(client, NM_MAKESKILL_RECIPE_RESULT), static_cast<std::uint32_t>(eRecipeLearn::Known));

    // Three rivet steps: each takes two ore and a coal, makes one rivet and gains 3 experience.
    ASSERT_EQ(Crafted(client, SMITHING, RIVETS, 3), 0u) << world.Console();
    // The end is told when the last step is posted, its stacks when the database has stored them.
    std::uint32_t exp = 0;
    int gains = 0, mixes = 0;
    std::optional<MsgItemMixEnd> ended;
    while (gains < 3 || mixes < 3 || !ended)
    {
        const auto frame = client.Read();
        ASSERT_TRUE(frame) << world.Console();
        const auto head = RecordAt<MsgHead>(*frame, 0);
        if (!head)
            continue;
        if (head->category == NM_MAKESKILL && head->protocol == NM_MAKESKILL_EXP)
        {
            exp = RecordAt<MsgMakeSkillExp>(*frame, 0)->exp;
            ++gains;
        }
        else if (head->category == NM_ITEM && head->protocol == NM_ITEM_MIXED)
        {
            EXPECT_EQ(int{RecordAt<MsgItemMixed>(*frame, 0)->count}, 3); // ore, coal, rivet
            ++mixes;
        }
        else if (head->category == NM_MAKESKILL && head->protocol == NM_MAKESKILL_MIX_END)
            ended = RecordAt<MsgItemMixEnd>(*frame, 0);
    }
    EXPECT_EQ(gains, 3);
    EXPECT_EQ(exp, 9u);
    EXPECT_EQ(std::uint32_t{ended->code}, 0u);
    EXPECT_EQ(QueryNumber(gameDb, Units(character, std::to_string(ORE))), 14);
    EXPECT_EQ(QueryNumber(gameDb, Units(character, std::to_string(COAL))), 7);
    EXPECT_EQ(QueryNumber(gameDb, Units(character, RIVET_ITEMS)), 3);

    // The tonic cools for ten minutes after its one step, though ten were asked.
    ASSERT_EQ(Crafted(client, ALCHEMY, TONICS, 10), 0u) << world.Console();
    const auto tonicEnd = Await<MsgItemMixEnd>(client, NM_MAKESKILL, NM_MAKESKILL_MIX_END);
    ASSERT_TRUE(tonicEnd) << world.Console();
    EXPECT_EQ(std::uint32_t{tonicEnd->code}, 0u);
    EXPECT_TRUE(logtest::WaitUntil([&] { return QueryNumber(gameDb, Units(character, std::to_string(TONIC))) == 1; }));
    EXPECT_EQ(Crafted(client, ALCHEMY, TONICS, 1), static_cast<std::uint32_t>(eItemMixStart::NotLearned));

    // Across a relogin: the experience saved with the character, the cool time still running.
    in.bot.reset();
    InWorld again = ReEntered("a", character);
    ASSERT_TRUE(again.bot) << world.Console();
    EXPECT_EQ(QueryNumber(gameDb, Column(character, "make_skill1")), 9);
    const auto listed = SlotTwoRecipes(again);
    ASSERT_TRUE(listed) << world.Console();
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(std::uint32_t{listed->front().recipe}, TONICS);
    EXPECT_GT(std::uint32_t{listed->front().coolTimeMs}, 0u);
    EXPECT_LE(std::uint32_t{listed->front().coolTimeMs}, TONIC_COOL_MS);
    EXPECT_EQ(Crafted(again.bot->Client(), ALCHEMY, TONICS, 1),
              static_cast<std::uint32_t>(eItemMixStart::NotLearned));
}

TEST_F(CraftingRun, ARefusedLearningKeepsItsItemAndADroppedConnectionLosesNoStep)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    InWorld in = EnteredWorld("b", TaggedName(u"Cd"), mChannel, [](std::int32_t character) {
        Equip(character, {{SMITHING_PRIMER, 1}, {RIVET_RECIPE, 1}, {ORE, 40}, {COAL, 20}});
    });
    ASSERT_TRUE(in.bot) << world.Console();
    cWorldClient& client = in.bot->Client();
    const std::int32_t character = in.characterIdx;
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    ASSERT_TRUE(SlotTwoRecipes(in)) << world.Console();

    // The database holds another make skill in slot 1 than the server believes: the learning fails there, the
    // book stays, and it teaches once the slot is free again.
    Execute(gameDb, "UPDATE TB_CHARACTER SET make_skill1_type = 9 WHERE character_idx = " + std::to_string(character));
    ASSERT_TRUE(client.Send(MsgMakeSkillBagSlot{{NM_MAKESKILL, NM_MAKESKILL_INSERT_REQ}, FIRST_SLOT + 0}));
    EXPECT_EQ(Code(client, NM_MAKESKILL_INSERT_RESULT), static_cast<std::uint32_t>(eMakeSkillLearn::Failed))
        << world.Console();
    EXPECT_EQ(QueryNumber(gameDb, Units(character, std::to_string(SMITHING_PRIMER))), 1);
    Execute(gameDb, "UPDATE TB_CHARACTER SET make_skill1_type = 0 WHERE character_idx = " + std::to_string(character));
    ASSERT_TRUE(client.Send(MsgMakeSkillBagSlot{{NM_MAKESKILL, NM_MAKESKILL_INSERT_REQ}, FIRST_SLOT + 0}));
    const auto learned = Await<MsgMakeSkillLearned>(client, NM_MAKESKILL, NM_MAKESKILL_INSERT_RESULT);
    ASSERT_TRUE(learned) << world.Console();
    EXPECT_EQ(std::uint32_t{learned->result}, 0u);
    EXPECT_EQ(learned->type, SMITHING);

    // A recipe the database already holds: refused there, the recipe item stays; then learned.
    Execute(gameDb, "INSERT INTO TB_CHARACTER_RECIPE (character_idx, make_skill_type, recipe_idx) VALUES (" +
                        std::to_string(character) + ", 1, " + std::to_string(RIVETS) + ")");
    ASSERT_TRUE(client.Send(MsgMakeSkillBagSlot{{NM_MAKESKILL, NM_MAKESKILL_RECIPE_REQ}, FIRST_SLOT + 1}));
    EXPECT_EQ(Code(client, NM_MAKESKILL_RECIPE_RESULT), static_cast<std::uint32_t>(eRecipeLearn::Failed));
    EXPECT_EQ(QueryNumber(gameDb, Units(character, std::to_string(RIVET_RECIPE))), 1);
    Execute(gameDb, "DELETE FROM TB_CHARACTER_RECIPE WHERE character_idx = " + std::to_string(character));
    ASSERT_TRUE(client.Send(MsgMakeSkillBagSlot{{NM_MAKESKILL, NM_MAKESKILL_RECIPE_REQ}, FIRST_SLOT + 1}));
    const auto recipe = Await<MsgRecipesLearned>(client, NM_MAKESKILL, NM_MAKESKILL_RECIPE_RESULT);
    ASSERT_TRUE(recipe) << world.Console();
    EXPECT_EQ(std::uint32_t{recipe->result}, 0u);

    // Ten steps asked; the connection drops once the first is done. Every step stored is whole: two ore and a coal
    // for each rivet, nothing made from nothing.
    ASSERT_EQ(Crafted(client, SMITHING, RIVETS, 10), 0u) << world.Console();
    ASSERT_TRUE(chat::AwaitFrame(client, NM_MAKESKILL, NM_MAKESKILL_MIX_STEP)) << world.Console();
    in.bot.reset();
    InWorld again = ReEntered("b", character);
    ASSERT_TRUE(again.bot) << world.Console();
    const long long rivets = QueryNumber(gameDb, Units(character, RIVET_ITEMS));
    EXPECT_GE(rivets, 1);
    EXPECT_LT(rivets, 10);
    EXPECT_EQ(QueryNumber(gameDb, Units(character, std::to_string(ORE))), 40 - 2 * rivets);
    EXPECT_EQ(QueryNumber(gameDb, Units(character, std::to_string(COAL))), 20 - rivets);

    // Smithing forgotten: its slot and its recipes go.
    ASSERT_TRUE(again.bot->Client().Send(MsgMakeSkillType{{NM_MAKESKILL, NM_MAKESKILL_DELETE_REQ}, SMITHING}));
    const auto forgotten = Await<MsgMakeSkillForgotten>(again.bot->Client(), NM_MAKESKILL, NM_MAKESKILL_DELETE_RESULT);
    ASSERT_TRUE(forgotten) << world.Console();
    EXPECT_EQ(std::uint32_t{forgotten->result}, static_cast<std::uint32_t>(eMakeSkillForget::Done));
    EXPECT_EQ(forgotten->type, SMITHING);
    EXPECT_EQ(QueryNumber(gameDb, Column(character, "make_skill1_type")), 0);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT COUNT(*) FROM TB_CHARACTER_RECIPE WHERE character_idx = " +
                                      std::to_string(character)),
              0);
    EXPECT_EQ(Crafted(again.bot->Client(), SMITHING, RIVETS, 1), static_cast<std::uint32_t>(eItemMixStart::NoMakeSkill));
}

TEST_F(CraftingRun, AGameMasterRaisesHisMakeSkillWithItsRecipesAndHisSxpLevel)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    InWorld gm = EnteredWorld("g", TaggedName(u"Cg"), mChannel,
                              [](std::int32_t character) { Equip(character, {{SMITHING_PRIMER, 1}}); });
    ASSERT_TRUE(gm.bot) << world.Console();
    cWorldClient& client = gm.bot->Client();
    const std::int32_t character = gm.characterIdx;
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    ASSERT_TRUE(SlotTwoRecipes(gm)) << world.Console();

    // Not held yet: refused with 4. Held: 250 experience makes level 2 with every smithing recipe up to it.
    ASSERT_TRUE(client.Send(MsgCheatMakeSkillReq{{NM_CHEAT, NM_CHEAT_MAKESKILL}, 0, SMITHING, 250}));
    const auto notHeld = Await<MsgResult>(client, NM_CHEAT, NM_CHEAT_MAKESKILL_DONE);
    ASSERT_TRUE(notHeld) << world.Console();
    EXPECT_EQ(std::uint32_t{notHeld->result}, static_cast<std::uint32_t>(eCheatMakeSkill::NotHeld));
    ASSERT_TRUE(client.Send(MsgMakeSkillBagSlot{{NM_MAKESKILL, NM_MAKESKILL_INSERT_REQ}, FIRST_SLOT}));
    ASSERT_TRUE(Await<MsgMakeSkillLearned>(client, NM_MAKESKILL, NM_MAKESKILL_INSERT_RESULT)) << world.Console();
    ASSERT_TRUE(client.Send(MsgCheatMakeSkillReq{{NM_CHEAT, NM_CHEAT_MAKESKILL}, 0, SMITHING, 250}));
    const auto frame = chat::AwaitFrame(client, NM_CHEAT, NM_CHEAT_MAKESKILL_DONE);
    ASSERT_TRUE(frame) << world.Console();
    const auto done = RecordAt<MsgCheatMakeSkillDone>(*frame, 0);
    ASSERT_TRUE(done);
    EXPECT_EQ(std::uint32_t{done->result}, 0u);
    EXPECT_EQ(std::uint32_t{done->exp}, 250u);
    EXPECT_EQ(done->level, 2);
    const int granted = done->count;
    EXPECT_GE(granted, 2); // the sample's smithing recipes, 7300 and 7301 among them
    EXPECT_EQ(QueryNumber(gameDb, Column(character, "make_skill1_level")), 2);
    EXPECT_EQ(QueryNumber(gameDb, Column(character, "make_skill1")), 250);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT COUNT(*) FROM TB_CHARACTER_RECIPE WHERE character_idx = " +
                                      std::to_string(character) + " AND recipe_idx IN (7300, 7301)"),
              2);
    EXPECT_EQ(QueryNumber(gameDb, "SELECT COUNT(*) FROM TB_CHARACTER_RECIPE WHERE character_idx = " +
                                      std::to_string(character)),
              granted);

    // The SXP level by command: told to him and stored with the character.
    const long long before = QueryNumber(gameDb, Column(character, "sxp_level"));
    ASSERT_TRUE(client.Send(MsgCheatLevelUpReq{{NM_CHEAT, NM_CHEAT_SXP_LEVEL_UP}, 1}));
    const auto up = Await<MsgSxpLevelUp>(client, NM_PLAYER, NM_PLAYER_SXP_LEVELUP);
    ASSERT_TRUE(up) << world.Console();
    EXPECT_EQ(up->sxpLevel, before + 1);
    EXPECT_TRUE(logtest::WaitUntil([&] { return QueryNumber(gameDb, Column(character, "sxp_level")) == before + 1; }))
        << world.Console();
}
