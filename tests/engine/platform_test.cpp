// Platform services: the calendar and its clock, the culture's date-and-time text, web requests
// that never block the frame, opening addresses, application values and the analytics sink.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/platform_module.hpp"

using namespace engine;
using namespace std::chrono_literals;

namespace {

// Test dates are written as constants, so a mistyped one throws and fails its test instead of
// dereferencing an empty optional. The last argument counts microseconds: 250'000 reads back as
// 250 ms.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    auto t = DateTime::FromParts(y, mo, d, h, mi, s, us);
    if (!t) throw std::invalid_argument("bad test date");
    return *t;
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the literals used
    // here do. A null value unsets the variable for the scope.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string before setenv, because the pointer from getenv may
        // no longer be valid once the environment changes.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // A variable that was not set before is removed again. Setting it to an empty string would not
    // be the same, since getenv then returns a non-null pointer.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // A copy would restore the old value a second time, perhaps after another scope has set a new
    // one.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// ---------------------------------------------------------------------------------------------
// Calendar

TEST(DateTimeTest, PartsOutsideTheCalendarAreRefused) {
    struct Case {
        int y, mo, d, h, mi, s;
        bool valid;
    };
    // The cases sit on both sides of each limit. 1900 is divisible by 100 but not by 400, so it
    // has no 29 February, while 2000 has one. Hour 24, minute 60 and second 60 are refused rather
    // than carried into the next unit, and years run from 1 to 9999.
    const Case cases[] = {
        {2026, 12, 22, 23, 41, 8, true}, {2024, 2, 29, 0, 0, 0, true},
        {2026, 2, 29, 0, 0, 0, false},   {1900, 2, 29, 0, 0, 0, false},
        {2000, 2, 29, 0, 0, 0, true},    {2026, 4, 31, 0, 0, 0, false},
        {2026, 13, 1, 0, 0, 0, false},   {2026, 0, 1, 0, 0, 0, false},
        {2026, 1, 0, 0, 0, 0, false},    {2026, 1, 1, 24, 0, 0, false},
        {2026, 1, 1, 0, 60, 0, false},   {2026, 1, 1, 0, 0, 60, false},
        {0, 1, 1, 0, 0, 0, false},       {10000, 1, 1, 0, 0, 0, false},
        {1, 1, 1, 0, 0, 0, true},        {9999, 12, 31, 23, 59, 59, true},
    };
    for (const Case& c : cases) {
        const auto t = DateTime::FromParts(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_EQ(t.has_value(), c.valid)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
        if (!t) continue;
        EXPECT_EQ(t->year(), c.y);
        EXPECT_EQ(t->month(), c.mo);
        EXPECT_EQ(t->day(), c.d);
        EXPECT_EQ(t->hour(), c.h);
        EXPECT_EQ(t->minute(), c.mi);
        EXPECT_EQ(t->second(), c.s);
    }
}

TEST(DateTimeTest, AddingDaysCrossesMonthsYearsAndLeapDays) {
    EXPECT_EQ(At(2026, 12, 31, 23, 0, 0).AddDays(1), At(2027, 1, 1, 23, 0, 0));
    EXPECT_EQ(At(2024, 2, 28, 10, 0, 0).AddDays(1), At(2024, 2, 29, 10, 0, 0));
    EXPECT_EQ(At(2026, 2, 28, 10, 0, 0).AddDays(1), At(2026, 3, 1, 10, 0, 0));
    EXPECT_EQ(At(2026, 3, 1).AddDays(-1), At(2026, 2, 28));
    // Fractions of a day count: half a day from midnight is noon.
    EXPECT_EQ(At(2026, 1, 1).AddDays(0.5), At(2026, 1, 1, 12, 0, 0));
    EXPECT_EQ(At(2026, 1, 1, 23, 59, 59).AddSeconds(1), At(2026, 1, 2));
    EXPECT_EQ(At(2026, 1, 1).AddHours(36).AddMinutes(30), At(2026, 1, 2, 12, 30, 0));
    // Past the ends of the calendar it stops at them.
    EXPECT_EQ(DateTime::MaxValue().AddDays(1), DateTime::MaxValue());
    // The huge step fits no integer count of time, and converting such a double to an integer is
    // undefined in C++, so the limit has to be applied while the value is still floating point.
    EXPECT_EQ(DateTime::MinValue().AddDays(-1e300), DateTime::MinValue());
}

TEST(DateTimeTest, WeekdaysAndDaysOfTheYear) {
    EXPECT_EQ(At(2026, 12, 22).dayOfWeek(), 2);  // Tuesday
    EXPECT_EQ(At(1, 1, 1).dayOfWeek(), 1);       // Monday
    // 31 days of January plus 29 of February make 60, so the count starts at 1. The last day of
    // the same leap year is 366.
    EXPECT_EQ(At(2024, 2, 29).dayOfYear(), 60);
    EXPECT_EQ(At(2024, 12, 31).dayOfYear(), 366);
    EXPECT_EQ(At(2026, 5, 6, 7, 8, 9, 250'000).date(), At(2026, 5, 6));
    EXPECT_EQ(At(2026, 5, 6, 7, 8, 9, 250'000).millisecond(), 250);
    EXPECT_EQ(At(2026, 5, 6, 7, 8, 9, 250'000).ToIsoString(), "2026-05-06T07:08:09.250");
}

TEST(DateTimeTest, DifferencesSplitIntoDaysHoursMinutesSeconds) {
    const DateTime now = At(2026, 12, 22, 10, 0, 0);
    // One day less one second: 86400 - 1 = 86399 s, which splits into 0 days, 23 h, 59 min and 59
    // s.
    const TimeSpan left = now.AddDays(1) - now.AddSeconds(1);
    EXPECT_EQ(left.days(), 0);
    EXPECT_EQ(left.hours(), 23);
    EXPECT_EQ(left.minutes(), 59);
    EXPECT_EQ(left.seconds(), 59);
    EXPECT_DOUBLE_EQ(left.totalSeconds(), 86399.0);

    const TimeSpan span = At(2026, 12, 24, 12, 3, 4, 500'000) - At(2026, 12, 22, 10, 0, 0);
    EXPECT_EQ(span.days(), 2);
    EXPECT_EQ(span.hours(), 2);  // the whole days are not in the hours
    EXPECT_EQ(span.minutes(), 3);
    EXPECT_EQ(span.seconds(), 4);
    EXPECT_EQ(span.milliseconds(), 500);
    // The total, unlike hours(), takes in the whole days: 2 * 24 + 2 = 50 h, then 3 min and 4.5 s
    // as fractions of an hour.
    EXPECT_DOUBLE_EQ(span.totalHours(), 50.0 + 3.0 / 60 + 4.5 / 3600);

    const TimeSpan back = -span;  // a passed moment: every part negative
    EXPECT_EQ(back.days(), -2);
    EXPECT_EQ(back.hours(), -2);
    EXPECT_EQ(back.seconds(), -4);
    EXPECT_LT(back, TimeSpan());
    // Duration() drops the sign, which is why the clock tests below can compare a difference with
    // a tolerance whichever moment came first.
    EXPECT_EQ(back.Duration(), span);
    EXPECT_LT(At(2026, 1, 1), At(2026, 1, 1, 0, 0, 0, 1));
    EXPECT_EQ(At(2026, 1, 1) + span - span, At(2026, 1, 1));
}

// ---------------------------------------------------------------------------------------------
// Clock

struct ClockTest : ::testing::Test {
    // The clock's setting is shared by the whole process. TearDown also runs after a failed
    // assertion, so a frozen or shifted clock does not leak into the next test.
    void TearDown() override { Clock::UseSystemTime(); }
};

TEST_F(ClockTest, SystemTimeIsTheLocalTime) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0. Its seconds may reach 60 in a leap second,
    // which At would refuse, hence the cap at 59.
    const DateTime expected = At(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                 tm.tm_min, std::min(tm.tm_sec, 59));
    // The two readings are taken one after the other, and std::time drops the fraction of a
    // second, so they are compared with a tolerance of two seconds.
    EXPECT_LT((DateTime::Now() - expected).Duration(), TimeSpan::FromSeconds(2));
}

TEST_F(ClockTest, OffsetFreezeAndAdvance) {
    const DateTime before = DateTime::Now();
    Clock::SetOffset(TimeSpan::FromDays(1));
    // Real time goes on between the two calls, so the difference is at least the offset and may
    // exceed it by the little time the test itself takes.
    EXPECT_GE(DateTime::Now() - before, TimeSpan::FromDays(1));
    EXPECT_LT(DateTime::Now() - before, TimeSpan::FromDays(1) + TimeSpan::FromSeconds(2));

    Clock::UseSystemTime();
    Clock::Freeze(At(2026, 12, 22, 10, 0, 0));
    EXPECT_EQ(Clock::Now(), At(2026, 12, 22, 10, 0, 0));
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(Clock::Now(), At(2026, 12, 22, 10, 0, 0));  // frozen
    Clock::Advance(TimeSpan::FromHours(24));
    EXPECT_EQ(Clock::Now(), At(2026, 12, 23, 10, 0, 0));
}

TEST_F(ClockTest, FollowsTheEngineRealTime) {
    Engine engine;
    engine.SetTimeScale(0);  // game time stands still; the calendar does not
    // Half a second of engine time passes before the clock starts to follow. The calendar must
    // count from the call below, or it would end half a second past midnight.
    engine.Frame(0.5f);
    Clock::FollowEngineTime(At(2026, 12, 22, 23, 59, 59));
    for (int i = 0; i < 60; ++i) engine.Frame(1.0f / 60.0f);
    // Sixty frames of 1/60 s add one second, taking 23:59:59 to midnight of the 23rd. The few
    // microseconds allowed absorb the rounding of 1/60 as a float.
    EXPECT_LT((Clock::Now() - At(2026, 12, 23)).Duration(), TimeSpan::FromMicroseconds(10));
}

// ---------------------------------------------------------------------------------------------
// The culture's date-and-time text

struct CultureCase {
    const char* locale;
    const char* expectedText;  // 2026-12-22 23:41:08
};

class CultureTest : public ::testing::TestWithParam<CultureCase> {
protected:
    // Skipping in SetUp keeps the test body from running, so the bodies may use culture_ without a
    // null check. A machine without the locale skips these tests rather than failing them.
    void SetUp() override {
        std::string error;
        culture_ = Culture::Open(GetParam().locale, &error);
        if (!culture_) GTEST_SKIP() << error;
    }
    std::shared_ptr<const Culture> culture_;
};

TEST_P(CultureTest, WritesTheShortDateAndTheLongTime) {
    // The fraction is one microsecond short of the next second, yet the text must still end in
    // second 8: fractions are cut, not rounded.
    EXPECT_EQ(culture_->Format(At(2026, 12, 22, 23, 41, 8, 999'999)), GetParam().expectedText);
}

TEST_P(CultureTest, ReadsItsOwnTextBackToTheSecond) {
    // Besides padding, the moments try the turns of a 12-hour clock: noon and midnight are both
    // written as 12 in en_US, so only the AM or PM mark tells them apart.
    const DateTime moments[] = {
        At(2026, 12, 22, 23, 41, 8), At(2026, 1, 5, 7, 3, 9),  // single-digit day and month
        At(2027, 3, 1, 12, 0, 0),    At(2026, 6, 9, 0, 0, 1),  // noon, just past midnight
        At(2024, 2, 29, 13, 5, 59),  At(2026, 10, 31, 12, 59, 59),
        At(1999, 9, 9, 11, 59, 59),  At(2026, 7, 4, 20, 15, 30, 750'000),
        At(1, 1, 1, 0, 0, 0),        At(9999, 12, 31, 23, 59, 59),
    };
    for (const DateTime& m : moments) {
        const std::string text = culture_->Format(m);
        const DateTimeParseResult back = culture_->Parse(text);
        ASSERT_TRUE(back.ok()) << text << ": " << back.error;
        // The text carries no fraction of a second, so the moment with 750'000 microseconds can
        // only come back as its whole seconds.
        EXPECT_EQ(*back.value, m.WholeSeconds())
            << text << " read as " << back.value->ToIsoString();
    }
}

TEST_P(CultureTest, GarbageFailsWithAMessage) {
    // The replacements below change the first match in the text. The dates are chosen so that 30,
    // 11 and 15 each occur once in every culture's order of day, month and year; if a number also
    // stood elsewhere, another field would be spoiled instead.
    const std::string good = culture_->Format(At(2026, 4, 30, 10, 15, 20));
    std::string badDay = good;
    badDay.replace(badDay.find("30"), 2, "31");  // 31 April
    std::string badMonth = culture_->Format(At(2026, 11, 5, 10, 15, 20));
    badMonth.replace(badMonth.find("11"), 2, "13");
    std::string badMinute = good;
    badMinute.replace(badMinute.find("15"), 2, "61");

    // The cases range from no text at all to complete text with one impossible field. The bytes
    // outside ASCII are given with an explicit length, and the long run of nines tries a number
    // far too big for any field.
    const std::string cases[] = {
        "",
        "garbage",
        "12:00",
        good.substr(0, good.size() - 1),  // cut off
        good.substr(0, good.find(' ')),   // the date alone
        good + " and more",
        badDay,
        badMonth,
        badMinute,
        std::string("\x01\xff\xfe", 3),
        std::string(10'000, '9'),
    };
    for (const std::string& text : cases) {
        const DateTimeParseResult r = culture_->Parse(text);
        // The message after the macro is evaluated only when the expectation fails, that is when a
        // value exists, so it may dereference r.value.
        EXPECT_FALSE(r.ok()) << "\"" << text << "\" read as " << r.value->ToIsoString();
        EXPECT_NE(r.error.find(culture_->name()), std::string::npos) << r.error;
    }
    EXPECT_TRUE(culture_->Parse("  " + good + " ").ok());  // blanks around are fine
}

INSTANTIATE_TEST_SUITE_P(Locales, CultureTest,
                         ::testing::Values(CultureCase{"C", "2026-12-22 23:41:08"},
                                           CultureCase{"en_US.UTF-8", "12/22/2026 11:41:08 PM"},
                                           CultureCase{"de_DE.UTF-8", "22.12.2026 23:41:08"}),
                         [](const auto& param) {
                             // GoogleTest accepts only letters, digits and underscores in the name
                             // of a parameterised test, so en_US.UTF-8 becomes en_US_UTF_8.
                             std::string n = param.param.locale;
                             std::replace_if(
                                 n.begin(), n.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return n;
                         });

struct CurrentCultureTest : ::testing::Test {
    // The current culture is shared by the process. Going back to the user's locale keeps a forced
    // one out of later tests.
    void TearDown() override { Culture::UseUserLocale(); }
    ScopedLogCapture log;
};

TEST_F(CurrentCultureTest, FollowsTheUserLocaleUnlessForced) {
    if (!Culture::Open("de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    {
        // LC_ALL takes precedence over LC_TIME, so it must be unset here; otherwise a value from
        // the machine running the test would hide the German one.
        ScopedEnv all("LC_ALL", nullptr);
        ScopedEnv timeVar("LC_TIME", "de_DE.UTF-8");
        Culture::UseUserLocale();
        EXPECT_EQ(Culture::Current()->name(), "de_DE.UTF-8");
        EXPECT_EQ(At(2026, 1, 5, 7, 3, 9).ToString(), "05.01.2026 07:03:09");
        EXPECT_EQ(DateTime::Parse("05.01.2026 07:03:09").value, At(2026, 1, 5, 7, 3, 9));
    }
    // The German environment has already been put back by the end of the block above. What follows
    // depends on the forced culture alone.
    ASSERT_TRUE(Culture::SetCurrent("C"));
    EXPECT_EQ(At(2026, 1, 5, 7, 3, 9).ToString(), "2026-01-05 07:03:09");
    EXPECT_FALSE(DateTime::Parse("05.01.2026 07:03:09").ok());  // another culture's text
}

TEST_F(CurrentCultureTest, AMissingLocaleIsReportedAndChangesNothing) {
    ASSERT_TRUE(Culture::SetCurrent("C"));
    // A failed switch returns false, warns and keeps the culture set before it, as the name check
    // below shows.
    EXPECT_FALSE(Culture::SetCurrent("xx_NOWHERE.UTF-8"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "\"xx_NOWHERE.UTF-8\" is not installed"));
    EXPECT_EQ(Culture::Current()->name(), "C");

    // The variable goes back at the end of the test body, before TearDown runs, so TearDown reads
    // the real environment again and not the missing locale.
    ScopedEnv all("LC_ALL", "xx_NOWHERE.UTF-8");
    Culture::UseUserLocale();
    EXPECT_EQ(Culture::Current()->name(), "C");
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "use the C culture"));
}

// ---------------------------------------------------------------------------------------------
// Web requests

// A listening socket on 127.0.0.1 with a free port.
int ListenLocal(int& port) {
    // Binding to port 0 lets the kernel pick a free port, so test runs side by side do not
    // collide. getsockname then tells which one it was, in network byte order. The caller owns the
    // returned descriptor and must close it.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, 4) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

// Answers one request with a fixed status and body, then closes.
class TinyHttpServer {
public:
    // The socket listens before the constructor returns and before the thread starts. url()
    // therefore has its port at once, and a client that connects before accept is reached waits in
    // the kernel's queue.
    TinyHttpServer(int status, std::string body) {
        fd_ = ListenLocal(port_);
        // The thread gets its own copy of the body, since the constructor's argument is gone by
        // the time the request is served.
        thread_ = std::thread([this, status, body = std::move(body)] { Serve(status, body); });
    }
    // The join comes first because Serve still uses the socket, and because destroying a thread
    // that was not joined ends the process. If no client ever came, it waits for the poll in Serve
    // to run out, up to 5 s.
    ~TinyHttpServer() {
        thread_.join();
        close(fd_);
    }
    // The thread holds a pointer to this object, so the object must stay where it was built.
    TinyHttpServer(const TinyHttpServer&) = delete;
    TinyHttpServer& operator=(const TinyHttpServer&) = delete;
    [[nodiscard]] std::string url(std::string_view path = "/") const {
        return fmt::format("http://127.0.0.1:{0}{1}", port_, path);
    }
    std::string request;  // what the client sent, once served

private:
    void Serve(int status, const std::string& body) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return;  // nobody came
        const int client = accept(fd_, nullptr, nullptr);
        if (client < 0) return;
        char buffer[4096];
        // TCP may deliver the request in pieces, so reading goes on until the blank line that ends
        // the headers. A GET has no body after it. A closed connection or an error also ends the
        // loop.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        // The length and the close both tell the client where the body ends. Sending with
        // MSG_NOSIGNAL matters when the client has already gone: the send then fails quietly
        // instead of killing the test process with SIGPIPE.
        const std::string answer = fmt::format(
            "HTTP/1.1 {0} Whatever\r\nContent-Length: {1}\r\nConnection: close\r\n\r\n{2}", status,
            body.size(), body);
        (void)send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        close(client);
    }
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

struct WebTest : ::testing::Test {
    // Runs frames of 1/60 s, as a window would, until the request is done or `limit` passes.
    void RunUntilDone(const WebRequest& request, std::chrono::milliseconds limit) {
        const auto start = std::chrono::steady_clock::now();
        while (!request.isDone() && std::chrono::steady_clock::now() - start < limit) {
            const auto before = std::chrono::steady_clock::now();
            engine.Frame(1.0f / 60.0f);
            // Only the call to Frame is timed; the sleep below stays out. A request that blocked
            // inside a frame would show up here as one very long frame.
            slowestFrame = std::max(slowestFrame, std::chrono::steady_clock::now() - before);
            ++frames;
            // The pause leaves the server's thread and the network time to work, and keeps the
            // loop from spinning through thousands of frames.
            std::this_thread::sleep_for(1ms);
        }
        elapsed = std::chrono::steady_clock::now() - start;
    }

    ScopedLogCapture log;
    Engine engine;
    // Members are built in the order they are declared, so the engine has to stand above this
    // line. The log capture stands first, so it is there before the engine and is destroyed after
    // it.
    WebSystem& web = InstallPlatform(engine);
    int frames = 0;
    std::chrono::steady_clock::duration slowestFrame{};
    std::chrono::steady_clock::duration elapsed{};
};

TEST_F(WebTest, AClosedPortReportsAnErrorWhileFramesRun) {
    int port = 0;
    // Taking a port from the kernel and closing it at once gives a number on which a connection is
    // refused.
    close(ListenLocal(port));  // nothing listens there any more
    auto request = WebRequest::Get(fmt::format("http://127.0.0.1:{0}/", port), 2.0f);
    // Even a hopeless request is not done on return from Get; its outcome arrives while frames
    // run. Only requests with bad arguments are done at once, as a later test shows.
    EXPECT_FALSE(request->isDone());
    RunUntilDone(*request, 4s);
    ASSERT_TRUE(request->isDone());
    EXPECT_TRUE(request->hasError());
    EXPECT_FALSE(request->error().empty());
    // No HTTP answer ever came, so there is no status. With an answer such as 404, the status is
    // kept along with the error.
    EXPECT_EQ(request->status(), 0);
    EXPECT_LT(elapsed, 2500ms);
    EXPECT_GE(frames, 1);
    EXPECT_LT(slowestFrame, 100ms);  // a blocking wait would take the whole time-out
    EXPECT_EQ(web.runningCount(), 0u);
}

TEST_F(WebTest, ASilentServerTimesOutWithoutBlockingAFrame) {
    int port = 0;
    const int fd = ListenLocal(port);  // accepts connections in the kernel, never answers
    auto request = WebRequest::Get(fmt::format("http://127.0.0.1:{0}/", port), 0.5f);
    RunUntilDone(*request, 3s);
    close(fd);
    ASSERT_TRUE(request->isDone());
    EXPECT_TRUE(request->hasError());
    EXPECT_NE(request->error().find("timed out"), std::string::npos) << request->error();
    // The bounds lie around the time-out of 0.5 s: ending clearly sooner would mean another
    // failure was taken for a time-out.
    EXPECT_GE(elapsed, 450ms);
    EXPECT_LT(elapsed, 2s);
    EXPECT_GT(frames, 20);           // the game kept running the whole time
    EXPECT_LT(slowestFrame, 100ms);  // a blocking wait would take the whole time-out
}

TEST_F(WebTest, ALocalServerAnswersWithItsBody) {
    TinyHttpServer server(200, "hello from the test");
    auto request = WebRequest::Get(server.url("/probe?x=1"), 5.0f);
    RunUntilDone(*request, 6s);
    ASSERT_TRUE(request->isDone());
    EXPECT_FALSE(request->hasError()) << request->error();
    EXPECT_EQ(request->status(), 200);
    EXPECT_EQ(request->text(), "hello from the test");
    // rfind with position 0 tests the beginning only, so the path and the query must stand in the
    // request line just as they were given.
    EXPECT_EQ(server.request.rfind("GET /probe?x=1 HTTP/1.1\r\n", 0), 0u) << server.request;
}

TEST_F(WebTest, AnErrorStatusIsAnError) {
    TinyHttpServer server(404, "no such page");
    auto request = WebRequest::Get(server.url(), 5.0f);
    RunUntilDone(*request, 6s);
    ASSERT_TRUE(request->isDone());
    EXPECT_TRUE(request->hasError());
    EXPECT_EQ(request->error(), "HTTP 404");
    EXPECT_EQ(request->status(), 404);
    // An error status does not discard the answer: the body of the error page can still be read.
    EXPECT_EQ(request->text(), "no such page");
}

TEST_F(WebTest, BadRequestsAreDoneAtOnceWithTheReason) {
    struct Case {
        const char* url;
        float timeout;
        const char* reason;
    };
    // No NaN compares as less than or equal to zero, so a check written only that way would let
    // the last case through; the test requires it to be refused like 0 and -1.
    const Case cases[] = {
        {"ftp://127.0.0.1/", 5, "only http and https"},
        {"file:///etc/passwd", 5, "only http and https"},
        {"", 5, "only http and https"},
        {"http://127.0.0.1/", 0, "time-out must be a positive number"},
        {"http://127.0.0.1/", -1, "time-out must be a positive number"},
        {"http://127.0.0.1/", std::numeric_limits<float>::quiet_NaN(), "time-out must be"},
    };
    for (const Case& c : cases) {
        auto request = WebRequest::Get(c.url, c.timeout);
        EXPECT_TRUE(request->isDone()) << c.url;
        EXPECT_NE(request->error().find(c.reason), std::string::npos) << request->error();
    }
    EXPECT_EQ(web.runningCount(), 0u);
}

class Prober : public Behaviour {
public:
    // The address is taken by value because a coroutine outlives the call. A reference to the
    // temporary string from url() would dangle after the first suspension.
    Routine Probe(std::string url) {
        request = WebRequest::Get(url, 5.0f);
        co_await request->Wait();
        resumedFrame = Time::FrameCount();
        answer = request->text();
    }
    std::shared_ptr<WebRequest> request;
    std::int64_t resumedFrame = -1;
    std::string answer;
};

TEST_F(WebTest, ARoutineAwaitsTheRequest) {
    TinyHttpServer server(200, "pong");
    auto& prober = engine.CreateObject("prober").AddComponent<Prober>();
    prober.StartCoroutine(prober.Probe(server.url()), "Probe");
    // StartCoroutine has already run the routine up to its first wait, so the request exists
    // before any frame.
    ASSERT_NE(prober.request, nullptr);
    std::int64_t doneFrame = -1;
    const auto start = std::chrono::steady_clock::now();
    while (doneFrame < 0 && std::chrono::steady_clock::now() - start < 6s) {
        engine.Frame(1.0f / 60.0f);
        // Read after Frame, FrameCount gives the number of the frame just run. It equals the
        // number the routine stored only if the routine resumed within that same frame.
        if (prober.request->isDone()) doneFrame = Time::FrameCount();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_GE(doneFrame, 0);
    EXPECT_EQ(prober.resumedFrame, doneFrame);  // resumed in the frame the answer came
    EXPECT_EQ(prober.answer, "pong");
}

TEST(WebSystemTest, RequestsStillRunningWhenTheEngineEndsAreAborted) {
    ScopedLogCapture log;
    int port = 0;
    const int fd = ListenLocal(port);
    std::shared_ptr<WebRequest> request;
    {
        Engine engine;
        InstallPlatform(engine);
        EXPECT_EQ(&InstallPlatform(engine), engine.GetSystem<WebSystem>());  // once only
        // The server stays silent and the time-out of 30 s is far away, so after five frames only
        // the end of the engine can finish this request. The shared pointer outside the block
        // keeps it readable afterwards.
        request = WebRequest::Get(fmt::format("http://127.0.0.1:{0}/", port), 30.0f);
        for (int i = 0; i < 5; ++i) engine.Frame(1.0f / 60.0f);
        EXPECT_FALSE(request->isDone());
    }
    close(fd);
    EXPECT_TRUE(request->isDone());
    EXPECT_NE(request->error().find("aborted"), std::string::npos) << request->error();

    // Without an engine (or without the platform installed) a request fails at once.
    auto orphan = WebRequest::Get("http://127.0.0.1/", 1.0f);
    EXPECT_TRUE(orphan->isDone());
    EXPECT_NE(orphan->error().find("no web system"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Opening addresses

struct OpenUrlTest : ::testing::Test {
    void SetUp() override {
        // The launcher stands in for starting a program: it records the arguments and reports
        // success, so no browser opens during the tests.
        Application::SetLauncher([this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        });
    }
    void TearDown() override {
        Application::SetLauncher({});
        Application::SetHeadless(false);
    }
    ScopedLogCapture log;
    std::vector<std::vector<std::string>> launched;
};

TEST_F(OpenUrlTest, OnlyHttpAndHttpsAreOpened) {
    // The list goes beyond wrong schemes: an address with no host after the slashes, a single
    // slash, a leading blank, and control characters such as a newline or 0x7f are refused as
    // well.
    const char* refused[] = {
        "javascript:alert(1)",
        "file:///etc/passwd",
        "ftp://x",
        "market://details?id=com.x",
        "",
        "https://",
        "http:///etc/passwd",
        "HTTPS:/example.com",
        " https://example.com",
        "https://exa\nmple.com",
        "https://example.com/\x7f",
        "mailto:someone@example.com",
    };
    for (const char* url : refused) {
        // Clearing the log for each address ties the warning to that address; one left from an
        // earlier pass would satisfy the check by mistake.
        log->Clear();
        EXPECT_FALSE(Application::OpenURL(url)) << url;
        EXPECT_TRUE(log->Contains(LogLevel::Warning, "OpenURL refused")) << url;
    }
    EXPECT_TRUE(launched.empty());
}

TEST_F(OpenUrlTest, TheAddressIsOneArgumentUntouched) {
    // These hold characters that a shell would act on. The address must reach the launcher as one
    // whole element of the argument list, with its letter case unchanged, even in the scheme.
    const std::string urls[] = {
        "https://example.com/?a=1&b=$(rm -rf)",
        "HTTP://Example.com/a b;c|d`e`'\"",
        "https://play.example.com/store/apps/details?id=com.hunt4x4.game",
    };
    for (const std::string& url : urls) EXPECT_TRUE(Application::OpenURL(url)) << url;
    ASSERT_EQ(launched.size(), 3u);
    for (std::size_t i = 0; i < launched.size(); ++i) {
        EXPECT_EQ(launched[i], (std::vector<std::string>{"xdg-open", urls[i]}));
    }
}

TEST_F(OpenUrlTest, HeadlessRunsOnlyLogTheAddress) {
    Application::SetHeadless(true);
    // The call counts as a success although nothing is launched, so callers act the same with or
    // without a display.
    EXPECT_TRUE(Application::OpenURL("https://example.com/page"));
    EXPECT_TRUE(launched.empty());
    EXPECT_TRUE(log->Contains(LogLevel::Info, "https://example.com/page"));
    EXPECT_FALSE(Application::OpenURL("javascript:alert(1)"));  // still refused, still warned
    EXPECT_EQ(log->Count(LogLevel::Warning), 1);
}

// ---------------------------------------------------------------------------------------------
// Application values

TEST(ApplicationTest, QuitIdentifierAndLoadingPriority) {
    ScopedLogCapture log;
    EXPECT_FALSE(Application::quitRequested());
    Application::Quit();
    EXPECT_TRUE(Application::quitRequested());
    Application::ClearQuitRequest();
    EXPECT_FALSE(Application::quitRequested());

    // These values belong to the process, so the test saves what it found and puts it back for the
    // tests after it.
    const std::string identifier = Application::identifier();
    Application::SetIdentifier("com.example.other");
    EXPECT_EQ(Application::identifier(), "com.example.other");
    Application::SetIdentifier("");
    EXPECT_EQ(Application::identifier(), "com.example.other");
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "identifier"));
    Application::SetIdentifier(identifier);

    const ThreadPriority before = Application::backgroundLoadingPriority();
    Application::SetBackgroundLoadingPriority(ThreadPriority::High);
    EXPECT_EQ(Application::backgroundLoadingPriority(), ThreadPriority::High);
    Application::SetBackgroundLoadingPriority(before);
    // The names must come in this order, not just be present.
    EXPECT_EQ(EnumNames<ThreadPriority>::Get().values,
              (std::vector<std::string>{"Low", "BelowNormal", "Normal", "High"}));
    EXPECT_EQ(Application::platformName(), "Linux");
}

TEST(ApplicationTest, UserDataFolderFollowsXdgUnderTheApplicationsName) {
    ScopedLogCapture log;
    const std::string name = Application::name();
    Application::SetName("somegame");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/tmp/xdg-data");
        EXPECT_EQ(Application::userDataFolder(), "/tmp/xdg-data/somegame");
    }
    // The XDG rules demand an absolute path, so a relative value counts as unset and the folder
    // falls back to .local/share under HOME.
    ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
    ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(Application::userDataFolder(), "/home/player/.local/share/somegame");

    // The name is one folder: nothing that leaves the data folder or splits the path.
    for (const char* refused : {"", ".", "..", "a/b", "../up", "bell\a"}) {
        // The trace adds the refused name to any failure message inside the loop, which would
        // otherwise not tell which one it was.
        SCOPED_TRACE(refused);
        log->Clear();
        Application::SetName(refused);
        EXPECT_EQ(Application::name(), "somegame");
        EXPECT_TRUE(log->Contains(LogLevel::Warning, "application name"));
    }
    Application::SetName(name);
}

// ---------------------------------------------------------------------------------------------
// Analytics

struct AnalyticsTest : ::testing::Test {
    void SetUp() override {
        // The process id and the test's name make the folder unique, so tests running at the same
        // time do not share files. Leftovers of an earlier run are removed before use.
        folder = std::filesystem::temp_directory_path() /
                 fmt::format("hunt-analytics-{0}-{1}", getpid(),
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        // A frozen clock makes the time written in each event a known text.
        Clock::Freeze(At(2026, 12, 22, 23, 41, 8));
    }
    void TearDown() override {
        // The path is shared by the process. Emptying it goes back to the default file, which the
        // last test here relies on, and keeps later events out of the folder about to be removed.
        Analytics::SetPath({});
        Clock::UseSystemTime();
        std::filesystem::remove_all(folder);
    }
    std::vector<nlohmann::json> Lines(const std::filesystem::path& file) {
        std::vector<nlohmann::json> out;
        std::ifstream in(file);
        // Each line is parsed by itself, so an event whose name put a raw line break into the file
        // would be split in two and make the parser throw.
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }
    std::filesystem::path folder;
    ScopedLogCapture log;
};

TEST_F(AnalyticsTest, EachEventIsOneLineOfJson) {
    // Neither folder exists yet, since SetUp removed the outer one; writing the first event has to
    // create both.
    const auto file = folder / "nested" / "analytics.jsonl";
    Analytics::SetPath(file.string());
    EXPECT_EQ(Analytics::path(), file.string());
    const std::string names[] = {"menu_rate", "quote\"back\\slash", "line\nbreak\ttab", "grüße 🚙",
                                 std::string("bad\xff\xfeutf8")};
    for (const std::string& n : names) EXPECT_TRUE(Analytics::CustomEvent(n)) << n;
    EXPECT_TRUE(Analytics::CustomEvent(
        "car_bought",
        {{"car", 3}, {"price", 1500.5}, {"paint", "red \"metallic\""}, {"first", true}}));

    const auto lines = Lines(file);  // throws, failing the test, on a line that is not JSON
    ASSERT_EQ(lines.size(), 6u);
    // Only the first four names are valid UTF-8 and come back unchanged. The fifth is checked
    // separately below.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i]["name"], names[i]);
        EXPECT_EQ(lines[i]["time"], "2026-12-22T23:41:08.000");
        EXPECT_TRUE(lines[i]["params"].is_object() && lines[i]["params"].empty());
    }
    // Each of the two invalid bytes turns into one replacement character, U+FFFD, which takes
    // three bytes in UTF-8.
    EXPECT_EQ(lines[4]["name"], "bad\xEF\xBF\xBD\xEF\xBF\xBDutf8");  // replaced, not lost
    const auto& p = lines[5]["params"];
    EXPECT_EQ(p["car"], 3);
    EXPECT_EQ(p["price"], 1500.5);
    EXPECT_EQ(p["paint"], "red \"metallic\"");
    EXPECT_EQ(p["first"], true);
}

TEST_F(AnalyticsTest, FailuresAreReportedOnceAndNeverThrow) {
    EXPECT_FALSE(Analytics::CustomEvent(""));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "without a name"));

    std::filesystem::create_directories(folder);
    // A plain file stands where the path needs a folder, so the write fails whatever rights the
    // user running the tests has.
    std::ofstream(folder / "not-a-folder") << "x";
    Analytics::SetPath((folder / "not-a-folder" / "analytics.jsonl").string());
    // This drops the warning about the missing name, so the count below covers write failures
    // alone: two failed events, one warning.
    log->Clear();
    EXPECT_FALSE(Analytics::CustomEvent("first"));
    EXPECT_FALSE(Analytics::CustomEvent("second"));
    EXPECT_EQ(log->Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "analytics: cannot write"));

    // A usable file again: events flow again.
    Analytics::SetPath((folder / "ok.jsonl").string());
    EXPECT_TRUE(Analytics::CustomEvent("third"));
    EXPECT_EQ(Lines(folder / "ok.jsonl").size(), 1u);
}

TEST_F(AnalyticsTest, TheDefaultFileIsInTheUserDataFolder) {
    // The path must be worked out from the environment when asked for; one remembered from before
    // this line would point to the user's real data folder.
    ScopedEnv xdg("XDG_DATA_HOME", folder.c_str());
    const std::string app = Application::name();
    EXPECT_EQ(Analytics::path(), (folder / app / "analytics.jsonl").string());
    EXPECT_TRUE(Analytics::CustomEvent("default_place"));
    EXPECT_EQ(Lines(folder / app / "analytics.jsonl").at(0)["name"], "default_place");
}

}  // namespace
