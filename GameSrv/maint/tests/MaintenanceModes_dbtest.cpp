// The table upload, clean-up and guild clean-up modes against the private instance: the console dialogue, the counts, the
// steps in their order and the failure rules. Each test owns its tables alone (ctest runs tests in parallel).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "GameSrv/db/SQLGame.h"
#include "GameSrv/maint/ClearMode.h"
#include "GameSrv/maint/GuildMode.h"
#include "GameSrv/maint/InsertMode.h"
#include "common/tests/TestConnection.h"
#include "common/tests/TestPaths.h"

namespace
{
// A console whose keys come from a script (EOF after it) and whose text is kept.
class ScriptedConsole
{
public:
    // The key reader captures this object, so the object must outlive each MaintenanceConsole
    // copied from it.
    explicit ScriptedConsole(std::string keys) : mKeys(std::move(keys))
    {
        // The stream allocates and grows the buffer itself, and updates the pointer and size on a
        // flush or close.
        mOut = open_memstream(&mText, &mSize);
        const TestDbLogin login = ReadTestDbLogin();
        mConsole.out = mOut;
        mConsole.user = login.user;
        mConsole.password = login.password;
        mConsole.readKey = [this] {
            // Counted before the script is checked, so a wait that gets EOF counts too.
            ++mReads;
            // The cast keeps a byte above 127 from turning negative, where it could be taken for
            // EOF.
            return mNext < mKeys.size() ? static_cast<unsigned char>(mKeys[mNext++]) : EOF;
        };
    }
    ~ScriptedConsole()
    {
        // Closing comes first, since the stream may still write to the buffer; after that the
        // buffer belongs to this object and has to be freed.
        std::fclose(mOut);
        std::free(mText);
    }
    const MaintenanceConsole& Console() const { return mConsole; }
    std::string Text()
    {
        // Without the flush, the pointer and size might not yet cover the text printed last.
        std::fflush(mOut);
        return std::string(mText, mSize);
    }
    // Key waits, the ones past the script's end included.
    std::size_t KeysRead() const { return mReads; }

private:
    std::string mKeys;
    // Stops at the end of the script while mReads goes on: an empty script with one wait leaves
    // this at 0 and mReads at 1.
    std::size_t mNext = 0;
    std::size_t mReads = 0;
    char* mText = nullptr;
    std::size_t mSize = 0;
    std::FILE* mOut = nullptr;
    MaintenanceConsole mConsole;
};

// Returns the names that the test procedures recorded, in the order they ran. This shows what
// really ran in the database, apart from what the console printed.
std::vector<std::string> Steps(cTestConnection& db)
{
    std::vector<std::string> steps;
    SQLHSTMT statement = db.Statement().GetHandle();
    SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT step FROM TB_TEST_MAINT_STEP ORDER BY seq")),
                  SQL_NTS);
    // Room for 16 characters and the terminator; a longer name would be cut.
    char step[17] = {};
    SQLLEN length = 0;
    while (SQL_SUCCEEDED(SQLFetch(statement)))
    {
        SQLGetData(statement, 1, SQL_C_CHAR, step, sizeof(step), &length);
        steps.emplace_back(step);
    }
    // Finishes this query's results before the caller goes on using the connection.
    db.Statement().DrainResults();
    return steps;
}


// Used as a printf format by the results pass; the width of 8 gives the four spaces before 1000 in
// the expected texts.
const char* TEST_LINE = "1/1 TB_TEST_MAINT...................: %8d\n";

// Only the first two procedures vary, so that a case can put a failing one in either place. The
// values follow the member order of CleanupTable.
CleanupTable TestTable(const char* remove, const char* deleteRows)
{
    return {"1/1 TB_TEST_MAINT...................: ",
            "\n1/1 TB_TEST_MAINT...................: Operations do? 'Y' or 'N' = ",
            TEST_LINE,
            "SELECT COUNT(*) FROM TB_TEST_MAINT",
            "SELECT COUNT(*) FROM TB_TEST_MAINT WHERE marked=1",
            remove,
            deleteRows,
            "GP_TEST_MAINT_REINDEX"};
}

