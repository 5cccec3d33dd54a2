#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end of its scope.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class cTempFolder
{
public:
    explicit cTempFolder(const char* tag = "nyra")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "_XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr)
            mPath = pattern;
    }
    ~cTempFolder()
    {
        std::error_code ignored;
        if (!mPath.empty())
            std::filesystem::remove_all(mPath, ignored);
    }
    cTempFolder(const cTempFolder&) = delete;
    cTempFolder& operator=(const cTempFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
};
