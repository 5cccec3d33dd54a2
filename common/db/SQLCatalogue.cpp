#include "common/db/SQLCatalogue.h"

#include <algorithm>
#include <stdexcept>

std::string SQLCallText(std::string_view procedure, std::size_t parameters)
{
    std::string text = "{call ";
    text += procedure;
    if (parameters > 0)
    {
        text += '(';
        for (std::size_t i = 0; i < parameters; ++i)
            text += i ? ", ?" : "?";
        text += ')';
    }
    return text + "}";
}

cSQLCatalogue::cSQLCatalogue(std::vector<SQLRequest> requests) : mRequests(std::move(requests))
{
    std::sort(mRequests.begin(), mRequests.end(),
              [](const SQLRequest& a, const SQLRequest& b) { return a.code < b.code; });
    for (std::size_t i = 1; i < mRequests.size(); ++i)
    {
        if (mRequests[i].code == mRequests[i - 1].code)
            throw std::logic_error("a request code is declared twice");
    }
    for (SQLRequest& request : mRequests)
    {
        mTexts.push_back(std::make_unique<std::string>(SQLCallText(request.procedure, request.params.size())));
        request.callText = mTexts.back()->c_str();
    }
}

const SQLRequest* cSQLCatalogue::Find(std::uint32_t code) const
{
    const auto found = std::lower_bound(mRequests.begin(), mRequests.end(), code,
                                        [](const SQLRequest& request, std::uint32_t c) { return request.code < c; });
    return found != mRequests.end() && found->code == code ? &*found : nullptr;
}

SQLRETURN cSQLCatalogue::Run(cSQLStatement& statement, std::uint32_t code, char* record, std::uint32_t& offset) const
{
    const SQLRequest* request = Find(code);
    if (!request)
        return SQL_ERROR;
    SQLJob job{statement, record, offset};
    return request->handler ? request->handler(*request, job) : RunDeclared(*request, job);
}

SQLRETURN RunDeclared(const SQLRequest& request, SQLJob& job)
{
    const bool prepare = (request.flags & SQL_PREPARED) != 0;
    if (!request.columns.empty())
        return RunProcedureRow(job.statement, request.callText, job.record, request.params, request.columns, prepare);
    if (request.rows.rowSize > 0)
        return RunProcedure(job.statement, request.callText, job.record, request.params, request.rows, job.offset,
                            prepare);
    return RunProcedure(job.statement, request.callText, job.record, request.params, prepare);
}