// 1,000 rows, every fourth marked; no steps recorded.
void Fill(cTestConnection& db)
{
    // ASSERT_TRUE needs a function that returns void, and it leaves only this helper, not the test
    // that called it.
    ASSERT_TRUE(db.Run("DELETE FROM TB_TEST_MAINT"));
    ASSERT_TRUE(db.Run("DELETE FROM TB_TEST_MAINT_STEP"));
    // The sequence table yields 1 to 1000 and the comparison gives 1 for each multiple of four, so
    // 250 rows are marked.
    ASSERT_TRUE(db.Run("INSERT INTO TB_TEST_MAINT (marked) SELECT seq % 4 = 0 FROM seq_1_to_1000"));
}

// Ends right at the prompt: keys are not echoed, so the next text follows on the same line.
const std::string BANNER = "\n=============== CLEAR START ===============\n\nWould you like to go? 'Y' or 'N' = ";
const std::string END = "\n=============== Completed ===============\n\nPress Any Key to Continue.";
} // namespace

// Names of 19, 23 and 28 characters get 10, 6 and 1 dots, which brings each label to 34 before the
// colon.
TEST(ClearMode, ProcedureLinesShareOneWidth)
{
    EXPECT_EQ(ProcedureLabel("sp_remove_inventory"), "Call sp_remove_inventory..........: ");
    EXPECT_EQ(ProcedureLabel("sp_db_reindex_inventory"), "Call sp_db_reindex_inventory......: ");
    EXPECT_EQ(ProcedureLabel("sp_db_reindex_quest_progress"), "Call sp_db_reindex_quest_progress.: ");
    ASSERT_EQ(CleanupTables().size(), 6u);
    // The prompt has its own numbering argument in the macro, so it is checked apart from the
    // labels of the count pass.
    EXPECT_STREQ(CleanupTables()[4].prompt, "\n5/6 TB_QUEST_PROGRESS.............: Operations do? 'Y' or 'N' = ");
    EXPECT_STREQ(CleanupTables()[1].countMarked, "SELECT COUNT(*) FROM TB_CHARACTER_INFLUENCE WHERE IS_DEL=1");
}

