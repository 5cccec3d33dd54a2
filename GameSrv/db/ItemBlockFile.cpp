/*
 * Parses the tab-separated block files into vectors of plain records. The three public readers
 * share one loop, which opens the file, looks for the next head line and hands it to a
 * reader-specific callback that consumes the rest of the block through the same line reader. That
 * reader owns the file and counts its lines, so the first broken block stops the reading with a
 * reason that names path and line. Comments and blank lines are passed over only between blocks;
 * inside one, each line counts by its position.
 */
#include "GameSrv/db/ItemBlockFile.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "GameSrv/db/ItemRowFile.h"

namespace
{
using Fields = std::vector<std::string>;

// The lines of one block file with their numbers, for the reasons of a broken block.
class cBlockReader
{
public:
    // The deleter closes the file on every return path; unique_ptr does not call it for a null
    // pointer, so a failed open needs no special handling.
    explicit cBlockReader(const char* path) : mPath(path), mFile(std::fopen(path, "r"), std::fclose) {}

    bool Opened() const { return mFile != nullptr; }
    // The next block's head line, passing over comments and blank lines (and, with `skipTabbed`, lines that
    // begin with a tab); false at the end of the file.
    bool NextHead(Fields& fields, bool skipTabbed)
    {
        std::string line;
        while (Read(line))
            if (!IsSkippedRowLine(line) && !(skipTabbed && line[0] == '\t'))
            {
                fields = SplitRowFields(line);
                return true;
            }
        return false;
    }
    // The next line inside a block, whatever it holds; false at the end of the file.
    bool NextLine(Fields& fields)
    {
        std::string line;
        if (!Read(line))
            return Fail("the file ends inside a block");
        fields = SplitRowFields(line);
        return true;
    }
    // Returns false so that a caller can record the reason and give up in one return statement.
    // The number is that of the last line read, so a line has to be checked before the next one is
    // fetched.
    bool Fail(const std::string& what)
    {
        mReason = mPath + ":" + std::to_string(mNumber) + ": " + what;
        return false;
    }
    const std::string& Reason() const { return mReason; }

private:
    bool Read(std::string& line)
    {
        if (!ReadRowLine(mFile.get(), line))
            return false;
        // Skipped lines count as well, which keeps the number equal to the line's place in the
        // file.
        ++mNumber;
        return true;
    }

    std::string mPath;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> mFile;
    std::size_t mNumber = 0;
    std::string mReason;
};

// The whole field, without regard to case.
bool IsKeyword(const Fields& fields, const char* keyword)
{
    return !fields.empty() && ::strcasecmp(fields[0].c_str(), keyword) == 0;
}

// A line that begins with its keyword and has at least `values` values after it.
bool Keyword(cBlockReader& reader, const Fields& fields, const char* keyword, std::size_t values)
{
    if (!IsKeyword(fields, keyword))
        return reader.Fail(std::string("no \"") + keyword + "\" line");
    // The keyword is itself a field: "money" with two values needs three fields, and with `values`
    // 0 the bare keyword is enough.
    if (fields.size() < values + 1)
        return reader.Fail(std::string("a value is missing after \"") + keyword + "\"");
    return true;
}

// Text that does not begin with a number gives 0, not a broken block.
int Int(const std::string& field)
{
    return std::atoi(field.c_str());
}

// The rate kept in millionths, truncated toward zero; taken from the text's double, since a 32-bit float of 0.9
// would truncate to 899,999.
std::int32_t Millionths(const std::string& field)
{
    return static_cast<std::int32_t>(std::atof(field.c_str()) * 1e6);
}

bool ReadRates(cBlockReader& reader, std::int32_t (&rates)[10])
{
    Fields fields;
    if (!reader.NextLine(fields))
        return false;
    if (fields.size() < 10)
        return reader.Fail("a rate line holds fewer than ten rates");
    // Exactly ten are converted, so further fields on the line are ignored; 0.25 is stored as
    // 250,000.
    std::transform(fields.begin(), fields.begin() + 10, rates, Millionths);
    return true;
}

// `read` gets the head line already split and must leave the reader behind the block's last line.
// When it returns false it must have called Fail, since the reason is taken from the reader. On
// failure `blocks` still holds the blocks finished before the broken one, so a caller has to go by
// the result. A file without blocks succeeds with an empty list.
template <class Block, class ReadBlock>
bool ReadBlocks(const char* path, bool skipTabbed, std::vector<Block>& blocks, std::string& reason, ReadBlock read)
{
    blocks.clear();
    cBlockReader reader(path);
    if (!reader.Opened())
    {
        reason = std::string("cannot open ") + path;
        return false;
    }
    Fields head;
    while (reader.NextHead(head, skipTabbed))
    {
        // Zeroed for each block: the entry count starts at 0, and values the file leaves out stay
        // 0.
        Block block{};
        if (!read(reader, head, block))
        {
            reason = reader.Reason();
            return false;
        }
        blocks.push_back(block);
    }
    return true;
}
} // namespace

