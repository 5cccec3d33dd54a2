/*
 * Turns the item text files into rows of typed values, ready to be bound to one procedure call
 * each. ReadRowFile takes a format, reads line by line, passes over comments and empty lines,
 * splits the rest at tabs and converts each field as the format's column map says. The map is
 * matched to the fields by position, so the order of its entries is the column order of the file,
 * while each entry's parameter number says where the value lands in the call. The format functions
 * at the end hold these maps and share no changing state.
 */
#include "GameSrv/db/ItemRowFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
using K = eRowColumn;
// Parameter 0 has no place in a row, so the kind must be checked before a parameter is turned into
// an index.
constexpr RowColumn IGN{K::IGNORED, 0};

// Integer columns numbered from parameter `first` on.
std::vector<RowColumn> Run(K kind, std::uint8_t first, std::uint8_t count)
{
    std::vector<RowColumn> columns;
    // The sum is an int after promotion, and the braces refuse to narrow it without the cast.
    for (std::uint8_t i = 0; i < count; ++i)
        columns.push_back({kind, static_cast<std::uint8_t>(first + i)});
    return columns;
}

// Strings the parts together in the order given, which must be the file's column order; ignored
// columns need their own entry or all later ones shift.
std::vector<RowColumn> Join(std::initializer_list<std::vector<RowColumn>> parts)
{
    std::vector<RowColumn> columns;
    for (const auto& part : parts)
        columns.insert(columns.end(), part.begin(), part.end());
    return columns;
}

// The cast keeps the low bits and their sign: "200" as I8 gives -56, "40000" as I16 gives -25536,
// and "-1" as U32 gives 4294967295.
std::int64_t Integer(K kind, const std::string& field)
{
    const int value = std::atoi(field.c_str());
    switch (kind)
    {
    case K::I8: return static_cast<std::int8_t>(value);
    case K::I16: return static_cast<std::int16_t>(value);
    case K::U32: return static_cast<std::uint32_t>(value);
    default: return value;
    }
}

RowValue Convert(K kind, const std::string& field)
{
    RowValue value{kind, 0, 0.0f, {}};
    if (kind == K::F32)
        value.real = static_cast<float>(std::atof(field.c_str()));
    else if (kind == K::NAME)
        value.text = field.substr(0, ROW_NAME_LIMIT);
    else if (kind == K::CHAR)
        value.text = field.substr(0, 1);
    else
        value.integer = Integer(kind, field);
    return value;
}

} // namespace

bool ReadRowLine(std::FILE* file, std::string& line)
{
    char buffer[ROW_LINE_LIMIT + 1];
    if (!std::fgets(buffer, sizeof(buffer), file))
        return false;
    line = buffer;
    // Only the carriage return goes: "a\r\n" becomes "a\n". IsSkippedRowLine relies on this to see
    // an empty line by its first character.
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
        line.erase(line.size() - 2, 1);
    return true;
}

bool IsSkippedRowLine(const std::string& line)
{
    // The slashes count only at the very start of the line. A line holding just tabs is not
    // skipped and fails the column check in ReadRowFile.
    return line.rfind("//", 0) == 0 || line[0] == '\n';
}

// For "\t1\t\tabc\n" the fields are "1" and "abc\n". An empty column yields no field, so the
// fields after it move one place to the left.
std::vector<std::string> SplitRowFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t at = line.find_first_not_of('\t');
    while (at != std::string::npos)
    {
        const std::size_t end = line.find('\t', at);
        fields.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? end : line.find_first_not_of('\t', end);
    }
    return fields;
}

bool ReadRowFile(const RowFileFormat& format, std::vector<RowValues>& rows, std::string& reason)
{
    rows.clear();
    // The file is closed on every return below; the deleter does not run when the open failed.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(format.file, "r"), std::fclose);
    if (!file)
    {
        reason = std::string("cannot open ") + format.file;
        return false;
    }
    // A row is as long as the highest parameter number, not the column count: the item definitions
    // have 41 columns but 34 values. The result parameter is not part of the row.
    std::size_t parameters = 0;
    for (const RowColumn& column : format.columns)
        parameters = std::max<std::size_t>(parameters, column.parameter);
    std::string line;
    // The number counts reads and includes skipped lines, so it matches the line in the file as
    // long as no line exceeds the read limit.
    for (std::size_t number = 1; ReadRowLine(file.get(), line); ++number)
    {
        if (IsSkippedRowLine(line))
            continue;
        const std::vector<std::string> fields = SplitRowFields(line);
        // Ignored columns count here too, while surplus fields at the end are accepted and
        // dropped.
        if (fields.size() < format.columns.size())
        {
            reason = std::string(format.file) + ":" + std::to_string(number) + ": " + std::to_string(fields.size()) +
                     " of " + std::to_string(format.columns.size()) + " columns";
            // Rows read before the short one are still in the vector, so its content is meaningful
            // only when true is returned.
            return false;
        }
        RowValues row(parameters);
        // Parameters count from 1 and the row from 0: column 21 of the item definitions, parameter
        // 14, goes to row[13].
        for (std::size_t i = 0; i < format.columns.size(); ++i)
            if (format.columns[i].kind != K::IGNORED)
                row[format.columns[i].parameter - 1] = Convert(format.columns[i].kind, fields[i]);
        rows.push_back(std::move(row));
    }
    return true;
}