// Runs the whole dialogue once per case on a freshly filled table, then compares the full text,
// the procedures recorded and the rows left. The three checks together tell a step that was only
// reported from one that was run.
TEST(ClearMode, DialogueCountsAndStepsOnATestTable)
{
    cTestConnection db;
    ASSERT_TRUE(db.Connected());
    cSQLGame game;
    // The format's doubled percent sign prints as a single one.
    const std::string counts = "Operation starts.\n\nNUM TABLE NAME                      ROW   REMOVE   RESULT (%)\n"
                               "1/1 TB_TEST_MAINT...................:     1000      250      750 (75.00%).\n";
    const std::string ask = "\n1/1 TB_TEST_MAINT...................: Operations do? 'Y' or 'N' = ";
    struct Case
    {
        const char* name;
        // The first key answers the opening prompt and the second the table's; the closing wait
        // then gets EOF.
        std::string keys;
        const char* remove;
        const char* deleteRows;
        std::string text;
        // What the procedures recorded, which can be fewer than the lines printed for them.
        std::vector<std::string> steps;
        std::int32_t rowsAfter;
    };
    // In the failed remove case all three lines say failed, yet only "fail" is recorded, which
    // proves that the other two procedures were not called. When only the delete fails, the
    // reindexing is recorded and 250 rows are gone.
    const std::vector<Case> cases = {
        {"no at the first prompt", "n", "GP_TEST_MAINT_REMOVE", "GP_TEST_MAINT_DELETE",
         BANNER + "To cancel the operation.\n" + END, {}, 1000},
        {"no at the table", "Yn", "GP_TEST_MAINT_REMOVE", "GP_TEST_MAINT_DELETE",
         BANNER + counts + ask + "Ignore.\n\nResults.\n1/1 TB_TEST_MAINT...................:     1000\n" + END, {},
         1000},
        {"yes runs the three steps", "yY", "GP_TEST_MAINT_REMOVE", "GP_TEST_MAINT_DELETE",
         BANNER + counts + ask + "Continue\nCall GP_TEST_MAINT_REMOVE.........: completed \n" +
             "Call GP_TEST_MAINT_DELETE.........: completed \nCall GP_TEST_MAINT_REINDEX........: completed \n" +
             "\nResults.\n1/1 TB_TEST_MAINT...................:      750\n" + END,
         {"remove", "delete", "reindex"}, 750},
        {"a failed remove runs nothing after it", "yy", "GP_TEST_MAINT_FAIL", "GP_TEST_MAINT_DELETE",
         BANNER + counts + ask + "Continue\nCall GP_TEST_MAINT_FAIL...........: failed \n" +
             "Call GP_TEST_MAINT_DELETE.........: failed \nCall GP_TEST_MAINT_REINDEX........: failed \n" +
             "\nResults.\n1/1 TB_TEST_MAINT...................:     1000\n" + END,
         {"fail"}, 1000},
        {"a failed delete still reindexes", "yy", "GP_TEST_MAINT_REMOVE", "GP_TEST_MAINT_FAIL",
         BANNER + counts + ask + "Continue\nCall GP_TEST_MAINT_REMOVE.........: completed \n" +
             "Call GP_TEST_MAINT_FAIL...........: failed \nCall GP_TEST_MAINT_REINDEX........: completed \n" +
             "\nResults.\n1/1 TB_TEST_MAINT...................:      750\n" + END,
         {"remove", "fail", "reindex"}, 750},
    };
    for (const Case& c : cases)
    {
        // Adds the case's name to each failure message inside the loop.
        SCOPED_TRACE(c.name);
        // Resets both the rows and the recorded steps, so no case depends on the one before it.
        Fill(db);
        ScriptedConsole console(c.keys);
        // A list with this single table takes the place of the default six.
        RunClearMode(game, console.Console(), {TestTable(c.remove, c.deleteRows)});
        EXPECT_EQ(console.Text(), c.text);
        EXPECT_EQ(Steps(db), c.steps);
        EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_TEST_MAINT"), c.rowsAfter);
    }
}

