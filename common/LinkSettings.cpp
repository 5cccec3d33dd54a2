/*
 * Picks the link settings out of a program's configuration lines and loads the key they name.
 * ReadLinkSettings feeds each line to ReadLinkSettingLine, which passes over foreign lines;
 * LoadLinkKey comes afterwards, since it needs the path stored in keyFile.
 */
#include "common/LinkSettings.h"

#include "common/ConfigLines.h"

eLinkSettingLine ReadLinkSettingLine(const std::vector<std::string>& words, sLinkSettings& settings,
                                     std::string& error)
{
    if (words.empty())
        return eLinkSettingLine::OTHER;
    if (ConfigKeyIs(words[0], "LINK_KEY_FILE:"))
    {
        if (words.size() != 2)
        {
            error = "LINK_KEY_FILE: needs one path";
            return eLinkSettingLine::BAD;
        }
        settings.keyFile = words[1];
        return eLinkSettingLine::READ;
    }
    if (ConfigKeyIs(words[0], "LINK_ORIGINS:"))
    {
        unsigned long value = 0;
        // The word count is tested first, so words[1] is not touched on a line that holds just the
        // key.
        if (words.size() != 2 || !ParseBoundedNumber(words[1], kLinkOriginsLimit, value) || value < kLinkOriginsMin)
        {
            error = "LINK_ORIGINS: needs a number from " + std::to_string(kLinkOriginsMin) + " to " +
                    std::to_string(kLinkOriginsLimit);
            return eLinkSettingLine::BAD;
        }
        settings.maxOrigins = static_cast<std::uint32_t>(value);
        return eLinkSettingLine::READ;
    }
    return eLinkSettingLine::OTHER;
}

bool ReadLinkSettings(const cConfigLines& lines, std::size_t from, sLinkSettings& settings, std::string& error)
{
    // Stops at the first bad line; values stored from earlier lines stay in settings.
    for (std::size_t i = from; i < lines.Size(); ++i)
        if (ReadLinkSettingLine(lines.Words(i), settings, error) == eLinkSettingLine::BAD)
            return false;
    return true;
}

bool LoadLinkKey(sLinkSettings& settings, std::string& error)
{
    if (settings.keyFile.empty())
        return true;
    // A failed load also replaces a key held from before with null.
    settings.key = cLinkKey::Load(settings.keyFile, error);
    return settings.key != nullptr;
}
