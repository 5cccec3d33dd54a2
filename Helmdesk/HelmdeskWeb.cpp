/*
 * Serves the console's page and JSON interface from an HTTP thread and hands each command to the
 * console's thread. A request first passes the pre-routing checks of host, origin and token, then
 * its route builds a piece of work from the body, and OnConsole posts that work to the io_context
 * and waits for it. The dialog is touched only inside such work, so it needs no lock. Start must
 * set the port before its thread runs, because the host check reads it for each request.
 */
#include "Helmdesk/HelmdeskWeb.h"

#include <httplib.h>

#include <chrono>
#include <future>
#include <random>

#include <nlohmann/json.hpp>

#include <asio.hpp>

#include "Helmdesk/HelmdeskDlg.h"
#include "common/net/HelmdeskMessages.h"

namespace
{
using nlohmann::json;

// Bounds how long an HTTP thread is held when the console's thread is busy or no longer running
// its io_context.
constexpr auto kConsoleWait = std::chrono::seconds(5);
constexpr std::size_t kMaxIds = 1'024;

// Each draw gives its low four bits as one hex digit, so 32 digits carry 128 bits.
std::string NewToken()
{
    std::random_device random;
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 32; ++i)
        token += kHex[random() & 0x0F];
    return token;
}

// Goes through all the bytes without stopping at the first difference, so the time taken does not
// tell how much of a guessed token was right. Only a differing length returns early.
bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

void Reply(httplib::Response& response, int status, const json& body)
{
    response.status = status;
    // With the replace handler, bytes that are not valid UTF-8, for example in a server's
    // description, become replacement characters; the default handler would throw.
    response.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void Refuse(httplib::Response& response, int status, const std::string& reason)
{
    Reply(response, status, {{"error", reason}});
}

// The ids of one member of a command's body: an array of row ids; false when it is anything else.
bool ReadIds(const json& body, const char* member, std::vector<std::uint32_t>& ids)
{
    // A missing member counts as an empty list, so a command may name login servers only.
    if (!body.contains(member))
        return true;
    const json& list = body[member];
    if (!list.is_array() || list.size() > kMaxIds)
        return false;
    for (const json& id : list)
    {
        // The range is checked on the 64-bit value, since 4294967296 would otherwise be cut to id
        // 0. Negative numbers and fractions fail the unsigned test. Ids read before a bad one stay
        // in the vector, so callers must drop it on false.
        if (!id.is_number_unsigned() || id.get<std::uint64_t>() > 0xFFFFFFFFu)
            return false;
        ids.push_back(id.get<std::uint32_t>());
    }
    return true;
}

// The login-mode buttons name the mode they switch to; the login server takes mode n as protocol 8 + n.
bool LoginModeProtocol(const json& body, std::uint8_t& protocol)
{
    // A missing mode reads as null, which equals none of the names and ends in false. The value
    // call throws on anything but an object, so the route checks the body's type first.
    const json mode = body.value("mode", json());
    if (mode == "GM")
        protocol = NM_HELMDESK_LOGIN_MODE_0;
    else if (mode == "PF")
        protocol = NM_HELMDESK_LOGIN_MODE_1;
    else if (mode == "USER")
        protocol = NM_HELMDESK_LOGIN_MODE_2;
    else
        return false;
    return true;
}
} // namespace

cHelmdeskWeb::cHelmdeskWeb(asio::io_context& io, CHelmdeskDlg& dialog, std::function<void()> close)
    : mIo(io), mDialog(dialog), mClose(std::move(close)), mServer(std::make_unique<httplib::Server>()),
      mToken(NewToken())
{
}

// A std::thread that is still joinable when destroyed ends the program, so the thread is joined
// here at the latest.
cHelmdeskWeb::~cHelmdeskWeb() { Stop(); }

bool cHelmdeskWeb::Start(const std::string& address, std::uint16_t port, const std::string& webRoot,
                         std::string& error)
{
    mAddress = address;
    if (!mServer->set_mount_point("/", webRoot))
    {
        error = "cannot serve the page's folder " + webRoot;
        return false;
    }
    // Routes are registered before the listening thread exists, so no request can meet a
    // half-filled table.
    Routes();
    // Both ways of binding end in one number: the bound port, or a value of 0 or below for
    // failure.
    const int bound = port == 0 ? mServer->bind_to_any_port(address) : (mServer->bind_to_port(address, port) ? port : -1);
    if (bound <= 0)
    {
        error = "cannot bind " + address + ":" + std::to_string(port);
        return false;
    }
    mPort = static_cast<std::uint16_t>(bound);
    mThread = std::thread([this] { mServer->listen_after_bind(); });
    return true;
}

void cHelmdeskWeb::Stop()
{
    // Stopping makes listen_after_bind return, which lets the join finish. A second call finds
    // nothing to join, so the destructor may follow an explicit Stop.
    mServer->stop();
    if (mThread.joinable())
        mThread.join();
}

std::string cHelmdeskWeb::PageAddress() const
{
    return "http://" + mAddress + ":" + std::to_string(mPort) + "/#token=" + mToken;
}