// Goes through the real table list with its real procedures. Other tests can change the same
// tables meanwhile, so only fragments of the text are compared.
TEST(ClearMode, SixTablesRemoveTheirMarkedRows)
{
    cTestConnection db;
    ASSERT_TRUE(db.Connected());
    // Mail runs beside this test mark their own mails deleted: only this test's three mails are counted.
    ASSERT_TRUE(db.Run("INSERT INTO TB_POST (STATUS) VALUES (0), (2), (2)"));
    // After an insert of several rows this gives the id of the first, so the three mails run from
    // first to first + 2. The value is kept per connection, so inserts made by other tests do not
    // change it.
    const auto first = db.Scalar("SELECT LAST_INSERT_ID()");
    const std::string ours = " AND post_idx BETWEEN " + std::to_string(first) + " AND " + std::to_string(first + 2);
    // One marked row makes sure that the last table is asked about, as the expected reindex line
    // requires.
    ASSERT_TRUE(db.Run("INSERT INTO TB_QUEST_VALID (DELETEWAIT) VALUES (1), (0)"));
    cSQLGame game;
    // More keys than can be used: one for the opening prompt, up to six for the tables and one at
    // the end.
    ScriptedConsole console(std::string(16, 'y'));
    RunClearMode(game, console.Console());
    const std::string text = console.Text();
    for (const char* line : {"3/6 TB_POST.......................: ", "Call sp_remove_post...............: completed \n",
                             "Call sp_delete_post...............: completed \n",
                             "Call sp_db_reindex_quest_valid....: completed \n", "\nResults.\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // The two marked mails must be gone and the unmarked one still there.
    EXPECT_EQ(db.Scalar(("SELECT COUNT(*) FROM TB_POST WHERE STATUS=2" + ours).c_str()), 0);
    EXPECT_EQ(db.Scalar(("SELECT COUNT(*) FROM TB_POST WHERE STATUS=0" + ours).c_str()), 1);
    // The mode leaves the unmarked mail alone, so the test removes it itself.
    ASSERT_TRUE(db.Run(("DELETE FROM TB_POST WHERE STATUS=0" + ours).c_str()));
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_QUEST_VALID WHERE DELETEWAIT=1"), 0);
}

// The member table is shared with the tests that run beside this one: the test's own rows have negative indexes,
// which no character or guild has, and only they are counted.
TEST(GuildMode, TakesOutTheMembersDueAndLeavesTheOthers)
{
    cTestConnection db;
    ASSERT_TRUE(db.Connected());
    cSQLGame game;
    const std::string success = "\n=============== GUILD AUTO OUT ===============\n\n beginner guild clear completed.\n"
                                "\n=============== Completed ===============\n\nGUILD AUTO OUT - ERROR(=0)\n"
                                "\nPress Any Key to Continue.";
    // Clears rows that an interrupted earlier run may have left.
    ASSERT_TRUE(db.Run("DELETE FROM TB_GUILD_USER WHERE character_idx < 0"));
    // Members -11 and -13 are due, with different guilds and grades; -12 shares a guild with -11
    // but is not due and has to stay.
    ASSERT_TRUE(db.Run("INSERT INTO TB_GUILD_USER (character_idx, guild_idx, grade, out_due) "
                       "VALUES (-11, -3, 1, 1), (-12, -3, 0, 0), (-13, -4, 0, 1)"));
    {
        // With an empty script, the one wait at the end gets EOF, which the mode ignores.
        ScriptedConsole console("");
        EXPECT_EQ(RunGuildMode(game, console.Console()), 0);
        EXPECT_EQ(console.Text(), success);
    }
    // One row left, and the next check shows that it is the member who was not due.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_GUILD_USER WHERE character_idx < 0"), 1);
    EXPECT_EQ(db.Scalar("SELECT character_idx FROM TB_GUILD_USER WHERE character_idx < 0"), -12);
    // Nothing more is due: the mode succeeds again and takes nobody.
    ScriptedConsole console("");
    EXPECT_EQ(RunGuildMode(game, console.Console()), 0);
    EXPECT_EQ(console.Text(), success);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_GUILD_USER WHERE character_idx < 0"), 1);
    ASSERT_TRUE(db.Run("DELETE FROM TB_GUILD_USER WHERE character_idx < 0"));
}

// Needs no database rows of its own: the login is meant to be refused before anything is changed.
TEST(GuildMode, AConnectionThatFailsCountsOneError)
{
    cSQLGame game;
    ScriptedConsole console("");
    // The copy shares the output stream and the key reader, so the text still arrives in the
    // scripted console while only the password differs.
    MaintenanceConsole refused = console.Console();
    refused.password = "not the password";
    EXPECT_EQ(RunGuildMode(game, refused), 1);
    // The failure text must be followed by its own key prompt, apart from the closing one.
    EXPECT_NE(console.Text().find("beginner guild clear not complete!!!\nPress Any Key to Continue...\n"),
              std::string::npos);
    EXPECT_NE(console.Text().find("\nGUILD AUTO OUT - ERROR(=1)\n"), std::string::npos);
}

// Runs the mode in an empty directory, where the load and all uploads have to fail, and checks the
// complete dialogue and that the item definitions keep their rows.
TEST(InsertMode, WithoutItemFilesEveryStepFailsInOrderAndNoTableIsEmptied)
{
    cTestConnection db;
    ASSERT_TRUE(db.Connected());
    // Taken before the run and compared at the end, so the test does not depend on how many rows
    // the table holds.
    const std::int32_t defines = db.Scalar("SELECT COUNT(*) FROM TB_ITEM_DEFINE");
    const auto previous = std::filesystem::current_path();
    // The process id keeps test processes that run at the same time out of each other's directory.
    const auto empty = std::filesystem::temp_directory_path() / ("insert_" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    // The item files are looked up under the working directory, so an empty one makes them all
    // missing.
    std::filesystem::current_path(empty);
    cSQLGame game;
    ScriptedConsole console("");
    // One failed load and 19 failed uploads.
    EXPECT_EQ(RunInsertMode(game, console.Console()), 20);
    // The process leaves the directory before it is deleted.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(empty);

    std::string expected = "\n=============== INSERT START ===============\n";
    for (const char* text :
         {"SQLGame Initialization & Data loading failed!!!", "TB_ITEM_DEFINE table was not complete!!!",
          "TB_ITEM_ABILITY table was not complete!!!", "TB_ITEM_LIMIT table was not complete!!!",
          "TB_ITEM_CARD table was not complete!!!", "TB_ITEM_CARD_SLOT table was not complete!!!",
          "TB_ITEM_TAROT table was not complete!!!", "TB_ITEM_TAROT_RESULT table was not complete!!!",
          "TB_ITEM_SPREAD table was not complete!!!", "TB_ITEM_DISJOINT table was not complete!!!",
          "TB_ITEM_ENHANCED table was not complete!!!", "TB_ITEM_ENHANCED_RATE table was not complete!!!",
          "TB_ITEM_CHANGE table was not complete!!!", "TB_DEFAULT_ITEMS table was not complete!!!",
          "TB_SKILLLIST_PC table was not complete!!!", "TB_DEFAULT_SKILL table was not complete!!!",
          "nTB_JOBTREE table was not complete!!!", "TB_QUEST table was not complete!!!",
          "TB_ITEMDROP_LIMIT table was not complete!!!", "TB_GUILD_EXP table was not complete!!!"})
        expected += std::string(text) + "\nPress Any Key to Continue...\n";
    expected += "\n=============== Completed ===============\n\nINSERT - ERROR(=20)\n\nPress Any Key to Continue.";
    EXPECT_EQ(console.Text(), expected);
    // One wait for each of the 20 failures and one at the end.
    EXPECT_EQ(console.KeysRead(), 21u);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_ITEM_DEFINE"), defines);
}

namespace
{
// In the order of the upload steps, since the texts are joined and compared as a whole. A step
// added, removed or moved in the mode needs the same change here.
const char* const kInsertSuccesses[] = {
    "\nTB_ITEM_DEFINE table has been completed.\n",       "\nTB_ITEM_ABILITY table has been completed.\n",
    "\nTB_ITEM_LIMIT table has been completed.\n",        "\nTB_ITEM_CARD table has been completed.\n",
    "\nTB_ITEM_CARD_SLOT table has been completed.\n",    "\nTB_ITEM_TAROT table has been completed.\n",
    "\nTB_ITEM_TAROT_RESULT table has been completed.\n", "\nTB_ITEM_SPREAD table has been completed.\n",
    "\nTB_ITEM_DISJOINT table has been completed.\n",     "\nTB_ITEM_ENHANCED table has been completed.\n",
    "\nTB_ITEM_ENHANCED_RATE table has been completed.\n", "\nTB_ITEM_CHANGE table has been completed.\n",
    "\nTB_DEFAULT_ITEMS table has been completed.\n",     "\nTB_SKILLLIST_PC table has been completed.\n",
    "\nTB_DEFAULT_SKILL table has been completed.\n",     "\nTB_JOBTREE table has been completed.\n",
    "\nTB_QUEST table has been completed.\n",            "\nTB_ITEMDROP_LIMIT table has been completed.\n",
    "\nTB_GUILD_EXP table has been completed.\n",
};

// Replaces the first occurrence of a text in a file.
void Replace(const std::filesystem::path& file, const std::string& from, const std::string& to)
{
    // Binary mode on both sides keeps the line ends as they are in the sample.
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find(from);
    // If the sample no longer holds the text, the test fails here instead of running with an edit
    // that changed nothing.
    ASSERT_NE(at, std::string::npos) << file << ": " << from;
    text.replace(at, from.size(), to);
    // The temporary stream closes at the end of the statement, so the new text is in the file
    // before the mode reads it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Runs the mode in a copy of the sample content tree, changed by `edit`, against the upload database (a second
// game database, so that emptying its tables disturbs no other test).
int InsertSampleContent(ScriptedConsole& console, const std::function<void(const std::filesystem::path&)>& edit)
{
    namespace fs = std::filesystem;
    const fs::path previous = fs::current_path();
    const fs::path tree = fs::temp_directory_path() / ("insert_content_" + std::to_string(::getpid()));
    // Leftover files would make the copy below fail, as it is not told to overwrite.
    fs::remove_all(tree);
    // The edits are made on a copy, so the sample tree in the sources stays unchanged.
    fs::copy(fs::path(nyra::test::SourceDir()) / "data", tree, fs::copy_options::recursive);
    // Runs before the mode starts, and gets the directory that holds the script files to change.
    edit(tree / "Script" / "Resource");
    fs::current_path(tree);
    // Only the data source changes on the copy; text and keys still go through the caller's
    // console.
    MaintenanceConsole upload = console.Console();
    upload.dataSource = "NYRA_UPLOADDB";
    cSQLGame game;
    const int errors = RunInsertMode(game, upload);
    // Goes back first, so that the tree being deleted is not the working directory.
    fs::current_path(previous);
    fs::remove_all(tree);
    return errors;
}
} // namespace

// One test for every run: they fill the same tables.
TEST(InsertMode, SampleContentFillsEveryTableAndAFailedLoadFailsItsUploads)
{
    // The same database that InsertSampleContent uploads to, so the checks see what the mode
    // wrote.
    cTestConnection db("NYRA_UPLOADDB");
    ASSERT_TRUE(db.Connected());
    {
        ScriptedConsole console("");
        // An edit that does nothing: this run uses the sample as it is.
        EXPECT_EQ(InsertSampleContent(console, [](const std::filesystem::path&) {}), 0);
        std::string expected = "\n=============== INSERT START ===============\n"
                               "\nSQLGame Initialization & Data loading success.\n";
        for (const char* text : kInsertSuccesses)
            expected += text;
        expected += "\n=============== Completed ===============\n\nINSERT - ERROR(=0)\n\nPress Any Key to Continue.";
        EXPECT_EQ(console.Text(), expected);
        // Successful steps wait for no key, which leaves only the closing prompt.
        EXPECT_EQ(console.KeysRead(), 1u);
    }
    // The normal attack, twenty-four skills and two guild skills.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_SKILLLIST_PC"), 27);
    EXPECT_EQ(db.Scalar("SELECT step_count FROM TB_SKILLLIST_PC WHERE skill_idx = 101"), 3);
    // Skills 101 (class 0) and 201 (class 2) start every character; slot type 0 opens all three slots.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_DEFAULT_SKILL"), 6);
    // One row for each of the three slots.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_DEFAULT_SKILL WHERE job_class = 2 AND skill_idx = 201 AND "
                        "job_idx = 2000"),
              3);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_JOBTREE"), 4);
    EXPECT_EQ(db.Scalar("SELECT ancestor_idx FROM TB_JOBTREE WHERE job_idx = 2200"), 2000);
    // The village's five quests, Borg's four errands and the tutorial's quest.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_QUEST_DEFINE"), 10);
    EXPECT_EQ(db.Scalar("SELECT duty_summary FROM TB_QUEST_DEFINE WHERE quest_idx = 2"), 0x0102);
    // Checks two columns with one number: 1 means an event_kind of 0 and an is_event of 1.
    EXPECT_EQ(db.Scalar("SELECT event_kind * 10 + is_event FROM TB_QUEST_DEFINE WHERE quest_idx = 3"), 1);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_ITEM_DROPLIMIT"), 2);
    // The delay itself is not fixed, so the check only asks that it lies from the minimum up to,
    // but not including, the maximum.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_ITEM_DROPLIMIT WHERE drop_key = 10002 AND delay_min = 1800000 AND "
                        "delay_max = 2700000 AND delay_ms >= delay_min AND delay_ms < delay_max"),
              1);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_GUILD_EXP"), 5);
    EXPECT_EQ(db.Scalar("SELECT point_sum FROM TB_GUILD_EXP WHERE guild_level = 2"), 4000);
    EXPECT_GT(db.Scalar("SELECT COUNT(*) FROM TB_ITEM_DEFINE"), 0);

    // Slot type 4 opens slots 0 and 1 for each job of the class row; 7 opens none; a skill whose class row is
    // missing gives job 0 (skill 104 made a starting skill of class row 999).
    {
        ScriptedConsole console("");
        // A second run over tables that are already full: the counts below hold only if the rows
        // of the first run were replaced and not added to.
        EXPECT_EQ(InsertSampleContent(console,
                                      [](const std::filesystem::path& resource) {
                                          // Changes the slot type of skill 101 from 0 to 4.
                                          Replace(resource / "SkillList_PC.txt", "101\t2\t1\t0\t", "101\t2\t1\t4\t");
                                          // Changes the slot type of skill 201 from 0 to 7, so
                                          // that it should lose its three rows.
                                          Replace(resource / "SkillList_PC.txt", "201\t2\t2\t0\t", "201\t2\t2\t7\t");
                                          // Gives class row 101 a second job, 1100, beside 1000.
                                          Replace(resource / "SkillList_Class.txt", "101\t1000\t0", "101\t1000\t1100");
                                          Replace(resource / "SkillList_Sub.txt", "104\t0\t0\t4\t104\t",
                                                  "104\t0\t0\t0\t999\t");
                                      }),
                  0)
            << console.Text();
        // Four rows for skill 101, three for skill 104 and none for skill 201.
        EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_DEFAULT_SKILL"), 7);
        // Two slots for each of two jobs.
        EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_DEFAULT_SKILL WHERE skill_idx = 101 AND slot < 2 AND "
                            "job_idx IN (1000, 1100)"),
                  4);
        // Slot type 0 opens all three slots, each with job 0.
        EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_DEFAULT_SKILL WHERE skill_idx = 104 AND job_idx = 0"), 3);
        EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_DEFAULT_SKILL WHERE skill_idx = 201"), 0);
    }

    // A broken drop-limit file stops the loading before the guild script: both uploads fail without touching
    // their tables, every other step still runs.
    ScriptedConsole console("");
    EXPECT_EQ(InsertSampleContent(console,
                                  [](const std::filesystem::path& resource) {
                                      // Opening the file this way empties it first, so this one
                                      // line becomes its whole content.
                                      std::ofstream(resource / "item_droplimit.txt") << "10002 3600000 0.5\n";
                                  }),
              3);
    const std::string text = console.Text();
    // Each failure text is searched together with its key prompt, which shows that the mode
    // stopped there for a key.
    for (const char* failure : {"SQLGame Initialization & Data loading failed!!!",
                                "TB_ITEMDROP_LIMIT table was not complete!!!",
                                "TB_GUILD_EXP table was not complete!!!"})
        EXPECT_NE(text.find(std::string(failure) + "\nPress Any Key to Continue...\n"), std::string::npos) << failure;
    // The quest upload comes just before the two that fail, and must still succeed after the
    // failed load.
    EXPECT_NE(text.find("\nTB_QUEST table has been completed.\n"), std::string::npos);
    EXPECT_NE(text.find("\nINSERT - ERROR(=3)\n"), std::string::npos);
    // Three failures and the closing prompt.
    EXPECT_EQ(console.KeysRead(), 4u);
    // Both tables still hold the rows of the run before, so the failed uploads did not empty them.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_ITEM_DROPLIMIT"), 2);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_GUILD_EXP"), 5);
}
