#include "RawHttp.h"
#include "ServerProcess.h"
#include "StandInUpstream.h"
#include "WavBytes.h"
#include "wire/PTTHealthResponse.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

std::string request(const std::string& head, const std::string& body) {
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

// Routes, authentication and every kind of bad input, against a server whose only engines are a
// stand-in upstream: whatever is refused must never reach it.
class tst_ServerRequests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void healthNeedsNoToken();
    void badInput_data();
    void badInput();
    void oversizedBodyIsRefusedBeforeItArrives();
    void slowClientsTimeOut();
    void logLinesCarryNoContent();
    void tokenFileIsPrivateAndKept();
    void configuredTokenReplacesTheFile();

private:
    std::string authorizationLine() const { return "Authorization: Bearer " + m_server->token() + "\r\n"; }
    void expectServing();

    std::unique_ptr<StandInUpstream> m_upstream;
    std::unique_ptr<ServerProcess> m_server;
};

void tst_ServerRequests::initTestCase() {
    m_upstream = std::make_unique<StandInUpstream>();
    ServerProcess::Options options;
    options.configJson = QByteArray::fromStdString(nlohmann::json{
        {"engine", "openai"},
        {"upstreamUrl", m_upstream->baseUrl()},
        {"editModel", "stand-in-chat"},
        {"maxAudioBytes", 1 << 20},
        {"requestTimeoutSeconds", 1}}.dump());
    m_server = std::make_unique<ServerProcess>(options);
    QString failure;
    QVERIFY2(m_server->start(&failure), qPrintable(failure));
}

void tst_ServerRequests::cleanupTestCase() {
    m_server.reset();
    m_upstream.reset();
}

void tst_ServerRequests::expectServing() {
    const auto answer = m_server->client()->Get("/v1/ptt/health");
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);
}

void tst_ServerRequests::healthNeedsNoToken() {
    auto client = m_server->client();
    const auto answer = client->Get("/v1/ptt/health");
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);
    const auto health = PTTHealthResponse::fromJson(QByteArray::fromStdString(answer->body));
    QVERIFY(health.ok());
    QVERIFY(health->ok);
    QVERIFY(health->groqConfigured);
    QVERIFY(health->authConfigured);
    QCOMPARE(health->service, QStringLiteral("orlavo-server"));
    // The app warms its connection with a HEAD request.
    const auto head = client->Head("/v1/ptt/health");
    QVERIFY(head);
    QCOMPARE(head->status, 200);
    QVERIFY(head->body.empty());
}

