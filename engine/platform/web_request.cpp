/*
 * Runs HTTP GETs on libcurl's multi interface and hands each outcome to a shared WebRequest
 * handle. WebSystem::Get checks the address and time-out, then either finishes the handle at once
 * or queues a Transfer that owns the curl handle. Each frame Poll advances the queued transfers,
 * OnData appends the arriving bytes to the body, and Complete turns curl's result into a status
 * and an error. A handle is shared between caller and Transfer, so either may let go first.
 * Nothing here locks, so requests and frames belong on one thread.
 */
#include "engine/platform/web_request.hpp"

#include <curl/curl.h>

#include <cmath>
#include <mutex>

#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"

namespace engine {
namespace {

// curl's global set-up must happen once per process, however many WebSystems are made.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The header stores the multi handle as void* so that its users need not include curl.
CURLM* AsMulti(void* p) noexcept { return static_cast<CURLM*>(p); }

}  // namespace

// -- WebRequest -------------------------------------------------------------------------------

std::shared_ptr<WebRequest> WebRequest::Get(std::string_view url, float timeoutSeconds) {
    // Without an engine or WebSystem the caller still gets a finished request with an error, never
    // null, so waiting on it ends instead of hanging.
    Engine* engine = Engine::TryCurrent();
    WebSystem* web = engine != nullptr ? engine->GetSystem<WebSystem>() : nullptr;
    if (web != nullptr) return web->Get(url, timeoutSeconds);
    auto request = std::make_shared<WebRequest>(WebRequest::Key{}, std::string(url));
    request->Finish(0, "no web system is running (InstallPlatform was not called)");
    Log::Warning("web request to {0} failed: {1}", request->url(), request->error());
    return request;
}

WaitUntil WebRequest::Wait() {
    // The lambda holds a shared_ptr, keeping the request alive for the routine even if the caller
    // drops its own handle.
    return WaitUntil([self = shared_from_this()] { return self->isDone(); });
}

// done_ is set last, after status and error are in place; the body must be filled before this
// call.
void WebRequest::Finish(long status, std::string error) {
    status_ = status;
    error_ = std::move(error);
    done_ = true;
}

// -- WebSystem --------------------------------------------------------------------------------

struct WebSystem::Transfer {
    std::shared_ptr<WebRequest> request;
    // Owned; it must leave the multi handle before the destructor cleans it up.
    CURL* easy = nullptr;
    // curl writes here during the transfer, so the buffer has to live as long as the easy handle.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Tells our own size abort apart from other write errors in Complete.
    bool tooLarge = false;

    ~Transfer() {
        if (easy != nullptr) curl_easy_cleanup(easy);
    }

    static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        // A chunk that would cross the limit is refused whole: with 33,554,000 bytes held, 1,000
        // more exceed 33,554,432, so the body stays at 33,554,000. Exactly the limit is accepted.
        if (t->request->body_.size() + n > kMaxBodyBytes) {
            t->tooLarge = true;
            return 0;  // curl ends the transfer with a write error
        }
        t->request->body_.append(data, n);
        return n;
    }
};

WebSystem::WebSystem() {
    InitCurlOnce();
    multi_ = curl_multi_init();
    if (multi_ == nullptr) Log::Error("web requests are unavailable: curl_multi_init failed");
}

WebSystem::~WebSystem() {
    // Handles outlive the system, so each pending one is finished here; otherwise its waiters
    // would never see it done.
    for (auto& t : transfers_) {
        if (multi_ != nullptr) curl_multi_remove_handle(AsMulti(multi_), t->easy);
        t->request->Finish(0, "aborted: the engine ended before the answer came");
    }
    // Easy handles are freed before the multi handle they were attached to.
    transfers_.clear();
    if (multi_ != nullptr) curl_multi_cleanup(AsMulti(multi_));
}

