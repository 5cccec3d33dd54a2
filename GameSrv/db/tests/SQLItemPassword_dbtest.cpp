// The item password's and the game shop's procedures against the private instance: only the salted hash is
// stored, wrong passwords are counted and back off, and the shop hands out a fresh key per login.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "GameSrv/core/requests/ItemPassword.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/ItemPasswordRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGame.h"
#include "common/tests/TestConnection.h"

namespace
{
// Exercises the item password requests and the shop login on a character inserted for each test.
// The test computes the hash from the salt, the character index and the digits, sends it in an
// sItemPwdRecord and gets one of these codes back in the record's result. What the requests stored
// is then read from the character's row as text through Column. The failure count, the wait and
// the option word live in that row and carry over from call to call, so the order of the calls
// within a test matters.
constexpr std::int32_t DONE = 0;
// Answered when there is no password to work with, but also by an insert that finds a password
// already stored.
constexpr std::int32_t NONE_STORED = 2;
constexpr std::int32_t WRONG = 3;
// Answered while a wait is running; such a call is not counted as another failure.
constexpr std::int32_t WAIT = 5;

// Clears the whole field first and copies at most N - 1 bytes, so the text is always terminated
// and no old bytes remain behind a shorter one. Longer text is cut without notice: a field of 33
// bytes keeps 32 characters.
template <std::size_t N>
void Copy(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

class SQLItemPassword : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mGame.Connected());
        std::random_device random;
        mPrefix = "P" + std::to_string(random() % 100000000);
        // The largest possible value is 0x7FFFFFFE, which still fits a signed 32-bit index.
        mMember = 0x70000000 + static_cast<std::int32_t>(random() % 0x0FFFFFFF);
        // Must come last, because the insert uses both the prefix and the member index set above.
        mCharacter = Character();
    }
    // The record itself serves as the request buffer, so the answer is read from the same object
    // after the call.
    template <class Record>
    SQLRETURN Run(std::uint32_t code, Record& record)
    {
        std::uint32_t offset = sizeof(Record);
        mGame.Statement().Reset();
        mGame.Statement().SetRecordCapacity(SQL_REQUEST_BUFFER);
        return GameRequests().Run(mGame.Statement(), code, reinterpret_cast<char*>(&record), offset);
    }
    void Exec(const std::string& sql)
    {
        cSQLStatement& s = mGame.Statement();
        s.Reset();
        EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)sql.c_str(), SQL_NTS))) << sql;
        s.Reset();
    }
    // The first column of the first row as text ("NULL" for none).
    std::string Value(const std::string& sql)
    {
        cSQLStatement& s = mGame.Statement();
        s.Reset();
        EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s.GetHandle(), (SQLCHAR*)sql.c_str(), SQL_NTS))) << sql;
        char text[256] = {};
        SQLLEN length = 0;
        std::string value = "NULL";
        // ODBC reports a NULL column as a successful read with this special length and leaves the
        // text empty. Without the length check a NULL would come back as an empty string and not
        // as "NULL".
        if (SQL_SUCCEEDED(SQLFetch(s.GetHandle())) &&
            SQL_SUCCEEDED(SQLGetData(s.GetHandle(), 1, SQL_C_CHAR, text, sizeof(text), &length)) &&
            length != SQL_NULL_DATA)
            value = text;
        s.Reset();
        return value;
    }
    // Takes any SQL expression over the character's row, not just a column name; a comparison
    // comes back as "1" or "0", which is how the wait is tested.
    std::string Column(const std::string& column)
    {
        return Value("SELECT " + column + " FROM TB_CHARACTER WHERE character_idx = " + std::to_string(mCharacter));
    }
    // The new index is found by name, so the name must be unique: the random prefix separates runs
    // and the static counter separates characters within one. If the insert failed, Value gives
    // "NULL" and std::stoi throws.
    std::int32_t Character()
    {
        static int number = 0;
        const std::string name = mPrefix + "_" + std::to_string(++number);
        Exec("INSERT INTO TB_CHARACTER (member_idx, name, slot, level, class_group, class_variant, job, hair1, hair2, "
             "face, map_idx, hp, mp, bag_end, wear_end, warehouse_end, makeskill_end) VALUES (" +
             std::to_string(mMember) + ", '" + name + "', 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 57, 10, 182, 1)");
        return std::stoi(Value("SELECT character_idx FROM TB_CHARACTER WHERE name = '" + name + "'"));
    }
    // Widens each digit to a 16-bit unit, the form ItemPassword is built from. The text must have
    // at least ITEM_PASSWORD_DIGITS characters, because the loop does not look for its end. It
    // uses mCharacter, so it can only be called once the character exists.
    std::string Hash(const std::string& salt, const char* digits)
    {
        char16_t units[ITEM_PASSWORD_UNITS] = {};
        for (std::size_t i = 0; i < ITEM_PASSWORD_DIGITS; ++i)
            units[i] = static_cast<char16_t>(digits[i]);
        const ItemPassword password(units);
        return ItemPasswordHash(salt, static_cast<std::uint32_t>(mCharacter), password);
    }
    sItemPwdRecord Record(const std::string& hash = {}, std::uint32_t option = 0)
    {
        sItemPwdRecord record{};
        record.characterIdx = mCharacter;
        Copy(record.hash, hash);
        record.option = option;
        // Not one of the four codes, so a result that the request never wrote fails the comparison
        // in the test.
        record.result = -1;
        return record;
    }
    // The current hash stays empty because there is no password to prove yet; the new salt and
    // hash travel in fields of their own.
    std::int32_t Insert(const std::string& salt, const std::string& hash, std::uint32_t option = 0)
    {
        sItemPwdRecord record = Record({}, option);
        Copy(record.newSalt, salt);
        Copy(record.newHash, hash);
        EXPECT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_INSERT, record)));
        return record.result;
    }
    // Serves the check and use requests, which need only the hash of the current password and the
    // option word.
    std::int32_t Call(std::uint32_t code, const std::string& hash, std::uint32_t option = 0)
    {
        sItemPwdRecord record = Record(hash, option);
        EXPECT_TRUE(SQL_SUCCEEDED(Run(code, record)));
        return record.result;
    }

    cTestConnection mGame{"NYRA_GAMEDB"};
    std::string mPrefix;
    std::int32_t mMember = 0;
    std::int32_t mCharacter = 0;
};
} // namespace