// Must not be called on the console's own thread, which would wait for work that only it can run.
// A false result does not cancel the work: it stays posted and may still run later, so whatever it
// captures must outlive the request.
bool cHelmdeskWeb::OnConsole(const std::function<void()>& work)
{
    // Shared with the posted handler, because after a timeout this function returns while the
    // handler still has to set the promise.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    asio::post(mIo, [work, done] {
        work();
        done->set_value();
    });
    return finished.wait_for(kConsoleWait) == std::future_status::ready;
}

// A page reached under another host name (a name an attacker's DNS points here) is refused.
bool cHelmdeskWeb::HostAllowed(const std::string& host) const
{
    const std::string port = std::string(":").append(std::to_string(mPort));
    if (mAddress == "0.0.0.0")
        return true;
    const std::string_view name = "localhost";
    return host == mAddress + port || (mAddress.rfind("127.", 0) == 0 && host.starts_with(name) &&
                                       std::string_view(host).substr(name.size()) == port);
}

void cHelmdeskWeb::Routes()
{
    mServer->set_default_headers({{"Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'"},
                                  {"X-Content-Type-Options", "nosniff"},
                                  {"Referrer-Policy", "no-referrer"},
                                  {"Cache-Control", "no-store"}});
    // Runs before both the mounted files and the routes; Handled ends the request with the reply
    // already set, Unhandled lets it go on.
    mServer->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        const std::string host = request.get_header_value("Host");
        if (!HostAllowed(host))
        {
            Refuse(response, 403, "unknown host");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The page's own files need no token, since the browser must load the page before its
        // script can send one.
        if (request.path.rfind("/api/", 0) != 0)
            return httplib::Server::HandlerResponse::Unhandled;
        // Browsers send Origin with every command; a command without one, or from another page, is refused.
        const bool hasOrigin = request.has_header("Origin");
        // A GET may come without Origin, as browsers commonly leave it out for same-origin reads,
        // but an Origin that is present must match. The host compared with has already passed
        // HostAllowed.
        if ((request.method != "GET" && !hasOrigin) ||
            (hasOrigin && request.get_header_value("Origin") != "http://" + host))
        {
            Refuse(response, 403, "foreign origin");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!SameText(request.get_header_value(TOKEN_HEADER), mToken))
        {
            Refuse(response, 401, "token required");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    mServer->Get("/api/state", [this](const httplib::Request&, httplib::Response& response) {
        // Shared with the console's thread, which may still run the work after a wait that gave up.
        auto state = std::make_shared<json>();
        if (!OnConsole([this, state] { *state = mDialog.State(); }))
            return Refuse(response, 503, "console busy");
        Reply(response, 200, *state);
    });

    // Every command: a JSON body; answers {"ok": true} once the console has carried it out.
    auto command = [this](const char* path, std::function<bool(const json&, std::function<void()>&)> parse) {
        mServer->Post(path, [this, parse](const httplib::Request& request, httplib::Response& response) {
            // With exceptions off, a syntax error yields a discarded value, which is no object and
            // so gets the 400 below.
            const json body = json::parse(request.body, nullptr, false);
            std::function<void()> work;
            // The parse step runs on the HTTP thread and may only read the body and fill in the
            // work; calls to the dialog belong inside the work.
            if (!body.is_object() || !parse(body, work))
                return Refuse(response, 400, "malformed command");
            if (!OnConsole(work))
                return Refuse(response, 503, "console busy");
            Reply(response, 200, {{"ok", true}});
        });
    };
    auto serviceCommand = [this](bool start) {
        return [this, start](const json& body, std::function<void()>& work) {
            std::vector<std::uint32_t> logins, games;
            if (!ReadIds(body, "logins", logins) || !ReadIds(body, "games", games))
                return false;
            // The id lists are captured by copy, because the work can run after this request has
            // been answered with 503.
            work = [this, start, logins, games] {
                if (start)
                    mDialog.ServerOn(logins, games);
                else
                    mDialog.ServerOff(logins, games);
            };
            return true;
        };
    };
    command("/api/on", serviceCommand(true));
    command("/api/off", serviceCommand(false));
    command("/api/login-mode", [this](const json& body, std::function<void()>& work) {
        std::vector<std::uint32_t> logins;
        std::uint8_t protocol = 0;
        if (!LoginModeProtocol(body, protocol) || !ReadIds(body, "logins", logins))
            return false;
        work = [this, protocol, logins] { mDialog.LoginMode(protocol, logins); };
        return true;
    });
    command("/api/agents/reconnect", [this](const json& body, std::function<void()>& work) {
        std::vector<std::uint32_t> agents;
        if (!ReadIds(body, "agents", agents))
            return false;
        work = [this, agents] { mDialog.ReconnectAgents(agents); };
        return true;
    });
    // The body's content is ignored, but it must still be a JSON object, for example {}.
    command("/api/close", [this](const json&, std::function<void()>& work) {
        work = mClose;
        return true;
    });
}