// The 34 mapped parameters and the result make up the 35 placeholders; a change to the map must
// keep the two in step. The static is built on the first call, so the returned reference stays
// valid.
const RowFileFormat& ItemDefineFormat()
{
    // Columns 26 to 31 land out of order, and parameter 14 is column 21.
    static const RowFileFormat format{
        "Script/Resource/Item_Define.txt", "TB_ITEM_DEFINE",
        "{call GP_ITEM_DEFINE_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?)}",
        Join({{{K::I32, 1}, {K::NAME, 2}, IGN, IGN, {K::I8, 3}, {K::I8, 4}, {K::I8, 5}, {K::I16, 6}, IGN, {K::I16, 7},
               {K::I16, 8}},
              Run(K::I32, 9, 5),
              {{K::I32, 15}, {K::I8, 16}, {K::I32, 17}, {K::I8, 18}, {K::I8, 14}, {K::I16, 19}},
              Run(K::I32, 20, 3),
              {{K::I32, 24}, {K::I32, 25}, {K::I32, 28}, {K::I32, 23}, {K::I32, 27}, {K::I32, 26}, IGN},
              Run(K::I32, 29, 4),
              {IGN, IGN, IGN, {K::I8, 33}, {K::I8, 34}}})};
    return format;
}

const RowFileFormat& ItemAbilityFormat()
{
    // From parameter 17 to 26, 16-bit integers and reals alternate, so a column slipped by one
    // would be read as the wrong kind.
    static const RowFileFormat format{
        "Script/Resource/Item_Ability.txt", "TB_ITEM_ABILITY",
        "{call GP_ITEM_ABILITY_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?)}",
        Join({{{K::I32, 1}, IGN, {K::I16, 2}, {K::I8, 3}, {K::I8, 4}},
              Run(K::I16, 5, 5),
              {{K::I32, 10}, {K::I32, 11}},
              Run(K::I16, 12, 5),
              {{K::I16, 17}, {K::F32, 18}, {K::I16, 19}, {K::F32, 20}, {K::I16, 21}, {K::F32, 22}, {K::I16, 23},
               {K::F32, 24}, {K::I16, 25}, {K::F32, 26}, {K::I32, 27}, {K::I32, 28}}})};
    return format;
}

const RowFileFormat& ItemLimitFormat()
{
    static const RowFileFormat format{
        "Script/Resource/Item_Limit.txt", "TB_ITEM_LIMIT",
        "{call GP_ITEM_LIMIT_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)}",
        Join({{{K::I32, 1}, {K::I8, 2}, {K::I8, 3}, {K::I32, 4}, {K::I32, 5}}, Run(K::I8, 6, 4),
              {{K::U32, 10}, {K::I8, 11}}})};
    return format;
}

const RowFileFormat& ItemCardFormat()
{
    // The ignored seventh column must still be present in each row, though only six values are
    // stored.
    static const RowFileFormat format{"Script/Resource/Item_Card.txt", "TB_ITEM_CARD",
                                      "{call GP_ITEM_CARD_INSERT(?, ?, ?, ?, ?, ?, ?)}",
                                      Join({Run(K::I32, 1, 3), Run(K::I8, 4, 3), {IGN}})};
    return format;
}

const RowFileFormat& ItemCardSlotFormat()
{
    static const RowFileFormat format{"Script/Resource/Item_Card_Slot.txt", "TB_ITEM_CARD_SLOT",
                                      "{call GP_ITEM_CARD_SLOT_INSERT(?, ?, ?, ?, ?, ?, ?)}",
                                      Join({{{K::I32, 1}}, Run(K::I8, 2, 5)})};
    return format;
}

const RowFileFormat& ItemTarotFormat()
{
    static const RowFileFormat format{"Script/Resource/Item_Tarot.txt", "TB_ITEM_TAROT",
                                      "{call GP_ITEM_TAROT_INSERT(?, ?, ?, ?, ?, ?, ?, ?)}",
                                      Join({{{K::I32, 1}, IGN, {K::I32, 2}, {K::I8, 3}}, Run(K::I32, 4, 4), {IGN, IGN}})};
    return format;
}

const RowFileFormat& ItemTarotResultFormat()
{
    static const RowFileFormat format{"Script/Resource/Item_Tarot_Result.txt", "TB_ITEM_TAROT_RESULT",
                                      "{call GP_ITEM_TAROT_RESULT_INSERT(?, ?, ?, ?, ?, ?, ?)}", Run(K::I32, 1, 6)};
    return format;
}

const RowFileFormat& ItemSpreadFormat()
{
    // The one-character column is not the last, so the line feed kept with the last field reaches
    // only a number, where atoi stops before it.
    static const RowFileFormat format{
        "Script/Resource/Item_Spread.txt", "TB_ITEM_SPREAD", "{call GP_ITEM_SPREAD_INSERT(?, ?, ?, ?, ?, ?, ?, ?)}",
        {{K::I32, 1}, IGN, {K::I8, 2}, {K::I16, 3}, {K::I16, 4}, {K::I8, 5}, {K::CHAR, 6}, {K::I16, 7}}};
    return format;
}

const RowFileFormat& ItemDisjointFormat()
{
    static const RowFileFormat format{
        "Script/Resource/Item_Disjoint.txt", "TB_ITEM_DISJOINT",
        "{call GP_ITEM_DISJOINT_INSERT(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)}", Run(K::I32, 1, 14)};
    return format;
}

const RowFileFormat& DefaultItemsFormat()
{
    static const RowFileFormat format{"Script/Resource/Default_Items.txt", "TB_DEFAULT_ITEMS",
                                      "{call GP_DEFAULT_ITEMS_INSERT(?, ?, ?, ?, ?)}",
                                      Join({Run(K::I32, 1, 2), Run(K::I16, 3, 2)})};
    return format;
}