bool ReadEnhancedFile(const char* path, std::vector<EnhancedBlock>& blocks, std::string& reason)
{
    // Lines that begin with a tab are passed over between blocks here, so a stray entry line
    // outside a block is not taken for a head.
    return ReadBlocks(path, true, blocks, reason, [](cBlockReader& reader, const Fields& head, EnhancedBlock& block) {
        if (!Keyword(reader, head, "index", 1))
            return false;
        block.key = Int(head[1]);
        Fields fields;
        while (reader.NextLine(fields))
        {
            // Tested before the two checks below: "end" has fewer than twelve fields, and after
            // five entries it must still close the block, while a sixth entry fails.
            if (IsKeyword(fields, "end"))
                return true;
            if (block.count == 5)
                return reader.Fail("a block holds more than five entries");
            if (fields.size() < 12)
                return reader.Fail("an entry line holds fewer than twelve values");
            EnhancedBlock::Entry& entry = block.entries[block.count++];
            entry.first = static_cast<std::int8_t>(Int(fields[0]));
            entry.second = static_cast<std::int16_t>(Int(fields[1]));
            for (std::size_t i = 0; i < 10; ++i)
                entry.values[i] = static_cast<float>(std::atof(fields[2 + i].c_str()));
        }
        // Reached only when the file ends before "end"; NextLine has already set the reason.
        return false;
    });
}

bool ReadEnhancedRateFile(const char* path, std::vector<EnhancedRateBlock>& blocks, std::string& reason)
{
    return ReadBlocks(path, false, blocks, reason,
                      [](cBlockReader& reader, const Fields& head, EnhancedRateBlock& block) {
                          if (!Keyword(reader, head, "index", 1))
                              return false;
                          block.key = Int(head[1]);
                          Fields fields;
                          // Each grade takes four lines: its number, then the success, down and
                          // destruct rates. With the head and "end" a block is ten lines long.
                          for (EnhancedRateBlock::Grade& grade : block.grades)
                          {
                              if (!reader.NextLine(fields))
                                  return false;
                              grade.grade = static_cast<std::int8_t>(fields.empty() ? 0 : Int(fields[0]));
                              if (!ReadRates(reader, grade.success) || !ReadRates(reader, grade.down) ||
                                  !ReadRates(reader, grade.destruct))
                                  return false;
                          }
                          if (!reader.NextLine(fields))
                              return false;
                          return IsKeyword(fields, "end") || reader.Fail("no \"end\" line");
                      });
}

bool ReadChangeFile(const char* path, std::vector<ChangeBlock>& blocks, std::string& reason)
{
    return ReadBlocks(path, false, blocks, reason, [](cBlockReader& reader, const Fields& head, ChangeBlock& block) {
        Fields money, rate, items, counts, enhanced, changeRates;
        // The lines must come in this order. The short-circuit stops at the first one missing or
        // wrong, before another is read, so the reason names the right line. There is no "end"
        // line: the block is over after these seven.
        if (!Keyword(reader, head, "index", 1) || !reader.NextLine(money) || !Keyword(reader, money, "money", 2) ||
            !reader.NextLine(rate) || !Keyword(reader, rate, "rate", 1) || !reader.NextLine(items) ||
            !Keyword(reader, items, "item", 0) || !reader.NextLine(counts) || !Keyword(reader, counts, "count", 0) ||
            !reader.NextLine(enhanced) || !Keyword(reader, enhanced, "enhanced", 0) ||
            !reader.NextLine(changeRates) || !Keyword(reader, changeRates, "changerate", 0))
            return false;
        block.key = Int(head[1]);
        block.money1 = Int(money[1]);
        block.money2 = Int(money[2]);
        block.rate = Int(rate[1]);
        // The keyword is not an item, and the check above guarantees it is there, so the
        // subtraction cannot wrap. Items past the fortieth are dropped without an error.
        const std::size_t n = std::min(items.size() - 1, ChangeBlock::MAX_ITEMS);
        block.count = static_cast<std::int32_t>(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            block.items[i] = Int(items[i + 1]);
            // The item line alone sets the count; the other three lists may be shorter. With three
            // items and two counts, the third count stays 0.
            if (i + 1 < counts.size())
                block.counts[i] = static_cast<std::int16_t>(Int(counts[i + 1]));
            if (i + 1 < enhanced.size())
                block.enhanced[i] = static_cast<std::int8_t>(Int(enhanced[i + 1]));
            if (i + 1 < changeRates.size())
                block.changeRates[i] = Int(changeRates[i + 1]);
        }
        return true;
    });
}
