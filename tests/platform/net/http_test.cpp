/*
 * Tests the HTTP helpers: how queries are encoded, which URLs count as safe, and what httpGet
 * returns from a local gateway stub for a good reply, an error status, an oversized reply and a
 * closed port.
 */
#include "platform/net/Http.h"

#include "support/LocalServers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tavo;
using namespace tavo::net;

TEST(Http, QueryValuesArePercentEncodedAsUtf8)
{
    // A space becomes %20 and '+' is escaped, é becomes its two UTF-8 bytes, and '~' stays as it
    // is.
    EXPECT_EQ(encodeQuery({{"to", "+4915 1"}, {"text", "a\nb/c&d=é~"}}),
              "to=%2B4915%201&text=a%0Ab%2Fc%26d%3D%C3%A9~");
    EXPECT_EQ(encodeQuery({}), "");
}

TEST(Http, OnlyHttpsOrLocalHttpCountsAsSafe)
{
    struct {
        const char* url;
        bool safe;
    } cases[] = {
        {"https://gateway.example.net", true},  {"http://127.0.0.1:8080", true},
        {"http://localhost/x", true},           {"http://gateway.example.net", false},
        {"ftp://127.0.0.1", false},             {"", false},
        {"gateway.example.net", false},         {"http://127.0.0.1.example.net", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isSecureOrLocalUrl(c.url), c.safe) << c.url;
}

TEST(Http, GetReturnsStatusBodyOrConnectFailure)
{
    test::GatewayStub stub;
    ASSERT_NE(stub.port(), 0);
    stub.setReply(200, "{\"a\":1}");
    HttpReply r = httpGet((stub.baseUrl() + "/x?y=1").toUtf8());
    EXPECT_TRUE(r.transferred());
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"a\":1}");

    stub.setReply(404, "");
    // A 404 still counts as transferred, and only the status tells it apart from a success.
    r = httpGet((stub.baseUrl() + "/x").toUtf8());
    EXPECT_TRUE(r.transferred());
    EXPECT_EQ(r.status, 404);

    stub.setReply(200, QByteArray(100, 'x'));
    HttpOptions small;
    small.maxReplyBytes = 10;
    // The 100-byte body is over the 10-byte maxReplyBytes limit, so the call fails as Transfer and
    // returns no partial body.
    r = httpGet((stub.baseUrl() + "/x").toUtf8(), small);
    EXPECT_EQ(r.failure, HttpReply::Failure::Transfer);
    EXPECT_TRUE(r.body.isEmpty());

    // The secret in the query must not show up in the error text.
    r = httpGet(QString("http://127.0.0.1:%1/x?api_secret=s3cr3t").arg(test::closedPort()).toUtf8());
    EXPECT_EQ(r.failure, HttpReply::Failure::Connect);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(r.error.contains("s3cr3t"));
}
