#pragma once
// The console's page: the files of web/ and a small JSON interface over HTTP, bound to 127.0.0.1 unless the
// operator names another address. Every request to the interface carries the token made at this start; requests
// from another origin or for another host name are refused. The interface's work runs on the console's thread.
#include <asio.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib
{
class Server;
}
class CHelmdeskDlg;

class cHelmdeskWeb
{
public:
    static constexpr const char* TOKEN_HEADER = "X-Helmdesk-Token";

    // `close` ends the program (the page's CLOSE).
    cHelmdeskWeb(asio::io_context& io, CHelmdeskDlg& dialog, std::function<void()> close);
    ~cHelmdeskWeb();
    cHelmdeskWeb(const cHelmdeskWeb&) = delete;
    cHelmdeskWeb& operator=(const cHelmdeskWeb&) = delete;

    // Binds address:port (port 0: a free one) and serves from its own thread; false, with `error`, when it cannot.
    bool Start(const std::string& address, std::uint16_t port, const std::string& webRoot, std::string& error);
    void Stop();

    // The page's address with the token in its fragment, which the browser keeps to itself.
    std::string PageAddress() const;

private:
    void Routes();
    // Runs `work` on the console's thread and waits for it; false when the console did not take it in time.
    bool OnConsole(const std::function<void()>& work);
    bool HostAllowed(const std::string& host) const;

    asio::io_context& mIo;
    CHelmdeskDlg& mDialog;
    std::function<void()> mClose;
    std::unique_ptr<httplib::Server> mServer;
    std::thread mThread;
    std::string mAddress;
    std::uint16_t mPort = 0;
    std::string mToken;
};