std::shared_ptr<WebRequest> WebSystem::Get(std::string_view url, float timeoutSeconds) {
    auto request = std::make_shared<WebRequest>(WebRequest::Key{}, std::string(url));
    auto fail = [&](std::string why) {
        request->Finish(0, std::move(why));
        Log::Warning("web request to {0} failed: {1}", request->url(), request->error());
        return request;
    };
    if (!Application::IsOpenableURL(url))
        return fail("only http and https addresses are requested");
    // Written as a negated comparison so that NaN is rejected along with zero and negatives.
    if (!(timeoutSeconds > 0) || !std::isfinite(timeoutSeconds)) {
        return fail(fmt::format("the time-out must be a positive number of seconds, not {0}",
                                timeoutSeconds));
    }
    if (standIn_) {
        StandInAnswer answer = standIn_(request->url());
        // Mirrors Complete: a bare 404 becomes the error "HTTP 404" and keeps its status and body.
        if (answer.error.empty() && answer.status >= 400)
            answer.error = fmt::format("HTTP {0}", answer.status);
        // A failure below 400 reports status 0, so an answer with only an error set does not show
        // its default 200.
        if (!answer.error.empty()) answer.status = answer.status >= 400 ? answer.status : 0;
        request->body_ = std::move(answer.body);
        request->Finish(answer.status, std::move(answer.error));
        return request;
    }
    if (multi_ == nullptr) return fail("web requests are unavailable");

    // From here the Transfer owns the easy handle, so every early return frees it.
    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->easy = curl_easy_init();
    if (t->easy == nullptr) return fail("curl_easy_init failed");
    // Whole milliseconds, at least one; a day at most keeps the value inside a long.
    const long timeoutMs = static_cast<long>(
        std::clamp(std::ceil(static_cast<double>(timeoutSeconds) * 1000.0), 1.0, 86'400'000.0));
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, request->url().c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    // 2.5 s gives 2500 ms and 0.0001 s rounds up to 1 ms; zero would switch curl's limit off.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // Keeps curl from using signals for time-outs, which is unsuitable in a multi-threaded
    // process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_USERAGENT, Application::name().c_str());  // curl copies it
    // Stops an answer whose announced length is too large; OnData counts the bytes that actually
    // arrive.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    // Lets Poll get from a finished easy handle back to its Transfer. The object is on the heap,
    // so its address holds while the vector grows.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (const CURLMcode rc = curl_multi_add_handle(AsMulti(multi_), e); rc != CURLM_OK) {
        return fail(curl_multi_strerror(rc));
    }
    transfers_.push_back(std::move(t));
    return request;
}

void WebSystem::BeginFrame() {
    if (!transfers_.empty()) Poll();
}

void WebSystem::Poll() {
    int running = 0;
    // Does whatever work is ready and returns without waiting for the network.
    if (const CURLMcode rc = curl_multi_perform(AsMulti(multi_), &running); rc != CURLM_OK) {
        Log::Error("web requests: curl_multi_perform failed: {0}", curl_multi_strerror(rc));
        return;
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(AsMulti(multi_), &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        // The result is passed by value because Complete removes the handle, after which curl's
        // message may no longer be read.
        if (t != nullptr) Complete(*t, msg->data.result);
    }
}

void WebSystem::Complete(Transfer& transfer, int curlCode) {
    long status = 0;
    // Stays 0 when no response was received.
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    std::string error;
    const auto code = static_cast<CURLcode>(curlCode);
    // Checked first because an abort from OnData reaches us as a plain write error, which would
    // hide the real reason.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        error = fmt::format("the answer is larger than {0} bytes", kMaxBodyBytes);
    } else if (code != CURLE_OK) {
        // The buffer holds the more detailed text when curl filled it in; otherwise the generic
        // text for the code is used.
        error = transfer.errorBuffer[0] != '\0' ? transfer.errorBuffer : curl_easy_strerror(code);
    } else if (status >= 400) {
        error = fmt::format("HTTP {0}", status);
    }
    curl_multi_remove_handle(AsMulti(multi_), transfer.easy);
    transfer.request->Finish(status, std::move(error));
    // Destroys the Transfer, so the reference is dangling once this returns.
    std::erase_if(transfers_, [&](const auto& t) { return t.get() == &transfer; });
}

}  // namespace engine
