#include "platform/net/Smtp.h"

#include "support/LocalServers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace tavo;
using namespace tavo::net;

namespace {

// The 3 s connect and 10 s transfer limits make a stuck exchange end the test instead of hanging
// it.
SmtpAccount loopback(int port)
{
    SmtpAccount a;
    a.host = "127.0.0.1";
    a.port = port;
    a.connectTimeoutMs = 3000;
    a.transferTimeoutMs = 10000;
    return a;
}

// The lone "\r" in the body exercises the line-end conversion that the delivery tests expect to
// arrive as "\r\n".
MailMessage simpleMessage()
{
    MailMessage m;
    m.from = "field@example.org";
    m.to = {"office@example.org"};
    m.subject = "Hello";
    m.body = "one\rtwo";
    return m;
}

}  // namespace

TEST(Smtp, DeliversMimeMessageWithHeadersHtmlPartAndAttachment)
{
    test::SmtpMailbox box;
    ASSERT_NE(box.port(), 0);
    MailMessage m;
    m.from = "field@example.org";
    m.to = {"a@example.org", "b@example.org"};
    // Non-ASCII and longer than a header line, so it must travel encoded (checked below) yet
    // decode back to exactly this text.
    m.subject = "Probenahme Übersicht – Grüße aus dem Feld, eine recht lange Betreffzeile";
    // Mixes a lone CR, a doubled CR, CRLF and a lone LF; each arrives as one CRLF, so "\r\r" gives
    // an empty line and "\r\n" does not double.
    m.body = "Line one\r\r Line two\r\nLine three\nLast: äöü";
    m.html = QString();
    m.attachments.push_back({"schedule.xml", "<?xml version=\"1.0\"?><schedule/>", "text/xml"});

    const SendResult r = sendMail(loopback(box.port()), m);
    ASSERT_TRUE(r.ok) << r.error.toStdString();

    const auto msgs = box.messages();
    ASSERT_EQ(msgs.size(), 1u);
    const QJsonObject& got = msgs[0];
    EXPECT_EQ(got["mail_from"].toString(), "field@example.org");
    EXPECT_EQ(got["rcpt_tos"].toArray().size(), 2);
    // The two recipients arrive both as two envelope recipients and joined by ", " in one To
    // header.
    EXPECT_EQ(got["to"].toString(), "a@example.org, b@example.org");
    EXPECT_EQ(got["subject"].toString(), m.subject);
    EXPECT_TRUE(got["raw_headers"].toString().contains("=?UTF-8?B?"));
    EXPECT_FALSE(got["date"].toString().isEmpty());
    EXPECT_TRUE(got["message_id"].toString().endsWith("@example.org>"));
    EXPECT_EQ(got["content_type"].toString(), "multipart/mixed");
    EXPECT_EQ(got["plain"].toString(), "Line one\r\n\r\n Line two\r\nLine three\r\nLast: äöü");
    EXPECT_EQ(got["html"].toString(), "");
    const QJsonArray att = got["attachments"].toArray();
    ASSERT_EQ(att.size(), 1);
    EXPECT_EQ(att[0].toObject()["name"].toString(), "schedule.xml");
    EXPECT_EQ(att[0].toObject()["data"].toString(), "<?xml version=\"1.0\"?><schedule/>");
    EXPECT_TRUE(got["defects"].toArray().isEmpty());
    EXPECT_EQ(got["mime_version"].toString(), "1.0");
}

