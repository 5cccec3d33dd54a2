/*
 * Finds, checks and reads the login file, and overwrites the buffers it used on the way. Find
 * picks the path and passes it to Load, which checks the permissions, reads the whole file and
 * gives the text to Parse. Failures come back as an empty optional with a reason in the error
 * text, which names the path or the missing key but no value.
 */
#include "GameSrv/core/GameSecrets.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
void WipeText(std::string& text)
{
    // The writes go through a volatile pointer so that the compiler cannot drop them as stores
    // nobody reads. They must come before clear(), which sets the size to 0.
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[i] = 0;
    text.clear();
}

// The value after `key` on the line (the key compared without case), blanks around it removed.
bool ValueOf(const std::string& line, const char* key, std::string& value)
{
    std::size_t keyLength = std::char_traits<char>::length(key);
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || ::strncasecmp(line.c_str() + start, key, keyLength) != 0)
        return false;
    std::size_t from = line.find_first_not_of(" \t", start + keyLength);
    std::size_t to = line.find_last_not_of(" \t\r");
    // An empty value still counts as found. For "DB_USER:" followed by a carriage return, from is
    // 8 and to is 7, so the value is empty instead of a wrong substring.
    value = from == std::string::npos || to < from ? std::string() : line.substr(from, to - from + 1);
    return true;
}
} // namespace

void GameSecrets::Wipe()
{
    WipeText(user);
    WipeText(password);
}

std::optional<GameSecrets> cGameSecrets::Parse(const std::string& text, std::string& error)
{
    GameSecrets secrets;
    bool haveUser = false;
    bool havePassword = false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        // ValueOf stands left of the || so that it runs on every line. If a key is repeated, the
        // last line wins.
        haveUser = ValueOf(line, "DB_USER:", secrets.user) || haveUser;
        havePassword = ValueOf(line, "DB_PASSWORD:", secrets.password) || havePassword;
        WipeText(line);
    }
    if (!haveUser || !havePassword)
    {
        secrets.Wipe();
        error = haveUser ? "no DB_PASSWORD: line" : "no DB_USER: line";
        return std::nullopt;
    }
    return secrets;
}

std::optional<GameSecrets> cGameSecrets::Load(const std::string& path, std::string& error)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
    {
        error = path + " cannot be read";
        return std::nullopt;
    }
    // Any group or other permission bit refuses the file: mode 0640 fails, 0600 passes.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    {
        error = path + " may be read by others (chmod 600)";
        return std::nullopt;
    }
    std::ifstream file(path);
    if (!file)
    {
        error = path + " cannot be read";
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::optional<GameSecrets> secrets = Parse(text, error);
    WipeText(text);
    if (!secrets)
        error = path + ": " + error;
    return secrets;
}

std::optional<GameSecrets> cGameSecrets::Find(const std::string& configPath, std::string& error)
{
    std::string path = configPath;
    std::size_t dot = path.find_last_of('.');
    std::size_t slash = path.find_last_of('/');
    // Only a dot after the last slash starts an extension: "conf.d/world" becomes
    // "conf.d/world.secret", and "conf/world.cfg" becomes "conf/world.secret".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    path += ".secret";
    struct stat info;
    // Existence alone decides. If the file is there but Load refuses it, the environment variable
    // is not tried.
    if (::stat(path.c_str(), &info) != 0)
    {
        const char* named = std::getenv("NYRA_DB_SECRET");
        if (named == nullptr || *named == 0)
        {
            error = "no " + path + " and no NYRA_DB_SECRET";
            return std::nullopt;
        }
        path = named;
    }
    return Load(path, error);
}