TEST_F(SQLItemPassword, OnlyTheSaltedHashIsStoredAndASecondInsertIsRefused)
{
    // A salt and hash whose hex digits do not spell the password by chance, so finding it in the row means it was
    // stored.
    std::string salt, hash;
    do
    {
        salt = NewItemPasswordSalt();
        hash = Hash(salt, "4071");
    } while ((salt + hash).find("4071") != std::string::npos);
    // The hash is 32 bytes written as 64 hex digits.
    ASSERT_EQ(hash.size(), 64u);
    EXPECT_NE(hash, Hash(NewItemPasswordSalt(), "4071")); // another salt, another hash
    EXPECT_EQ(Insert(salt, hash, 0x1), DONE);
    EXPECT_EQ(Column("item_pwd_salt"), salt);
    EXPECT_EQ(Column("item_pwd_hash"), hash);
    EXPECT_EQ(Column("option_word"), "1");
    // CONCAT_WS skips NULL columns and puts a separator between the others, so the digits can't
    // appear by chance across the border of two columns.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM TB_CHARACTER WHERE character_idx = " + std::to_string(mCharacter) +
                    " AND CONCAT_WS('|', item_pwd_salt, item_pwd_hash, option_word) LIKE '%4071%'"),
              "0");
    EXPECT_EQ(Insert(salt, Hash(salt, "1111")), NONE_STORED);
    EXPECT_EQ(Column("item_pwd_hash"), hash);
}

TEST_F(SQLItemPassword, WrongPasswordsAreCountedAndBackOff)
{
    const std::string salt = NewItemPasswordSalt();
    ASSERT_EQ(Insert(salt, Hash(salt, "2468")), DONE);
    const std::string wrong = Hash(salt, "1357");
    EXPECT_EQ(Call(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_CHECK, wrong), WRONG);
    EXPECT_EQ(Column("item_pwd_fails"), "1");
    EXPECT_EQ(Column("item_pwd_wait_until"), "NULL");
    EXPECT_EQ(Call(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_CHECK, wrong), WRONG);
    // The use request counts failures in the same column as the check. This is the third in a row:
    // after the first there was no wait, and now one is set.
    EXPECT_EQ(Call(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_USE, wrong, 0), WRONG);
    EXPECT_EQ(Column("item_pwd_fails"), "3");
    // Compared inside the database, so the clock of the machine running the test plays no part.
    // Asking for more than 25 seconds leaves room for the time that passes between the two
    // statements.
    EXPECT_EQ(Column("item_pwd_wait_until > NOW(3) + INTERVAL 25 SECOND"), "1");
    // While the wait runs even the right password is not compared.
    EXPECT_EQ(Call(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_CHECK, Hash(salt, "2468"), 0x3), WAIT);
    EXPECT_EQ(Column("item_pwd_fails"), "3");

    // Moves the wait into the past instead of sleeping through it. The count stays at 3, so the
    // next wrong password is the fourth and gets a longer wait.
    Exec("UPDATE TB_CHARACTER SET item_pwd_wait_until = NOW(3) - INTERVAL 1 SECOND WHERE character_idx = " +
         std::to_string(mCharacter));
    EXPECT_EQ(Call(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_CHECK, wrong), WRONG);
    EXPECT_EQ(Column("item_pwd_wait_until > NOW(3) + INTERVAL 55 SECOND"), "1"); // doubled
    Exec("UPDATE TB_CHARACTER SET item_pwd_wait_until = NOW(3) - INTERVAL 1 SECOND WHERE character_idx = " +
         std::to_string(mCharacter));
    // With the wait over, the right password clears both the count and the wait and stores the
    // option sent with it, 0x3.
    EXPECT_EQ(Call(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_CHECK, Hash(salt, "2468"), 0x3), DONE);
    EXPECT_EQ(Column("item_pwd_fails"), "0");
    EXPECT_EQ(Column("item_pwd_wait_until"), "NULL");
    EXPECT_EQ(Column("option_word"), "3");
}