void tst_ServerRequests::badInput_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");

    const std::string token = "Authorization: Bearer " + m_server->token() + "\r\n";
    const std::string transcribe = "POST /v1/ptt/transcribe HTTP/1.1\r\nHost: t\r\n" + token;
    const std::string edit =
        "POST /v1/ptt/edit HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n" + token;
    const QByteArray good = WavBytes::tone({}, 0.5);
    const auto row = [](const char* name, const std::string& raw, int status, const char* reason) {
        QTest::newRow(name) << QByteArray::fromStdString(raw) << status << QString::fromUtf8(reason);
    };
    const auto wav = [&](const QByteArray& bytes) { return request(transcribe, bytes.toStdString()); };

    row("not a WAV", wav("just some text, not audio at all"), 400, "not a WAV file");
    row("truncated upload", wav(good.left(good.size() / 2)), 400, "announces");
    QByteArray lyingData = good;
    WavBytes::putU32(lyingData, 40, 10'000'000);
    row("data size beyond the file", wav(lyingData), 400, "announces");
    QByteArray lyingAlign = good;
    WavBytes::putU16(lyingAlign, 32, 4);
    row("block alignment that does not add up", wav(lyingAlign), 400, "block alignment");
    QByteArray lyingRate = good;
    WavBytes::putU32(lyingRate, 28, 44100);
    row("byte rate that does not add up", wav(lyingRate), 400, "byte rate");
    row("no samples", wav(WavBytes::file({}, {})), 400, "too short");
    row("compressed audio", wav(WavBytes::file({0x55, 1, 16000, 16}, QByteArray(3200, 0))), 415,
        "compressed");
    row("12-bit samples", wav(WavBytes::file({1, 1, 16000, 12}, QByteArray(3200, 0))), 415, "12-bit");
    row("rate too low", wav(WavBytes::tone({1, 1, 4000, 16}, 0.5)), 415, "4000 Hz");
    row("empty body", request(transcribe, ""), 400, "empty body");
    row("no length", transcribe + "\r\n", 411, "Content-Length required");
    row("two lengths", transcribe + "Content-Length: 4\r\nContent-Length: 5\r\n\r\nRIFF", 400,
        "Content-Length");
    row("compressed body", request(transcribe + "Content-Encoding: gzip\r\n", "xxxx"), 415, "compressed");
    row("not audio", request(transcribe + "Content-Type: application/json\r\n", "{}"), 415, "media type");
    row("control character in the prompt",
        request(transcribe + "x-ptt-prompt: kubectl\x01 helm\r\n", good.toStdString()), 400,
        "x-ptt-prompt holds a control character");
    row("tab in the language hint", request(transcribe + "x-ptt-language-hint: e\tn\r\n", good.toStdString()),
        400, "x-ptt-language-hint holds a control character");
    row("C1 control in the prompt", request(transcribe + "x-ptt-prompt: a\xc2\x85z\r\n", good.toStdString()),
        400, "control character");
    row("prompt not UTF-8", request(transcribe + "x-ptt-prompt: caf\xe9\r\n", good.toStdString()), 400,
        "not UTF-8");

    row("edit not JSON", request(edit, "{mode: backtrack"), 400, "bad edit request");
    row("edit without inputText", request(edit, R"({"mode":"backtrack","originalText":"a"})"), 400,
        "bad edit request");
    row("edit with an unknown mode", request(edit, R"({"mode":"rewrite","inputText":"a"})"), 400,
        "bad edit request");
    row("backtrack without the previous text",
        request(edit, R"({"mode":"backtrack","inputText":"no, Tuesday"})"), 400, "originalText");
    row("command without a selection", request(edit, R"({"mode":"selection_command","inputText":"shorten"})"),
        400, "originalText");
    row("unknown polish level",
        request(edit, R"({"mode":"self_correction","inputText":"a b c","polishLevel":"x"})"), 400,
        "polishLevel");
    row("unknown target", request(edit, R"({"mode":"prompt_prune","inputText":"a b c d","targetModel":"x"})"),
        400, "targetModel");
    row("blank text", request(edit, R"({"mode":"prompt_prune","inputText":"  "})"), 400,
        "inputText is empty");
    row("edit as plain text",
        request("POST /v1/ptt/edit HTTP/1.1\r\nHost: t\r\nContent-Type: text/plain\r\n" + token,
                R"({"mode":"backtrack","inputText":"a"})"),
        415, "media type");

    row("unknown route", "GET /v1/ptt/status HTTP/1.1\r\nHost: t\r\n\r\n", 404, "no such endpoint");
    row("wrong method", "GET /v1/ptt/transcribe HTTP/1.1\r\nHost: t\r\n" + token + "\r\n", 405,
        "not allowed");
    row("no token", request("POST /v1/ptt/transcribe HTTP/1.1\r\nHost: t\r\n", good.toStdString()), 401,
        "missing or invalid bearer token");
    row("wrong token",
        request("POST /v1/ptt/transcribe HTTP/1.1\r\nHost: t\r\nAuthorization: Bearer nope\r\n",
                good.toStdString()),
        401, "invalid");
    row("token with a suffix",
        request("POST /v1/ptt/edit HTTP/1.1\r\nHost: t\r\nAuthorization: Bearer " + m_server->token() +
                    "x\r\n",
                R"({"mode":"backtrack","inputText":"a"})"),
        401, "invalid");
    row("token in another scheme",
        request("POST /v1/ptt/edit HTTP/1.1\r\nHost: t\r\nAuthorization: Basic " + m_server->token() + "\r\n",
                R"({"mode":"backtrack","inputText":"a"})"),
        401, "invalid");
    row("garbage request line", "HELLO\r\n\r\n", 400, "malformed");
}

void tst_ServerRequests::badInput() {
    QFETCH(QByteArray, raw);
    QFETCH(int, status);
    QFETCH(QString, reason);

    const auto exchange = RawHttp::send(m_server->port(), raw.toStdString(), 5s);
    QCOMPARE(exchange.status(), status);
    const QString body = QString::fromStdString(exchange.body());
    QVERIFY2(body.contains(reason), qPrintable(body));
    QVERIFY2(!body.contains(QLatin1Char('\n')), "the reason is one line");
    expectServing();
    QCOMPARE(m_upstream->requests().size(), std::size_t(0));
}

void tst_ServerRequests::oversizedBodyIsRefusedBeforeItArrives() {
    // 100 MB announced, 1 KB sent: the answer can only come before the body.
    const std::string head = "POST /v1/ptt/transcribe HTTP/1.1\r\nHost: t\r\n" + authorizationLine() +
                             "Content-Length: 104857600\r\n\r\n";
    const auto exchange =
        RawHttp::send(m_server->port(), head + std::string(1024, 'x'), 10s, RawHttp::Until::closed);
    QCOMPARE(exchange.status(), 413);
    QVERIFY(QString::fromStdString(exchange.body()).contains(QLatin1String("over the limit")));
    QVERIFY(exchange.closedByServer);

    // A client that announces nothing and streams chunks is cut off at the limit.
    auto client = m_server->client();
    const std::string chunk(64 * 1024, 'x');
    std::size_t offered = 0;
    const auto answer = client->Post(
        "/v1/ptt/transcribe", m_server->authorization(),
        [&](std::size_t, httplib::DataSink& sink) {
            offered += chunk.size();
            if (offered > (4u << 20)) {
                sink.done();
                return true;
            }
            return sink.write(chunk.data(), chunk.size());
        },
        "audio/wav");
    if (answer) {
        QCOMPARE(answer->status, 413);
    }
    expectServing();
    QCOMPARE(m_upstream->requests().size(), std::size_t(0));
}

