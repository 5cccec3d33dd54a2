/*
 * Loads the NPC stores from a nested text and answers which tabs and items a store has and what a
 * unit costs. Load leads to Read, which handles one store block at a time; ReadStore goes through
 * its tabs and ReadItems through the ids of one tab. All of them share one lexer position, so each
 * must consume its closing brace before it returns. The map owns the stores and each store owns
 * its tabs, so the pointers given out are borrowed.
 */
#include "GameSrv/data/ItemNpcStoreScript.h"

#include <algorithm>

#include "GameSrv/data/ExpectBrace.h"
#include "GameSrv/data/FindOwnedRecord.h"
#include "GameSrv/data/ItemNpcStoreLexer.h"
#include "GameSrv/data/KeywordReader.h"
#include "common/NumberParse.h"
#include "common/Parser.h"

cItemNpcStoreScript::cItemNpcStoreScript()
{
    RegisterInstance();
}

cItemNpcStoreScript::~cItemNpcStoreScript() = default;

bool cItemNpcStoreScript::Load()
{
    ClearLoadError();
    return LoadKeywords("./Script/Resource/Item_NpcStore.txt", [this](cKeywordReader& reader) { return Read(reader); });
}

bool cItemNpcStoreScript::Read(cKeywordReader& reader)
{
    cItemNpcStoreLexer lexer(reader.GetText(), reader.GetSize());
    // The parser draws from the same lexer, so its numbers continue right after the last token the
    // lexer returned.
    cParser parser(lexer, reader.GetPath().c_str());
    return reader.ReadBlocks(lexer, [&](const LexerToken& keyword) {
        const uint32_t storeId = static_cast<uint32_t>(parser.ReadInt());
        if (keyword.type != NPCSTORE_NPC_STORE)
            return reader.Fail(keyword.line, "npc_store expected, \"%s\" found", keyword.text.c_str());
        auto store = std::make_unique<NpcStore>();
        if (!ReadStore(reader, lexer, parser, *store))
            return false;
        // A store is inserted once its block has been read to the end, so a failed block leaves no
        // partial store behind.
        if (!mStores.try_emplace(storeId, std::move(store)).second)
            return reader.Fail(keyword.line, "store %u repeated", storeId);
        return true;
    });
}

bool cItemNpcStoreScript::ReadStore(cKeywordReader& reader, cLexer& lexer, cParser& parser, NpcStore& store)
{
    if (!ExpectBrace(reader, parser))
        return false;
    LexerToken token;
    for (;;)
    {
        const int32_t type = lexer.GetToken(token);
        // The type test keeps a quoted "}" from closing the block. A token that is neither the
        // brace nor a tab keyword fails, so a text that ends early can't keep the loop running.
        if (token.text == "}" && type != TOKEN_STRING)
            return true;
        if (type != NPCSTORE_TAB)
            return reader.Fail(token.line, "tab expected, \"%s\" found", token.text.c_str());
        auto tab = std::make_unique<NpcStoreTab>();
        tab->mValue = static_cast<uint32_t>(parser.ReadInt());
        tab->mPriceRate = static_cast<uint32_t>(parser.ReadInt());
        tab->mPurchaseByte = static_cast<uint8_t>(parser.ReadInt());
        // An eighth tab fails after its three numbers are read and before its items are.
        if (store.size() >= kMaxTabs)
            return reader.Fail(token.line, "more than %u tabs", kMaxTabs);
        // The reference is taken before the move and stays valid, because push_back moves the
        // pointer and not the tab it owns.
        NpcStoreTab& added = *tab;
        store.push_back(std::move(tab));
        if (!ReadItems(reader, lexer, parser, added))
            return false;
    }
}

bool cItemNpcStoreScript::ReadItems(cKeywordReader& reader, cLexer& lexer, cParser& parser, NpcStoreTab& tab)
{
    if (!ExpectBrace(reader, parser))
        return false;
    LexerToken token;
    for (;;)
    {
        const int32_t type = lexer.Scan(token);
        if (token.text == "}" && type != TOKEN_STRING)
            return true;
        // Ids stand one after another with no separator word, so anything but an integer or the
        // closing brace is an error.
        if (type != TOKEN_INTEGER)
            return reader.Fail(token.line, "item id expected, \"%s\" found", token.text.c_str());
        tab.mItems.push_back(static_cast<uint32_t>(StrToLong(token.text.c_str(), nullptr, 10)));
    }
}

const NpcStore* cItemNpcStoreScript::GetNpcStore(uint32_t storeId) const
{
    return FindOwnedRecord(mStores, storeId);
}

// Accepts a null store and an index past the last tab, answering null for both, so HasItem needs
// no checks of its own before calling it.
const NpcStoreTab* cItemNpcStoreScript::GetTab(const NpcStore* store, uint32_t tabIndex)
{
    if (store == nullptr || tabIndex >= store->size())
        return nullptr;
    return (*store)[tabIndex].get();
}

bool cItemNpcStoreScript::HasItem(const NpcStore* store, uint32_t tabIndex, uint32_t itemId)
{
    const NpcStoreTab* tab = GetTab(store, tabIndex);
    if (tab == nullptr || tab->mItems.empty())
        return false;
    return std::find(tab->mItems.begin(), tab->mItems.end(), itemId) != tab->mItems.end();
}

// The rate is a percentage: 150 with a purchase price of 333 gives 499.5, and the fraction is
// dropped to 499.
uint32_t cItemNpcStoreScript::GetSellPrice(const NpcStoreTab& tab, int32_t purchasePrice)
{
    const double price = tab.mPriceRate * 0.01 * purchasePrice;
    if (price <= 0.0)
        return 0;
    // Converting a double beyond the uint32_t range is undefined in C++, so larger prices stop at
    // the maximum. Zero and negative prices have already returned 0.
    return price >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(price);
}