TEST_F(SQLItemPassword, ChangeNeedsTheCurrentPasswordAndStoresTheNewSalt)
{
    const std::string salt = NewItemPasswordSalt();
    ASSERT_EQ(Insert(salt, Hash(salt, "1234")), DONE);
    const std::string nextSalt = NewItemPasswordSalt();
    sItemPwdRecord record = Record(Hash(salt, "9999"));
    Copy(record.newSalt, nextSalt);
    // Hashed with the new salt, because a successful change replaces salt and hash together;
    // hashed with the old one, the new password could not be checked afterwards.
    Copy(record.newHash, Hash(nextSalt, "5678"));
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_UPDATE, record)));
    EXPECT_EQ(record.result, WRONG);
    EXPECT_EQ(Column("item_pwd_salt"), salt);

    // Only the proof of the current password is replaced; the new salt and hash are still in the
    // record from the refused attempt.
    Copy(record.hash, Hash(salt, "1234"));
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_UPDATE, record)));
    EXPECT_EQ(record.result, DONE);
    EXPECT_EQ(Column("item_pwd_salt"), nextSalt);
    EXPECT_EQ(Call(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_CHECK, Hash(nextSalt, "5678")), DONE);
}

TEST_F(SQLItemPassword, TheLockNeedsAStoredPasswordToBeSwitchedOn)
{
    EXPECT_EQ(Call(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_USE, "", 0x1), NONE_STORED);
    EXPECT_EQ(Column("option_word"), "0");
    // Switching off is accepted with no password stored and an empty hash; only switching on with
    // 0x1 is refused.
    EXPECT_EQ(Call(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_USE, "", 0x0), DONE);
    EXPECT_EQ(Call(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_CHECK, Hash(NewItemPasswordSalt(), "1234")), NONE_STORED);

    // The option request carries no password at all. Here it stores 0x2 for a character that has
    // none.
    sItemPwdOptionRecord option{mCharacter, 0x2, -1};
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_ITEMPWD_OPTION, option)));
    EXPECT_EQ(option.result, 0);
    EXPECT_EQ(Column("option_word"), "2");
}

TEST_F(SQLItemPassword, GameShopLoginHandsOutAFreshKey)
{
    sGameShopLoginRecord first{};
    first.characterIdx = mCharacter;
    Copy(first.address, "127.0.0.1");
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_GAMESHOP_LOGIN, first)));
    EXPECT_EQ(std::strlen(first.key), 32u);
    sGameShopLoginRecord second = first;
    // The copy keeps the character and address but must lose the first key, or the length check
    // below would pass even if no new key were written.
    std::memset(second.key, 0, sizeof(second.key));
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_GAMESHOP_LOGIN, second)));
    EXPECT_EQ(std::strlen(second.key), 32u);
    EXPECT_NE(std::string(first.key), std::string(second.key));
    // The table holds the key of the latest login, so the first key is no longer the stored one.
    EXPECT_EQ(Value("SELECT login_key FROM TB_GAMESHOP_LOGIN WHERE character_idx = " + std::to_string(mCharacter)),
              std::string(second.key));

    sGameShopLoginRecord unknown{};
    // No character has this index. The request still succeeds and shows the refusal only by an
    // empty key, so the caller must look at the key and not at the return code.
    unknown.characterIdx = -5;
    ASSERT_TRUE(SQL_SUCCEEDED(Run(SQL_GAME_PROCESS_CHARACTER_GAMESHOP_LOGIN, unknown)));
    EXPECT_EQ(unknown.key[0], 0);
}
