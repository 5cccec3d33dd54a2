#pragma once
// The captcha list of "/INSERT" ("captcha/captcha.txt"): one captcha per line, its answer and its image file
// name; lines that begin with "//" and empty lines are skipped. Image names are plain file names inside the
// captcha folder (no folder parts), so the list cannot reach files elsewhere.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sCaptchaEntry
{
    std::u16string answer; // at most 50 UTF-16 units; empty is stored as NULL
    std::string image;     // file name inside the captcha folder
    std::uint32_t line = 0;
};

class cCaptchaList
{
public:
    static constexpr const char* FOLDER = "captcha";
    static constexpr const char* LIST_FILE = "captcha/captcha.txt";
    static constexpr std::size_t MAX_LINE = 4095;
    static constexpr std::size_t MAX_ANSWER = 50;
    static constexpr std::size_t MAX_IMAGE = 8000;

    // The entries in order, or nothing with the failing line in error.
    static std::optional<std::vector<sCaptchaEntry>> Parse(const std::string& text, std::string& error);
    // The image's bytes (at most MAX_IMAGE), or nothing.
    static std::optional<std::vector<std::uint8_t>> ReadImage(const std::string& folder, const std::string& name,
                                                              std::string& error);
};
