#pragma once

#include "core/common/Result.h"
#include "server/engines/FormPart.h"
#include "server/engines/UpstreamReply.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// HTTP to an OpenAI-compatible API through libcurl. Easy handles are kept between requests so
// their connections (and TLS sessions) are reused. Failures are service errors a client can act
// on: a time-out says "timeout" (504), an unreachable host is a 502, and an upstream answer
// outside 2xx is a 502 whose reason names the upstream status ("upstream answered 503: ..."),
// which is what the app's retry rule reads.
class UpstreamClient final {
public:
    UpstreamClient(std::string baseUrl, std::string apiKey, double timeoutSeconds);
    ~UpstreamClient();
    UpstreamClient(const UpstreamClient&) = delete;
    UpstreamClient& operator=(const UpstreamClient&) = delete;

    // POST base + path; returns the body of a 2xx answer.
    Result<std::string> postJson(const std::string& path, const std::string& json);
    Result<std::string> postForm(const std::string& path, const std::vector<FormPart>& parts);
    // GET base + path, any status, for the configuration check.
    Result<UpstreamReply> get(const std::string& path, double timeoutSeconds);

    // The base URL for logs and messages: credentials in it ("https://user:secret@host") are
    // replaced by "***".
    std::string shownUrl() const { return shown(m_baseUrl); }
    static std::string shown(const std::string& url);

    // The service error for an upstream answer outside 2xx. Public for its tests.
    static PTTError statusError(long status, const std::string& body);

private:
    struct Handle;
    enum class Method { get, postJson, postForm };

    Result<UpstreamReply> perform(Method method, const std::string& path, const std::string* json,
                                  const std::vector<FormPart>* parts, double timeoutSeconds);
    Result<std::string> expectSuccess(Result<UpstreamReply> reply);
    std::unique_ptr<Handle> takeHandle();
    void returnHandle(std::unique_ptr<Handle> handle);

    const std::string m_baseUrl;
    const std::string m_apiKey;
    const double m_timeoutSeconds;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Handle>> m_idle;
};
