/*
 * Replaces the stored captchas by running one chain of steps on a single session: empty the table,
 * read and parse the list, then load and insert each image in list order. The table is emptied
 * before the list is read, so a later failure leaves only the rows inserted so far.
 */
#include "LoginSrv/CaptchaUpload.h"

#include <cstring>

#include "LoginSrv/CaptchaList.h"
#include "LoginSrv/LoginJobs.h"
#include "LoginSrv/SQLAccountStmt.h"
#include "LoginSrv/SQLSession.h"
#include "common/TextFile.h"

bool cCaptchaUpload::Run(const std::string& dataSource, const std::string& user, const std::string& password,
                         std::string& error)
{
    cSQLSession session;
    if (!session.Open(dataSource, user, password, error, std::make_unique<cSQLAccountStmt>()))
        return false;
    // Only plain success passes; a success that carries diagnostics also ends the run.
    if (session.ExecFixed("TRUNCATE TABLE TB_CAPTCHA") != SQL_SUCCESS)
    {
        error = "TRUNCATE TABLE TB_CAPTCHA failed: " + session.LastError();
        return false;
    }
    std::string text;
    if (!ReadTextFile(cCaptchaList::LIST_FILE, text, error))
        return false;
    const auto entries = cCaptchaList::Parse(text, error);
    if (!entries)
        return false;

    auto record = std::make_unique<sCaptchaRecord>();
    for (const sCaptchaEntry& entry : *entries)
    {
        const auto image = cCaptchaList::ReadImage(cCaptchaList::FOLDER, entry.image, error);
        if (!image)
            return false;
        // The record is reused for every entry. Without clearing it, the answer "xy" after "abcd"
        // would be sent as "xycd".
        std::memset(record.get(), 0, sizeof(sCaptchaRecord));
        std::copy(entry.answer.begin(), entry.answer.end(), record->answer);
        record->imageSize = std::int32_t(image->size());
        // The copy has no check of its own and relies on ReadImage's size limit.
        std::memcpy(record->image, image->data(), image->size());
        record->unused = -1; // the procedure's result: anything but 0 is a failure
        session.Statement().SetRecordCapacity(sizeof(sCaptchaRecord));
        const SQLRETURN result =
            LoginAccountRequests().Run(session.Statement(), SQL_SERVER_PROC_CAPTCHA_INSERT,
                                       reinterpret_cast<char*>(record.get()));
        // The call can succeed while the procedure reports a failure, so both results are tested.
        if (result != SQL_SUCCESS || record->unused != 0)
        {
            error = "GP_CAPTCHA_INSERT failed at line " + std::to_string(entry.line) + ": " + session.LastError();
            return false;
        }
    }
    return true;
}
