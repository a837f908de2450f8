// The language-model transport against a scripted chat-completions server on
// 127.0.0.1: the request on the wire, every kind of answer, the fallback
// model, the time limit on a hand-driven clock, cancelled requests, where the
// key comes from and where it may go; and the answer cleaning.
#include "Modules/AI/AIClient.h"
#include "Modules/AI/AIText.h"

#include "Base/Defaults.h"

#include "AwaitTask.h"
#include "ManualDelays.h"
#include "ScriptedServer.h"
#include "TempDir.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

using corvel::test::ManualDelays;
using corvel::test::ScopedEnv;
using corvel::test::ScriptedServer;
using corvel::test::TempDir;
using Failure = AIClient::Failure;
using Kind = AIClient::Failure::Kind;

namespace {

// Wraps content in the smallest chat-completions body the tests need: one choice at index 0 whose
// message holds the content. Content is Json, so rows can pass a number or null to test content
// that is not a string.
QByteArray answer(const corvel::Json& content)
{
    const corvel::Json body = {
        {"id", "x"},
        {"choices", {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", content}}}}}}};
    return QByteArray::fromStdString(body.dump());
}

// Counts every request the app hands to the network.
class CountingNetwork : public QNetworkAccessManager {
public:
    // Raised once for each createRequest call. The Transport tests check that it stays 0 whenever
    // a request must be refused before reaching the network.
    int created = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        // Counts first, then hands the request on unchanged, so requests made through this manager
        // still reach the real network.
        ++created;
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

// Answers every request with a chunked 200 whose body starts with `burst`
// bytes sent at once and never ends: the rest of an endless answer.
class EndlessServer : public QObject {
public:
    // Port 0 lets the system choose a free loopback port; base() reads the chosen port back.
    explicit EndlessServer(qint64 burst) : m_burst(burst)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection in a loop, since one newConnection signal may stand
            // for several connections.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // Parenting each socket to this object ties the socket's lifetime to the server's.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // Request bytes pile up until the blank line that ends the HTTP headers
                    // appears; any body bytes after it are read and ignored.
                    m_head += socket->readAll();
                    // Only the first complete header block is answered. Later reads, such as the
                    // request body arriving, return here without writing again.
                    if (m_answered || !m_head.contains("\r\n\r\n"))
                        return;
                    m_answered = true;
                    // Chunks are 64 KiB of 'a'. The loop adds whole chunks until at least m_burst
                    // bytes are queued. For example, a burst of 200000 gives chunks starting at 0,
                    // 65536, 131072 and 196608, so 262144 bytes go out.
                    const QByteArray chunk(64 * 1024, 'a');
                    QByteArray bytes = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                       "Transfer-Encoding: chunked\r\n\r\n";
                    for (qint64 sent = 0; sent < m_burst; sent += chunk.size())
                        bytes += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
                    socket->write(bytes);
                });
                // Set when the peer closes its side, which lets a test see that the client hung up
                // on its own.
                connect(socket, &QTcpSocket::disconnected, this, [this] { m_closedByClient = true; });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    bool closedByClient() const { return m_closedByClient; }

private:
    QTcpServer m_server;
    qint64 m_burst;
    QByteArray m_head;
    // Guards against writing a second response once the first header block has been answered.
    bool m_answered = false;
    bool m_closedByClient = false;
};

class Transport : public ::testing::Test {
protected:
    TempDir dir;
    // Sets the key variable for each test. RequestOnTheWire checks that this value travels in the
    // Authorization header.
    ScopedEnv envKey{"QB_AI_KEY", std::string("sk-test-123")};
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    CountingNetwork network;
    // A hand-driven clock: time limits fire only when a test calls advance(), and pending() shows
    // whether any limit is still armed.
    ManualDelays delays;
    ScriptedServer server;
    // Built by make() after the members above it, because members initialise in declaration order.
    // Declaring client earlier would hand make() objects that do not exist yet.
    std::unique_ptr<AIClient> client = make();
    // Passed as the owner of each request. ACancelledRequestIsAborted shows that destroying such
    // an owner ends its request.
    QObject ticket;

    std::unique_ptr<AIClient> make()
    {
        AIClient::Setup setup;
        setup.defaults = defaults.get();
        setup.network = &network;
        setup.delays = &delays;
        setup.keyFile = dir / "env";
        // The built-in base uses an unreachable .invalid host, while ai.base in defaults points at
        // the scripted server. Requests therefore reach the server only through the stored
        // address.
        setup.builtInBase = QStringLiteral("https://ai.invalid/v1");
        defaults->setString(QStringLiteral("ai.base"), server.base() + QStringLiteral("/v1"));
        return std::make_unique<AIClient>(setup);
    }

    // Runs one complete() to its end, waiting at most 10000 ms, with fixed prompts. The default of
    // 300 tokens is what FallbackModelRule expects to find in every attempt.
    AIClient::Result complete(int maxTokens = 300)
    {
        return corvel::test::await(
            client->complete(QStringLiteral("System."), QStringLiteral("User."), maxTokens, &ticket), 10000);
    }
    // Parses the JSON body of the request at that index and returns its model, showing which model
    // each attempt asked for.
    QString model(int request) const
    {
        return QString::fromStdString(corvel::Json::parse(server.requests().at(request).body.toStdString())
                                          .at("model")
                                          .get<std::string>());
    }
};

TEST_F(Transport, RequestOnTheWire)
{
    server.queue(200, answer("Hi there."));
    // send() takes the model directly. The prompts carry quotes, an accented letter and a newline,
    // so JSON escaping and UTF-8 encoding must survive the trip.
    const AIClient::Result result =
        corvel::test::await(client->send(QStringLiteral("my-model"), QStringLiteral("Be brief. \"Quoted\""),
                                         QStringLiteral("Héllo\nworld"), 500, &ticket),
                            10000);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), "Hi there.");
    ASSERT_EQ(server.requests().size(), 1);
    const ScriptedServer::Request& request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/chat/completions");
    EXPECT_EQ(request.header("Authorization"), "Bearer sk-test-123");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // An empty value is expected, meaning no cookie travels along with the key.
    EXPECT_EQ(request.header("Cookie"), "");
    const corvel::Json expected = {{"model", "my-model"},
                                   {"max_tokens", 500},
                                   {"temperature", 0.3},
                                   {"messages",
                                    {{{"role", "system"}, {"content", "Be brief. \"Quoted\""}},
                                     {{"role", "user"}, {"content", "Héllo\nworld"}}}}};
    const corvel::Json sent = corvel::Json::parse(request.body.toStdString());
    EXPECT_EQ(sent, expected);
    // Pins the integer type on its own, apart from the equality check above, so max_tokens goes
    // out as 500 and not as a floating-point number.
    EXPECT_TRUE(sent.at("max_tokens").is_number_integer());
    // The body must be compact, single-line JSON.
    EXPECT_FALSE(request.body.contains('\n')) << "not pretty-printed";
    // The static requestBody must produce exactly the bytes that were sent, so bodies can be built
    // and compared without a server.
    EXPECT_EQ(request.body,
              AIClient::requestBody(QStringLiteral("my-model"), QStringLiteral("Be brief. \"Quoted\""),
                                    QStringLiteral("Héllo\nworld"), 500));
}

TEST_F(Transport, EveryKindOfAnswer)
{
    struct Row {
        const char* name;
        int status;
        QByteArray body;
        // When set, the row expects success with this text; otherwise the result must fail with
        // the row's failure.
        std::optional<QString> text;
        Failure failure;
    };
    // In the first row, "  Call Ana — then rest – ok.\n" loses its outer blanks, the spaced em
    // dash becomes ", " and the en dash becomes "-", giving "Call Ana, then rest - ok.".
    const std::vector<Row> rows = {
        {"plain text, trimmed and cleaned",
         200,
         answer("  Call Ana \u2014 then rest \u2013 ok.\n"),
         QStringLiteral("Call Ana, then rest - ok."),
         {}},
        {"a think block goes", 200, answer("<think>hmm</think>Done."), QStringLiteral("Done."), {}},
        {"an unclosed think block stays", 200, answer("<think>Done."), QStringLiteral("<think>Done."), {}},
        {"only a think block", 200, answer("<think>hmm</think>  "), std::nullopt, Failure::badAnswer()},
        {"unauthorised", 401, R"({"error":"bad key"})", std::nullopt, Failure::refused(401)},
        {"server error", 500, "oops", std::nullopt, Failure::refused(500)},
        {"another 2xx is no answer", 201, answer("Hi"), std::nullopt, Failure::refused(201)},
        {"not JSON", 200, "<html>hello</html>", std::nullopt, Failure::badAnswer()},
        {"JSON but not an object", 200, "[1,2]", std::nullopt, Failure::badAnswer()},
        {"empty choices", 200, R"({"choices":[]})", std::nullopt, Failure::badAnswer()},
        {"choices not a list", 200, R"({"choices":{"message":{"content":"x"}}})", std::nullopt,
         Failure::badAnswer()},
        {"no message", 200, R"({"choices":[{"text":"x"}]})", std::nullopt, Failure::badAnswer()},
        {"content not a string", 200, answer(42), std::nullopt, Failure::badAnswer()},
        {"content null", 200, answer(nullptr), std::nullopt, Failure::badAnswer()},
        {"further members ignored",
         200,
         R"({"choices":[{"message":{"content":"One"},"finish_reason":"stop"},{"message":{"content":"Two"}}],"usage":{}})",
         QStringLiteral("One"),
         {}},
    };
    // The fallback is stored as the chosen model so that no row can trigger a second request with
    // another model.
    defaults->setString(QStringLiteral("ai.model"), QString::fromUtf8(AIClient::fallbackModel.data()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fixture's server is shared by all rows, so recorded requests and queued replies are
        // reset before each row.
        server.clear();
        server.queue(row.status, row.body);
        const AIClient::Result result = complete();
        // Every row, whether it succeeds or fails, must cost exactly one request.
        EXPECT_EQ(server.requests().size(), 1) << "no retry";
        if (row.text) {
            ASSERT_TRUE(result.ok());
            EXPECT_EQ(result.value(), *row.text);
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.failure(), row.failure);
        }
    }
}

TEST_F(Transport, FallbackModelRule)
{
    struct Row {
        const char* name;
        std::optional<QString> storedModel;
        std::vector<int> statuses;
        QStringList models; // asked for, in order
        std::optional<Failure> failure;
    };
    const QString fallback = QString::fromUtf8(AIClient::fallbackModel.data());
    // With no stored model, the first request asks for the name shown in the rows. A 400 or 404
    // allows one more request with the fallback, unless the fallback was the model just refused.
    // 401, 429 and 500 end at once, and the last failure is the one reported.
    const std::vector<Row> rows = {
        {"400 with no model set: one more request with the fallback",
         std::nullopt,
         {400, 200},
         {QStringLiteral("zai.glm-5"), fallback},
         std::nullopt},
        {"404 for a chosen model",
         QStringLiteral("my-model"),
         {404, 200},
         {QStringLiteral("my-model"), fallback},
         std::nullopt},
        {"404 while the fallback is the chosen model: no retry",
         fallback,
         {404},
         {fallback},
         Failure::refused(404)},
        {"the second failure is the one reported",
         std::nullopt,
         {400, 500},
         {QStringLiteral("zai.glm-5"), fallback},
         Failure::refused(500)},
        {"401 ends at once", std::nullopt, {401}, {QStringLiteral("zai.glm-5")}, Failure::refused(401)},
        {"500 ends at once", std::nullopt, {500}, {QStringLiteral("zai.glm-5")}, Failure::refused(500)},
        {"429 ends at once", std::nullopt, {429}, {QStringLiteral("zai.glm-5")}, Failure::refused(429)},
        {"no third attempt",
         std::nullopt,
         {404, 404},
         {QStringLiteral("zai.glm-5"), fallback},
         Failure::refused(404)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.clear();
        // Defaults persist across rows, so each row sets or removes the stored model explicitly.
        if (row.storedModel)
            defaults->setString(QStringLiteral("ai.model"), *row.storedModel);
        else
            defaults->remove(QStringLiteral("ai.model"));
        for (int status : row.statuses)
            server.queue(status, status == 200 ? answer("Fine.") : QByteArray(R"({"error":"no"})"));
        const AIClient::Result result = complete();
        // ASSERT stops the row when the attempt count is wrong, before model(i) could index a
        // request that was never made.
        ASSERT_EQ(server.requests().size(), row.models.size());
        for (int i = 0; i < row.models.size(); ++i)
            EXPECT_EQ(model(i), row.models.at(i));
        if (row.failure) {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.failure(), *row.failure);
        } else {
            ASSERT_TRUE(result.ok());
            EXPECT_EQ(result.value(), "Fine.");
        }
        // Checked on the last request, which in retry rows is the fallback attempt. This shows the
        // retry keeps the caller's limit of 300; the compact body has no blank after the colon.
        EXPECT_EQ(server.requests().last().body.contains("\"max_tokens\":300"), true) << "the same limit";
    }
}

TEST_F(Transport, NothingIsSentWhenOffWithoutKeyOrToAnOpenAddress)
{
    // Switched off, the call fails with off() before any key or address check.
    defaults->setBool(QStringLiteral("ai.enabled"), false);
    EXPECT_EQ(complete().failure(), Failure::off());
    defaults->setString(QStringLiteral("ai.enabled"), QStringLiteral("no"));
    // Only a stored Boolean false switches the helper off; the string "no" leaves it enabled.
    EXPECT_TRUE(client->enabled()) << "a switch that is not a Boolean counts as on";
    // Removed so the checks below get past the switch and reach the key and address rules.
    defaults->remove(QStringLiteral("ai.enabled"));

    {
        // Unsets the variable for this block only. Defaults hold no key and the fixture's key file
        // is never written, so no key is found.
        ScopedEnv noKey{"QB_AI_KEY", std::nullopt};
        EXPECT_EQ(complete().failure(), Failure::noKey());
    }

    // The key would travel readable to another machine: refused before anything is sent.
    for (const char* base : {"http://example.org/v1", "http://localhost:8080/v1", "http://192.168.1.5/v1",
                             "HTTP://10.0.0.1/v1"}) {
        SCOPED_TRACE(base);
        defaults->setString(QStringLiteral("ai.base"), QString::fromLatin1(base));
        const AIClient::Result result = complete();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.failure(), Failure::insecureBase());
        EXPECT_EQ(AIClient::sentence(result.failure()),
                  "The AI helper's address must start with https:// so the key stays private.");
    }
    // An empty address gives a relative one, an unknown scheme none that can be used.
    for (const char* base : {"", "ftp://127.0.0.1/v1", "not a url at all"}) {
        SCOPED_TRACE(base);
        defaults->setString(QStringLiteral("ai.base"), QString::fromLatin1(base));
        EXPECT_EQ(complete().failure(), Failure::network());
    }
    // None of the refusals above reached the network manager or the server.
    EXPECT_EQ(network.created, 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(AIClientRules, WhereTheKeyMayGo)
{
    struct Row {
        const char* url;
        std::optional<Failure> refusal;
    };
    const std::vector<Row> rows = {
        {"https://api.example.com/v1/chat/completions", std::nullopt},
        {"http://127.0.0.1:8080/v1/chat/completions", std::nullopt},
        {"http://127.1.2.3/chat/completions", std::nullopt},
        {"http://[::1]:9000/chat/completions", std::nullopt},
        {"http://localhost/chat/completions", Failure::insecureBase()},
        {"http://128.0.0.1/chat/completions", Failure::insecureBase()},
        {"http://[::2]/chat/completions", Failure::insecureBase()},
        {"/chat/completions", Failure::network()},
        {"file:///etc/passwd", Failure::network()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(AIClient::refusal(QUrl(QString::fromLatin1(row.url))), row.refusal);
    }
}

TEST_F(Transport, AServerThatNeverAnswersTimesOut)
{
    server.holds = true;
    bool done = false;
    std::optional<AIClient::Result> result;
    // The lambda receives everything as reference parameters rather than captures. A coroutine
    // lambda's captures live in the temporary lambda object, which dies at the end of this
    // statement while the task is still suspended.
    [](AIClient& c, QObject& t, bool& d, std::optional<AIClient::Result>& out) -> QCoro::Task<void> {
        out.emplace(co_await c.complete(QStringLiteral("S"), QStringLiteral("U"), 100, &t));
        d = true;
    }(*client, ticket, done, result);
    // Waits until the server holds the open request, so the time limit is armed before the clock
    // moves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openHeld() == 1; }, 10000));
    // One millisecond short of the limit must not end the request. processEvents lets any handler
    // that is already due run before the check.
    delays.advance(AIClient::standardTimeout - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(done) << "still within the minute";
    delays.advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    EXPECT_EQ(result->failure(), Failure::network());
    // After the timeout the client closes the held connection instead of leaving it open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.openHeld() == 0; }, 10000)) << "the request was dropped";
    EXPECT_EQ(server.requests().size(), 1) << "a network failure is not retried";
}

TEST_F(Transport, ACancelledRequestIsAborted)
{
    server.holds = true;
    // A heap owner that the test can destroy while the request is still in flight.
    auto job = std::make_unique<QObject>();
    bool done = false;
    std::optional<AIClient::Result> result;
    [](AIClient& c, QObject* t, bool& d, std::optional<AIClient::Result>& out) -> QCoro::Task<void> {
        out.emplace(co_await c.complete(QStringLiteral("S"), QStringLiteral("U"), 100, t));
        d = true;
    }(*client, job.get(), done, result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openHeld() == 1; }, 10000));
    // Destroying the owner ends the pending request, and its result becomes network().
    job.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    EXPECT_EQ(result->failure(), Failure::network());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.openHeld() == 0; }, 10000))
        << "the connection was closed";
    // Returns false because no held connection is left to answer.
    EXPECT_FALSE(server.answerHeld({200, answer("Too late.")}));
    EXPECT_EQ(delays.pending(), 0) << "the time limit went with the request";
}

