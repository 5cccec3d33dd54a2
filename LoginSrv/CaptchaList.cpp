/*
 * Turns the captcha list's text into checked entries and loads the image files they name. Parse
 * works line by line and stops at the first bad one, so a caller gets the whole list or none of
 * it. ReadImage is called separately for each entry, which means a missing or oversized image
 * shows up only then. Both report a failure through an empty optional and a text in error.
 */
#include "LoginSrv/CaptchaList.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// UTF-8 to UTF-16; false on a malformed sequence.
bool Utf16(const std::string& text, std::u16string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t code = 0;
        std::size_t extra = 0;
        if (c < 0x80)
            code = c;
        else if ((c & 0xE0) == 0xC0)
            code = c & 0x1F, extra = 1;
        else if ((c & 0xF0) == 0xE0)
            code = c & 0x0F, extra = 2;
        else if ((c & 0xF8) == 0xF0)
            code = c & 0x07, extra = 3;
        else
            return false;
        // The last continuation byte sits at i + extra and must exist: a two-byte lead at index 4
        // of a 5-byte text fails here, before the loop reads past the end.
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = code << 6 | (next & 0x3F);
        }
        i += extra + 1;
        if (code >= 0x10000)
        {
            // Codes above the 16-bit range become a surrogate pair: 0x1F600 leaves 0xF600, whose
            // upper bits give 0xD83D and whose lower ten bits give 0xDE00.
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        }
        else
            out += char16_t(code);
    }
    return true;
}
} // namespace

std::optional<std::vector<sCaptchaEntry>> cCaptchaList::Parse(const std::string& text, std::string& error)
{
    std::vector<sCaptchaEntry> entries;
    std::istringstream in(text);
    std::string line;
    std::uint32_t number = 0;
    while (std::getline(in, line))
    {
        // Skipped lines count too, so the number matches what a text editor shows.
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (line.size() > MAX_LINE)
        {
            error = where + "longer than 4095 characters";
            return std::nullopt;
        }
        // A blank line of a CRLF file arrives as a lone carriage return, since getline removes
        // only the line feed. On other lines the word extraction below drops it as white space.
        if (line.rfind("//", 0) == 0 || line.empty() || line == "\r")
            continue;
        std::istringstream words(line);
        std::string answer, image;
        if (!(words >> answer >> image))
        {
            error = where + "needs an answer and an image file name";
            return std::nullopt;
        }
        sCaptchaEntry entry;
        // The limit counts UTF-16 units, so a character stored as a surrogate pair uses two of the
        // 50.
        if (!Utf16(answer, entry.answer) || entry.answer.size() > MAX_ANSWER)
        {
            error = where + "the answer is not UTF-8 text of at most 50 characters";
            return std::nullopt;
        }
        if (image == "." || image == ".." || image.find_first_of("/\\") != std::string::npos)
        {
            error = where + "the image must be a file name inside the captcha folder";
            return std::nullopt;
        }
        entry.image = image;
        entry.line = number;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<std::vector<std::uint8_t>> cCaptchaList::ReadImage(const std::string& folder, const std::string& name,
                                                                  std::string& error)
{
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot open " + path.string();
        return std::nullopt;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0);
    // tellg gives -1 on failure, so the sign is tested before the cast to an unsigned type.
    if (size < 0 || std::size_t(size) > MAX_IMAGE)
    {
        error = path.string() + " is larger than 8000 bytes";
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // An empty file passes: reading 0 bytes succeeds and the result is an empty vector, not
    // nullopt.
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
    {
        error = "short read of " + path.string();
        return std::nullopt;
    }
    return bytes;
}
