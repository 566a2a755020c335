// Web requests that never block the frame: libcurl's multi interface, advanced once per frame by
// the WebSystem (no waits, no threads of our own; name lookups run on curl's resolver thread).
//
//   auto request = WebRequest::Get("https://example.com/", 10);
//   co_await request->Wait();            // in a routine; or poll request->isDone()
//   if (request->hasError()) ShowOffline(request->error());
//
// A request ends done: with a body and an HTTP status, or with an error (no connection, the
// time-out passed, an HTTP status of 400 or more, the engine ended). Handles stay valid after
// the engine ends; requests still running then are aborted with an error.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/routine.hpp"

namespace engine {

class WebRequest : public std::enable_shared_from_this<WebRequest> {
public:
    /// Starts a GET of `url` (http or https) on the current engine's WebSystem, ending with an
    /// error after `timeoutSeconds` of real time. A bad address, a time-out that is not a
    /// positive number, or no WebSystem make a request that is done at once, with the error.
    [[nodiscard]] static std::shared_ptr<WebRequest> Get(std::string_view url,
                                                         float timeoutSeconds = 30);

    [[nodiscard]] const std::string& url() const noexcept { return url_; }
    [[nodiscard]] bool isDone() const noexcept { return done_; }
    /// Done and failed: no answer, or an HTTP status of 400 or more.
    [[nodiscard]] bool hasError() const noexcept { return !error_.empty(); }
    /// Why it failed ("Failed to connect to 127.0.0.1 port 9: Couldn't connect to server",
    /// "HTTP 404"); empty while running or after success.
    [[nodiscard]] const std::string& error() const noexcept { return error_; }
    /// The HTTP status of the answer; 0 while running or when no answer came.
    [[nodiscard]] long status() const noexcept { return status_; }
    /// The body of the answer (also of an error status); empty until done.
    [[nodiscard]] const std::string& text() const noexcept { return body_; }

    /// For routines: `co_await request->Wait();` resumes in the frame the request is done.
    [[nodiscard]] WaitUntil Wait();

private:
    friend class WebSystem;
    struct Key {};  // only WebRequest and WebSystem make requests

public:
    WebRequest(Key, std::string url) : url_(std::move(url)) {}

private:
    void Finish(long status, std::string error);

    std::string url_;
    std::string body_;
    std::string error_;
    long status_ = 0;
    bool done_ = false;
};

/// Runs the web requests of one engine. Each frame (step 1) it moves every running transfer on
/// as far as it can go without waiting and completes the finished ones.
class WebSystem final : public System {
public:
    WebSystem();
    ~WebSystem() override;
    WebSystem(const WebSystem&) = delete;
    WebSystem& operator=(const WebSystem&) = delete;

    /// See WebRequest::Get.
    [[nodiscard]] std::shared_ptr<WebRequest> Get(std::string_view url, float timeoutSeconds = 30);
    /// An answer made without the network: an HTTP status and body, or an error.
    struct StandInAnswer {
        long status = 200;
        std::string body;
        std::string error;  // non-empty: the request fails with it
    };
    using StandIn = std::function<StandInAnswer(std::string_view url)>;
    /// Answers every later request through `standIn`, done at once, instead of the network
    /// (for repeatable runs and tests); an empty one gives the network back.
    void SetStandIn(StandIn standIn) { standIn_ = std::move(standIn); }
    [[nodiscard]] bool hasStandIn() const noexcept { return static_cast<bool>(standIn_); }

    /// Requests still running.
    [[nodiscard]] std::size_t runningCount() const noexcept { return transfers_.size(); }
    /// Largest body kept; a longer answer ends with an error.
    static constexpr std::size_t kMaxBodyBytes = 32u << 20;

    void BeginFrame() override;

private:
    struct Transfer;
    void Poll();
    void Complete(Transfer& transfer, int curlCode);

    void* multi_ = nullptr;  // CURLM*
    StandIn standIn_;
    std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace engine