TEST_F(Transport, ARedirectIsNotFollowedWithTheKey)
{
    ScriptedServer elsewhere;
    // A reply made of status, body and headers; its Location points at a second server that must
    // never see a request.
    ScriptedServer::Reply moved{
        302, {}, {{"Location", (elsewhere.base() + QStringLiteral("/steal")).toUtf8()}}};
    server.queue(moved);
    // A followed redirect would have been answered before the request ended.
    EXPECT_EQ(complete().failure(), Failure::refused(302));
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(Transport, AnOverlongAnswerIsCutOff)
{
    // The content alone exceeds maxAnswerBytes by 10, so the whole body is larger than the cap.
    server.queue(200, answer(std::string(AIClient::maxAnswerBytes + 10, 'a')));
    EXPECT_EQ(complete().failure(), Failure::badAnswer());
}

// An endless answer is stopped as soon as it passes the cap: the request ends
// as unusable while the server still has more to send, without waiting for
// the time limit (which the test never advances).
TEST_F(Transport, AnEndlessAnswerIsStoppedAtTheCap)
{
    // Four times the cap is queued at once, so the cap is crossed while the body is still open.
    EndlessServer endless(4 * AIClient::maxAnswerBytes);
    // Replaces the fixture's address so this request goes to the endless server instead of the
    // scripted one.
    defaults->setString(QStringLiteral("ai.base"), endless.base() + QStringLiteral("/v1"));
    EXPECT_EQ(complete().failure(), Failure::badAnswer());
    EXPECT_TRUE(QTest::qWaitFor([&] { return endless.closedByClient(); }, 10000)) << "the client hung up";
    // Ending the request at the cap also disarmed its time limit.
    EXPECT_EQ(delays.pending(), 0);
}

// A server that reads a request and closes without answering gets it once:
// the network layer's own resend would send a paid request twice.
TEST_F(Transport, ARequestDroppedUnansweredIsNotSentAgain)
{
    // The server reads each request and closes the connection without replying.
    server.drops = true;
    EXPECT_EQ(complete().failure(), Failure::network());
    // Gives a possible resend one pass of the event loop to reach the server before the requests
    // are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests().size(), 1);
}

class KeySources : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    std::filesystem::path file = dir / "hermes.env";
    // Built with null network and delays, since these tests use only key lookup and ready().
    // Fields are given in Setup's declaration order, as in make().
    AIClient client{AIClient::Setup{defaults.get(), nullptr, nullptr, file, QStringLiteral("https://x/v1")}};

    // Binary mode writes the bytes unchanged, so CRLF line ends and non-UTF-8 bytes reach the file
    // as given.
    void write(const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
};

TEST_F(KeySources, EnvironmentThenDefaultsThenFile)
{
    write("HERMES_CUSTOM_BEDROCK_MANTLE_API_KEY=from-file\n");
    {
        // The environment wins over both defaults and the file, and its value keeps its blanks.
        ScopedEnv env{"QB_AI_KEY", std::string(" spaced ")};
        defaults->setString(QStringLiteral("ai.key"), QStringLiteral("from-defaults"));
        EXPECT_EQ(client.key(), QStringLiteral(" spaced ")) << "taken unchanged";
    }
    {
        // An empty variable is skipped, just like an empty defaults string below, so lookup falls
        // through to the next source.
        ScopedEnv env{"QB_AI_KEY", std::string("")};
        EXPECT_EQ(client.key(), QStringLiteral("from-defaults")) << "an empty variable is no key";
        defaults->setString(QStringLiteral("ai.key"), QString());
        EXPECT_EQ(client.key(), QStringLiteral("from-file"));
        EXPECT_TRUE(client.ready());
        // With the file gone and no other source left there is no key, and ready() turns false.
        std::filesystem::remove(file);
        EXPECT_EQ(client.key(), std::nullopt);
        EXPECT_FALSE(client.ready());
        // Off makes ready() false even though the file written next holds a key.
        defaults->setBool(QStringLiteral("ai.enabled"), false);
        write("HERMES_CUSTOM_BEDROCK_MANTLE_API_KEY=k\n");
        EXPECT_FALSE(client.ready()) << "switched off";
        // Something at the key file's place that is no file is not opened (a FIFO would wait forever).
        std::filesystem::remove(file);
        // A FIFO at the key file's place must give no key instead of blocking.
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        EXPECT_EQ(client.key(), std::nullopt);
    }
}

TEST(AIClientRules, KeyFileLines)
{
    struct Row {
        const char* name;
        QByteArray text;
        std::optional<QString> key;
    };
    // The name must start the line, with exactly this case. Blanks and tabs around the value and
    // one pair of outer quotes are stripped, while inner quotes stay. An empty value is skipped so
    // a later line can win, and bytes that are not UTF-8 give no key.
    const std::vector<Row> rows = {
        {"plain", "OTHER=1\nHERMES_CUSTOM_BEDROCK_MANTLE_API_KEY=abc\n", QStringLiteral("abc")},
        {"double quotes", "HERMES_CUSTOM_BEDROCK_MANTLE_API_KEY=\"abc\"", QStringLiteral("abc")},
        {"single quotes and blanks", "HERMES_CUSTOM_BEDROCK_MANTLE_API_KEY= 'abc'\t", QStringLiteral("abc")},
        {"CRLF line ends", "A=1\r\nHERMES_CUSTOM_BEDROCK_MANTLE_API_KEY=abc\r\nB=2\r\n",
         QStringLiteral("abc")},
        {"an empty value is skipped, a later one wins",
         "HERMES_CUSTOM_BEDROCK_MANTLE_API_KEY=\"\"\nHERMES_CUSTOM_BEDROCK_MANTLE_API_KEY=second\n",
         QStringLiteral("second")},
        {"export before the name", "export HERMES_CUSTOM_BEDROCK_MANTLE_API_KEY=abc\n", std::nullopt},
        {"a blank before the name", " HERMES_CUSTOM_BEDROCK_MANTLE_API_KEY=abc\n", std::nullopt},
        {"another case", "hermes_custom_bedrock_mantle_api_key=abc\n", std::nullopt},
        {"inner quotes stay", "HERMES_CUSTOM_BEDROCK_MANTLE_API_KEY=a\"b\n", QStringLiteral("a\"b")},
        {"not UTF-8", "HERMES_CUSTOM_BEDROCK_MANTLE_API_KEY=ab\xff\xfe\n", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AIClient::keyInFile(row.text), row.key);
    }
}

TEST(AIClientRules, FailureSentences)
{
    EXPECT_EQ(AIClient::sentence(Failure::noKey()), "The AI helper has no key on this computer yet.");
    EXPECT_EQ(AIClient::sentence(Failure::off()), "The AI helper is switched off in Settings.");
    EXPECT_EQ(AIClient::sentence(Failure::badAnswer()),
              "The AI helper gave an answer that could not be used. Try again.");
    // Refused answers of every status, including 0, share the network sentence.
    for (const Failure& f :
         {Failure::network(), Failure::refused(0), Failure::refused(401), Failure::refused(500)})
        EXPECT_EQ(AIClient::sentence(f), "The AI helper is not reachable right now.");
}

TEST(AIText, Clean)
{
    // Closed think blocks are removed wherever they appear. An unclosed opening tag, a stray
    // closing tag and upper-case tags are all kept. Spaced or unspaced em dashes become ", ", an
    // en dash becomes "-", and outer whitespace is trimmed.
    const std::vector<std::pair<QString, QString>> rows = {
        {QStringLiteral("<think>a</think>Hi<think>b</think> there"), QStringLiteral("Hi there")},
        {QStringLiteral("Hi <think>open"), QStringLiteral("Hi <think>open")},
        {QStringLiteral("</think>Hi<think>x</think>"), QStringLiteral("</think>Hi")},
        {QStringLiteral("<THINK>x</THINK>Hi"), QStringLiteral("<THINK>x</THINK>Hi")},
        {QStringLiteral("A \u2014 B\u2014C"), QStringLiteral("A, B, C")},
        {QStringLiteral("9\u201310"), QStringLiteral("9-10")},
        {QStringLiteral("\n\t Hi \n"), QStringLiteral("Hi")},
    };
    for (const auto& [in, out] : rows)
        EXPECT_EQ(AIText::clean(in), out) << in.toStdString();
}

TEST(AIText, ObjectInsideProse)
{
    struct Row {
        const char* name;
        QString text;
        std::optional<corvel::Json> object;
    };
    // A single JSON object is found inside a code fence, inside prose, or after a think block. Two
    // objects, a closing brace in the prose after it, a bare array, braces in the wrong order or
    // empty text all give no object.
    const std::vector<Row> rows = {
        {"bare", QStringLiteral(R"({"a":1})"), corvel::Json{{"a", 1}}},
        {"code fence", QStringLiteral("```json\n{\"a\": [1, 2]}\n```"), corvel::Json{{"a", {1, 2}}}},
        {"prose around", QStringLiteral("Sure! Here it is: {\"a\":\"x\"} Hope that helps."),
         corvel::Json{{"a", "x"}}},
        {"think block before", QStringLiteral("<think>plan</think>{\"a\":null}"),
         corvel::Json{{"a", nullptr}}},
        {"two objects", QStringLiteral(R"({"a":1} {"b":2})"), std::nullopt},
        {"a brace in prose after", QStringLiteral(R"({"a":1} then }")"), std::nullopt},
        {"no object", QStringLiteral("[1,2]"), std::nullopt},
        {"closing before opening", QStringLiteral("} {"), std::nullopt},
        {"nothing", QString(), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AIText::object(row.text), row.object);
    }
}

} // namespace
