/*
 * Splits the text into tokens and sorts them into a title and the agents' addresses. ReadAgentList
 * loads the text and replaces the caller's list only when the read succeeded.
 */
#include "Helmdesk/AgentList.h"

#include "common/TextFile.h"

namespace
{
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool CommentAt(const std::string& text, std::size_t at)
{
    return at + 1 < text.size() && ((text[at] == '/' && text[at + 1] == '/') || (text[at] == '-' && text[at + 1] == '-'));
}
} // namespace

sAgentList ParseAgentList(const std::string& text)
{
    sAgentList list;
    std::vector<std::string> tokens;
    std::string token;
    // The loop takes one step past the last character, so a token that ends with the text is
    // stored too.
    for (std::size_t at = 0; at <= text.size(); ++at)
    {
        const bool comment = at < text.size() && CommentAt(text, at);
        if (at == text.size() || comment || IsSeparator(text[at]))
        {
            if (!token.empty())
                tokens.push_back(std::move(token));
            token.clear();
            // The token before a comment is already stored, so "ab//x" gives "ab"; the skip stops
            // at the line end.
            if (comment)
                while (at < text.size() && text[at] != '\n')
                    ++at;
            continue;
        }
        token += text[at];
    }
    if (tokens.empty())
        return list;
    list.title = tokens.front();
    for (std::size_t i = 1; i < tokens.size(); ++i)
        if (tokens[i].size() <= sAgentList::MAX_ADDRESS)
            list.agents.push_back(tokens[i]);
    return list;
}

bool ReadAgentList(const std::string& path, sAgentList& list, std::string& error)
{
    std::string text;
    if (!ReadTextFile(path, text, error))
        return false;
    list = ParseAgentList(text);
    return true;
}