// A text alone travels as the message's one text/plain part; with files,
// one multipart level holds the text and the files. Long lines, "=", a
// line that begins with "." and trailing blanks arrive as written.
TEST(Smtp, APlainTextIsNotNestedInMultipartLayers)
{
    // Six 30-character pieces plus "= äöü" make a 185-character line with "=" and non-ASCII, so
    // any line folding or quoting that leaked into the received text would show.
    const QString longLine = QString("X-Coordinate: 488,86852433281 ").repeated(6) + "= äöü";
    const struct {
        const char* what;
        bool attachment;
        const char* structure;
    } cases[] = {
        {"text alone", false, "text/plain"},
        {"text and a file", true, "multipart/mixed(text/plain,text/xml)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::SmtpMailbox box;
        ASSERT_NE(box.port(), 0);
        MailMessage m = simpleMessage();
        m.subject = "TAVO Message Sample Collected";
        // A line that is only "." would end the SMTP data if sent bare; expecting it and "..dots"
        // back unchanged checks the dots are escaped on the way and restored.
        m.body = "\r Sample Number: S-1\r" + longLine + "\r.\r..dots \rtrailing  ";
        if (c.attachment) m.attachments.push_back({"sample.xml", "<Sample/>", "text/xml"});
        const SendResult r = sendMail(loopback(box.port()), m);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const auto msgs = box.messages();
        ASSERT_EQ(msgs.size(), 1u);
        const QJsonObject& got = msgs[0];
        EXPECT_EQ(got["structure"].toString(), c.structure);
        EXPECT_EQ(got["plain"].toString(), "\r\n Sample Number: S-1\r\n" + longLine + "\r\n.\r\n..dots \r\ntrailing  ");
        EXPECT_EQ(got["subject"].toString(), m.subject);
        EXPECT_EQ(got["to"].toString(), "office@example.org");
        EXPECT_EQ(got["mime_version"].toString(), "1.0");
        EXPECT_FALSE(got["date"].toString().isEmpty());
        EXPECT_TRUE(got["defects"].toArray().isEmpty());
    }
}

TEST(Smtp, RefusesUnsafeOrMalformedInputWithoutSending)
{
    // One mailbox serves every case, so the emptiness check after the loop shows no refused
    // message was delivered.
    test::SmtpMailbox box;
    ASSERT_NE(box.port(), 0);
    struct Case {
        const char* name;
        void (*spoil)(MailMessage&);
    } cases[] = {
        {"CR in subject", [](MailMessage& m) { m.subject = "Hi\rBcc: x@example.org"; }},
        {"LF in subject", [](MailMessage& m) { m.subject = "Hi\nBcc: x@example.org"; }},
        {"LF in recipient", [](MailMessage& m) { m.to = {"a@example.org\nBcc: x@example.org"}; }},
        {"CR in sender", [](MailMessage& m) { m.from = "a@example.org\r"; }},
        {"empty recipient", [](MailMessage& m) { m.to = {""}; }},
        {"no recipient", [](MailMessage& m) { m.to.clear(); }},
        {"bracket in recipient", [](MailMessage& m) { m.to = {"a@example.org>"}; }},
        {"path as attachment name", [](MailMessage& m) { m.attachments.push_back({"../x.xml", "x"}); }},
    };
    for (const Case& c : cases) {
        MailMessage m = simpleMessage();
        c.spoil(m);
        const SendResult r = sendMail(loopback(box.port()), m);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_FALSE(r.error.isEmpty()) << c.name;
    }
    EXPECT_TRUE(box.messages().empty());
}

TEST(Smtp, UnreachableServerAndMissingTlsAreFailuresWithText)
{
    // Nothing listens on this port, so the connection is refused and the text must still say the
    // message was not sent.
    const SendResult refused = sendMail(loopback(test::closedPort()), simpleMessage());
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.startsWith("Can not send")) << refused.error.toStdString();

    // With TLS on, a server that cannot start TLS gets nothing.
    test::SmtpMailbox box;
    ASSERT_NE(box.port(), 0);
    SmtpAccount tls = loopback(box.port());
    // The mailbox cannot start TLS; the send must fail without delivering and without putting the
    // password into its error text.
    tls.useTLS = true;
    tls.username = "user";
    tls.password = "secret-password";
    const SendResult r = sendMail(tls, simpleMessage());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.contains("secret-password"));
    EXPECT_TRUE(box.messages().empty());
}

TEST(Smtp, HeaderTextIsPlainAsciiOrEncodedWords)
{
    EXPECT_EQ(encodeHeaderText("TAVO Message Sample Collected"), "TAVO Message Sample Collected");
    // 40 × 'ä' is 80 UTF-8 bytes; a 75-character word leaves 63 characters of Base64 inside the
    // 12-character wrapper, at most 45 bytes, so two words are needed.
    const QByteArray enc = encodeHeaderText(QString(40, QChar(0x00e4)));  // 80 bytes of UTF-8
    const QList<QByteArray> words = enc.split(' ');
    ASSERT_EQ(words.size(), 2);
    QByteArray decoded;
    for (const QByteArray& w : words) {
        EXPECT_LE(w.size(), 75);
        ASSERT_TRUE(w.startsWith("=?UTF-8?B?") && w.endsWith("?="));
        // mid(10, size − 12) drops the 10-character "=?UTF-8?B?" prefix and the 2-character "?="
        // suffix; the bytes are joined before decoding.
        decoded += QByteArray::fromBase64(w.mid(10, w.size() - 12));
    }
    EXPECT_EQ(QString::fromUtf8(decoded), QString(40, QChar(0x00e4)));
    // Text that looks like an encoded word is encoded itself.
    EXPECT_TRUE(encodeHeaderText("=?x?=").startsWith("=?UTF-8?B?"));
}
