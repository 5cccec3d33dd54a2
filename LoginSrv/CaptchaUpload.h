#pragma once
// "Gatehost /INSERT": empties TB_CAPTCHA and stores every captcha of "captcha/captcha.txt" (answer and image)
// through GP_CAPTCHA_INSERT, on a connection of its own. Stops at the first failing step; rows stored before it
// stay.
#include <string>

class cCaptchaUpload
{
public:
    static bool Run(const std::string& dataSource, const std::string& user, const std::string& password,
                    std::string& error);
};
