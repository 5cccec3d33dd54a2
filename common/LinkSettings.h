#pragma once
// The reliable link's settings, lines that may stand among the optional lines of every program that speaks it:
// "LINK_KEY_FILE: <path>" names the link key's file (cLinkKey; no key when absent: datagrams carry no code and
// none is asked for) and "LINK_ORIGINS: <n>" bounds the origins a receiver keeps at once (kLinkOriginsMin to
// kLinkOriginsLimit; kDefaultLinkOrigins when absent). The last line of a key counts.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/net/LinkKey.h"
#include "common/net/UdpPacketHeader.h"

class cConfigLines;

inline constexpr std::uint32_t kLinkOriginsMin = 16;
inline constexpr std::uint32_t kLinkOriginsLimit = 1'000'000;

struct sLinkSettings
{
    std::string keyFile; // empty: no key
    std::uint32_t maxOrigins = kDefaultLinkOrigins;
    std::shared_ptr<const cLinkKey> key; // read by LoadLinkKey
};

enum class eLinkSettingLine
{
    OTHER, // not a link setting
    READ,
    BAD, // a link setting with a bad value: the reason is in `error`
};

// One configuration line's words.
eLinkSettingLine ReadLinkSettingLine(const std::vector<std::string>& words, sLinkSettings& settings,
                                     std::string& error);
// Every line from `from` on; false, with the reason, on a bad value.
bool ReadLinkSettings(const cConfigLines& lines, std::size_t from, sLinkSettings& settings, std::string& error);
// Reads the key file when one is named (before the program changes its working directory); false, with the
// reason (never the key), when it cannot be used.
bool LoadLinkKey(sLinkSettings& settings, std::string& error);