void tst_ServerRequests::slowClientsTimeOut() {
    // The server takes at most one second (its configured limit) for a whole request.
    const std::string head = "POST /v1/ptt/transcribe HTTP/1.1\r\nHost: t\r\n" + authorizationLine() +
                             "Content-Length: 32044\r\n\r\n";
    const auto stalledBody = RawHttp::send(m_server->port(), head + "RIFF", 10s, RawHttp::Until::closed);
    QVERIFY2(stalledBody.status() == 408, stalledBody.response.c_str());
    QVERIFY(QString::fromStdString(stalledBody.body()).contains(QLatin1String("timeout")));
    QVERIFY(stalledBody.closedByServer);

    const auto stalledHeaders = RawHttp::send(
        m_server->port(), "POST /v1/ptt/transcribe HTTP/1.1\r\nHost: t\r\n", 10s, RawHttp::Until::closed);
    QVERIFY2(stalledHeaders.closedByServer, "a request whose headers never end is dropped");
    expectServing();
}

void tst_ServerRequests::logLinesCarryNoContent() {
    auto client = m_server->client();
    httplib::Headers headers = m_server->authorization();
    headers.emplace("x-ptt-prompt", "SECRET-PROMPT");
    const QByteArray wav = WavBytes::tone({}, 0.3);
    QVERIFY(
        client->Post("/v1/ptt/transcribe", headers, wav.constData(), std::size_t(wav.size()), "audio/wav"));
    QVERIFY(client->Post("/v1/ptt/edit", m_server->authorization(),
                         R"({"mode":"self_correction","inputText":"SECRET-DICTATION words here"})",
                         "application/json"));

    // The line is written just after the answer is sent.
    QTRY_VERIFY(m_server->log().contains("POST /v1/ptt/edit 200 in="));
    const QByteArray log = m_server->log();
    QVERIFY(log.contains("POST /v1/ptt/transcribe 200 in="));
    QVERIFY(log.contains("GET /v1/ptt/health 200"));
    QVERIFY(!log.contains("SECRET"));
    QVERIFY(!log.contains("upstream transcript"));
    QVERIFY(!log.contains(QByteArray::fromStdString(m_server->token())));
}

void tst_ServerRequests::tokenFileIsPrivateAndKept() {
    QFile file(m_server->tokenFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QCOMPARE(content.size(), 44);
    QVERIFY(content.endsWith('\n'));
    QVERIFY(QByteArray::fromBase64(content.trimmed(),
                                   QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                .size() == 32);
    QCOMPARE(QFileInfo(file).permissions() &
                 ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFile::Permissions());

    // A second server on the same configuration answers to the same token.
    const std::string first = m_server->token();
    QCOMPARE(m_server->stop(), 0); // SIGTERM is an orderly stop
    QString failure;
    QVERIFY2(m_server->start(&failure), qPrintable(failure));
    QCOMPARE(m_server->token(), first);
    const auto answer = m_server->client()->Post("/v1/ptt/edit", {{"Authorization", "Bearer " + first}},
                                                 R"({"mode":"self_correction","inputText":"one two three"})",
                                                 "application/json");
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);
}

void tst_ServerRequests::configuredTokenReplacesTheFile() {
    ServerProcess::Options options;
    options.configJson = R"({"token":"configured-token-0123456789","localDecoders":1,"engine":"local"})";
    ServerProcess server(options);
    QString failure;
    QVERIFY2(server.start(&failure), qPrintable(failure));
    QVERIFY(!QFile::exists(server.tokenFile()));
    auto client = server.client();
    const std::string body = R"({"mode":"self_correction","inputText":"one two three","polishLevel":"off"})";
    const auto accepted = client->Post(
        "/v1/ptt/edit", {{"Authorization", "Bearer configured-token-0123456789"}}, body, "application/json");
    QVERIFY(accepted);
    QCOMPARE(accepted->status, 200);
    const auto refused = client->Post(
        "/v1/ptt/edit", {{"Authorization", "Bearer configured-token-012345678"}}, body, "application/json");
    QVERIFY(refused);
    QCOMPARE(refused->status, 401);
}

QTEST_GUILESS_MAIN(tst_ServerRequests)
#include "tst_ServerRequests.moc"
