// The declaration notation: fields named by record members take their offset, type and width from the record;
// call texts are derived; codes are found and unique.
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/db/SQLCatalogue.h"

namespace
{
#pragma pack(push, 1)
// Packed and deliberately uneven: b lies at 1, c at 3 and d at 7, so an offset worked out with
// ordinary alignment would not match. Further on, list starts at 137, count at 149, and the whole
// takes 153 bytes.
struct Every
{
    std::int8_t a;
    std::int16_t b;
    std::int32_t c;
    std::int64_t d;
    std::uint8_t e;
    std::uint16_t f;
    std::uint32_t g;
    float h;
    TIMESTAMP_STRUCT time;
    char name[21];
    char16_t wide[17];
    std::uint8_t image[40];
    std::int32_t list[3];
    std::uint32_t count;
};
#pragma pack(pop)

struct FieldCase
{
    SQLField field;
    std::uint32_t offset;
    eSQLFieldType type;
    // Characters without the closing NUL for the two text types, bytes for binary, and 0 for types
    // whose size is fixed.
    std::uint16_t width;
    SQLSMALLINT direction;
    // Bytes the field takes in the record, including a text's closing NUL.
    std::uint32_t size;
};

class SQLDeclarationTest : public ::testing::TestWithParam<FieldCase>
{
};

// Runs once for each FieldCase listed below; a new field type needs only another line there.
TEST_P(SQLDeclarationTest, FieldComesFromTheMember)
{
    const FieldCase& c = GetParam();
    EXPECT_EQ(c.field.offset, c.offset);
    EXPECT_EQ(c.field.type, c.type);
    EXPECT_EQ(c.field.width, c.width);
    EXPECT_EQ(c.field.direction, c.direction);
    EXPECT_EQ(c.field.Size(), c.size);
}

// Worked values: wide has 17 units of 2 bytes, so its width is 16 and its size 34. list[2] lies
// two elements of 4 bytes past 137, at 145. A long text starts where the record ends, at 153, and
// has size 0 because only the length at run time tells how long it is. AsSigned keeps offset and
// size, changes U8, U16 and U32 to their signed types, and leaves c, already signed, as it is.
INSTANTIATE_TEST_SUITE_P(
    EveryType, SQLDeclarationTest,
    ::testing::Values(FieldCase{SQL_IN(Every, a), 0, SQL_FIELD_I8, 0, SQL_PARAM_INPUT, 1},
                      FieldCase{SQL_OUT(Every, b), 1, SQL_FIELD_I16, 0, SQL_PARAM_OUTPUT, 2},
                      FieldCase{SQL_INOUT(Every, c), 3, SQL_FIELD_I32, 0, SQL_PARAM_INPUT_OUTPUT, 4},
                      FieldCase{SQL_IN(Every, d), 7, SQL_FIELD_I64, 0, SQL_PARAM_INPUT, 8},
                      FieldCase{SQL_OUT(Every, e), 15, SQL_FIELD_U8, 0, SQL_PARAM_OUTPUT, 1},
                      FieldCase{SQL_INOUT(Every, f), 16, SQL_FIELD_U16, 0, SQL_PARAM_INPUT_OUTPUT, 2},
                      FieldCase{SQL_IN(Every, g), 18, SQL_FIELD_U32, 0, SQL_PARAM_INPUT, 4},
                      FieldCase{SQL_OUT(Every, h), 22, SQL_FIELD_F32, 0, SQL_PARAM_OUTPUT, 4},
                      FieldCase{SQL_INOUT(Every, time), 26, SQL_FIELD_TIME, 0, SQL_PARAM_INPUT_OUTPUT, 16},
                      FieldCase{SQL_IN(Every, name), 42, SQL_FIELD_TEXT, 20, SQL_PARAM_INPUT, 21},
                      FieldCase{SQL_OUT(Every, wide), 63, SQL_FIELD_WTEXT, 16, SQL_PARAM_OUTPUT, 34},
                      FieldCase{SQL_IN(Every, image), 97, SQL_FIELD_BINARY, 40, SQL_PARAM_INPUT, 40},
                      FieldCase{SQL_IN(Every, list[2]), 145, SQL_FIELD_I32, 0, SQL_PARAM_INPUT, 4},
                      FieldCase{SQL_COL(Every, g), 18, SQL_FIELD_U32, 0, SQL_PARAM_OUTPUT, 4},
                      FieldCase{SQL_IN(Every, g).AsSigned(), 18, SQL_FIELD_I32, 0, SQL_PARAM_INPUT, 4},
                      FieldCase{SQL_IN(Every, f).AsSigned(), 16, SQL_FIELD_I16, 0, SQL_PARAM_INPUT, 2},
                      FieldCase{SQL_IN(Every, e).AsSigned(), 15, SQL_FIELD_I8, 0, SQL_PARAM_INPUT, 1},
                      FieldCase{SQL_IN(Every, c).AsSigned(), 3, SQL_FIELD_I32, 0, SQL_PARAM_INPUT, 4},
                      FieldCase{SQL_LONG_TEXT(Every), 153, SQL_FIELD_LONG_TEXT, 0, SQL_PARAM_INPUT, 0}));

TEST(SQLDeclarationTest, EntriesAndFieldOriginsAreNamedByTheRecords)
{
    // The count may be any integer member; its type is taken along with its offset. The entries
    // start at 153, right behind the record, and are 16 bytes apart.
    const SQLEntrySet entries = SQL_ENTRIES(Every, count, TIMESTAMP_STRUCT);
    EXPECT_EQ(entries.countOffset, offsetof(Every, count));
    EXPECT_EQ(entries.countType, SQL_FIELD_U32);
    EXPECT_EQ(entries.firstEntry, sizeof(Every));
    EXPECT_EQ(entries.entrySize, sizeof(TIMESTAMP_STRUCT));
    const struct
    {
        SQLField field;
        // Compared with the whole flags value, so each modifier must set its own flag and no
        // other.
        std::uint8_t flag;
    } cases[] = {{SQL_IN(Every, time).Milliseconds(), SQL_FIELD_MILLISECONDS},
                 {SQL_IN(Every, name).FromScratch(), SQL_FIELD_SCRATCH},
                 {SQL_IN(Every, a).FromEntry(), SQL_FIELD_ENTRY}};
    for (const auto& c : cases)
        EXPECT_EQ(c.field.flags, c.flag);
}

TEST(SQLDeclarationTest, RowSetTakesItsCountFromTheRecord)
{
    // Every serves both as the record and as the row. The column's offset, 3, therefore counts
    // from the start of a row, while the rows themselves start at 153.
    const SQLRowSet rows = SQL_ROWS(Every, count, sizeof(Every), Every, SQL_FIELDS(SQL_COL(Every, c)), 5);
    EXPECT_EQ(rows.countOffset, offsetof(Every, count));
    EXPECT_EQ(rows.countType, SQL_FIELD_U32);
    EXPECT_EQ(rows.firstRow, sizeof(Every));
    EXPECT_EQ(rows.rowSize, sizeof(Every));
    ASSERT_EQ(rows.columns.size(), 1u);
    EXPECT_EQ(rows.columns[0].offset, offsetof(Every, c));
    EXPECT_EQ(rows.maxRows, 5u);
    // Tests the one bit only, leaving open whether the notation sets other flags as well.
    EXPECT_TRUE(SQL_COL_LOW(Every, a).flags & SQL_FIELD_LOW_BITS);
}

TEST(SQLCatalogueTest, CallTextsAreDerivedAndCodesFound)
{
    // Declared out of order on purpose: finding a code must not depend on the order of the
    // declarations.
    const cSQLCatalogue catalogue{
        {0x2002, "GP_TWO", SQL_FIELDS(SQL_IN(Every, a), SQL_OUT(Every, b))},
        {0x2001, "GP_NONE", {}},
        {0x2003, "GP_THREE", SQL_FIELDS(SQL_IN(Every, a), SQL_IN(Every, c), SQL_OUT(Every, d))},
    };
    const struct
    {
        std::uint32_t code;
        const char* text;
    } cases[] = {{0x2001, "{call GP_NONE}"}, {0x2002, "{call GP_TWO(?, ?)}"}, {0x2003, "{call GP_THREE(?, ?, ?)}"}};
    for (const auto& c : cases)
    {
        // A call text has one question mark per field, whatever its direction, and no parentheses
        // at all when there are no fields.
        const SQLRequest* request = catalogue.Find(c.code);
        ASSERT_NE(request, nullptr) << c.code;
        EXPECT_STREQ(request->callText, c.text);
    }
    // One code just above the highest declared and one below the lowest, so both ends of the
    // search are tried.
    EXPECT_EQ(catalogue.Find(0x2004), nullptr);
    EXPECT_EQ(catalogue.Find(0), nullptr);
    // Has no handle, which is enough here: an unknown code must give the error before any
    // statement is needed.
    cSQLStatement unused;
    char record[8] = {};
    EXPECT_EQ(catalogue.Run(unused, 0x2004, record), SQL_ERROR); // no declaration: no call
}

TEST(SQLCatalogueTest, ACodeDeclaredTwiceIsRefused)
{
    // The extra parentheses keep the macro from taking the commas inside the braces as separators
    // of its own arguments.
    EXPECT_THROW((cSQLCatalogue{{0x10, "GP_A", {}}, {0x10, "GP_B", {}}}), std::logic_error);
}
} // namespace
