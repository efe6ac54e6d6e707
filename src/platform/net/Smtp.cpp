/*
 * Builds one mail message and sends it through a libcurl easy handle. sendMail first checks the
 * host, port, addresses, subject and attachment names, then sets the connection and login options.
 * A plain text with no attachments is written out whole (header lines, MIME lines,
 * quoted-printable body) and uploaded through readUpload. Anything else is built as a curl MIME
 * tree whose top headers are the same header lines. The helpers in the anonymous namespace shape
 * the pieces (line ends, Date, Message-ID, encodings), and every failure comes back as a
 * SendResult with a text.
 */
#include "platform/net/Smtp.h"

#include "platform/fs/Paths.h"
#include "platform/net/Curl.h"

#include <QDateTime>
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tavo::net {

namespace {

// Lets a std::unique_ptr free a MIME tree with curl_mime_free, so every early return in sendMail
// releases what was built.
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
using CurlMime = std::unique_ptr<curl_mime, MimeDeleter>;

bool hasLineBreak(const QString& s) { return s.contains(QChar('\r')) || s.contains(QChar('\n')); }

// Every CR, LF or CRLF becomes CRLF, the line end mail requires.
QByteArray toCrlf(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A CR followed by LF counts as one line end because the LF is skipped; e.g.
        // "a\r\nb\rc\nd" becomes "a\r\nb\r\nc\r\nd".
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

// "Sat, 13 Dec 2025 19:20:05 +0100", in English whatever the user's locale.
QByteArray dateHeader()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale c = QLocale::c();
    // Minutes east of UTC, signed, with hours and minutes taken from the absolute value and padded
    // to two digits: 60 gives "+0100", -330 gives "-0530".
    const int offset = now.offsetFromUtc() / 60;
    const QString zone = QString("%1%2%3")
                             .arg(offset < 0 ? '-' : '+')
                             .arg(std::abs(offset) / 60, 2, 10, QChar('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QChar('0'));
    return (c.toString(now, "ddd, dd MMM yyyy hh:mm:ss ") + zone).toLatin1();
}

// A text of CRLF lines as quoted-printable (RFC 2045): printable ASCII as it
// is, every other byte (and "=", a blank before a line end, a "." opening a
// line) as =XX, lines kept below 77 characters by soft breaks.
QByteArray quotedPrintable(const QByteArray& crlfText)
{
    QByteArray out;
    // Split on LF, with the CR of each piece dropped. Text from toCrlf ends with CRLF, so the last
    // piece is empty and gets no line end; e.g. "a\r\n" comes out as "a\r\n".
    const QList<QByteArray> lines = crlfText.split('\n');
    for (qsizetype l = 0; l < lines.size(); ++l) {
        QByteArray line = lines[l];
        if (line.endsWith('\r')) line.chop(1);
        int width = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            const bool last = i + 1 == line.size();
            // A blank is plain only when something follows it on the line, so a trailing space
            // becomes "=20". A byte outside 33..126, such as each byte of the UTF-8 pair of "é",
            // becomes =XX: "=C3=A9".
            const bool plain = (c >= 33 && c <= 126 && c != '=' && !(c == '.' && i == 0)) ||
                               ((c == ' ' || c == '\t') && !last);
            const QByteArray piece = plain ? QByteArray(1, char(c))
                                           : "=" + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
            // Each piece is 1 or 3 characters. A soft break comes before any piece that would pass
            // 75, so a line holds at most 75 characters plus the "=" of its break.
            if (width + piece.size() > 75) {
                out += "=\r\n";
                width = 0;
            }
            out += piece;
            width += int(piece.size());
        }
        if (l + 1 < lines.size()) out += "\r\n";
    }
    return out;
}

struct UploadSource {
    QByteArray data;
    qsizetype at = 0;
};

// Copies as much of the rest as fits in curl's buffer and moves the position on; once everything
// is taken it returns 0, which ends the upload for curl.
size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* s = static_cast<UploadSource*>(user);
    const size_t n = std::min(size * count, size_t(s->data.size() - s->at));
    std::memcpy(buffer, s->data.constData() + s->at, n);
    s->at += qsizetype(n);
    return n;
}

// Four random 32-bit numbers in hex, the time in milliseconds, and the sender's domain (after its
// last "@", or "localhost" when empty) make up the ID.
QByteArray messageId(const QString& from)
{
    QByteArray id;
    for (int i = 0; i < 4; ++i) id += QByteArray::number(QRandomGenerator::system()->generate(), 16);
    QString domain = from.mid(from.lastIndexOf('@') + 1);
    if (domain.isEmpty()) domain = "localhost";
    return "<" + id + "." + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "@" + domain.toUtf8() + ">";
}

// The host goes into the smtp URL as it stands, so an empty host is refused, and so are blanks,
// control characters and the URL delimiters "/", "@", "?", "#" and "\".
bool validHost(const QString& host)
{
    if (host.isEmpty()) return false;
    for (QChar c : host)
        if (c.unicode() <= 0x20 || c == '/' || c == '@' || c == '?' || c == '#' || c == '\\') return false;
    return true;
}

SendResult fail(const QString& text) { return {false, text}; }

}  // namespace

bool isValidMailAddress(const QString& a)
{
    // The last "@" needs something on both sides: "a@" and "@b" are refused, "a@b" passes. The
    // refused characters would break the "<address>" envelope forms and the comma-separated To
    // header.
    const qsizetype at = a.lastIndexOf('@');
    if (at <= 0 || at == a.size() - 1) return false;
    for (QChar c : a)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == '<' || c == '>' || c == ',' || c == '"' || c == '\\')
            return false;
    return true;
}

QByteArray encodeHeaderText(const QString& text)
{
    // Text is kept as it is only when it is printable ASCII of at most 900 characters and holds no
    // "=?" that a reader could take for an encoded word.
    bool plain = !text.contains("=?") && text.size() <= 900;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) plain = false;
    if (plain) return text.toLatin1();

    // Encoded words of at most 75 characters: 45 bytes of UTF-8 make 60 of
    // base64; a word never splits a character.
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    qsizetype i = 0;
    while (i < utf8.size()) {
        qsizetype n = std::min<qsizetype>(45, utf8.size() - i);
        while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) --n;
        if (!out.isEmpty()) out += ' ';
        out += "=?UTF-8?B?" + utf8.mid(i, n).toBase64() + "?=";
        i += n;
    }
    return out;
}

SendResult sendMail(const SmtpAccount& account, const MailMessage& m, const TransferProgress& progress)
{
    if (!validHost(account.host)) return fail(QStringLiteral("No valid mail server is set."));
    if (account.port <= 0 || account.port > 65535) return fail(QStringLiteral("The mail server's port is not valid."));
    if (!isValidMailAddress(m.from)) return fail(QStringLiteral("The sender address \"%1\" is not valid.").arg(m.from));
    if (m.to.empty()) return fail(QStringLiteral("The message has no recipient."));
    for (const QString& to : m.to)
        if (!isValidMailAddress(to)) return fail(QStringLiteral("The recipient address \"%1\" is not valid.").arg(to));
    if (hasLineBreak(m.subject)) return fail(QStringLiteral("The subject holds a line break."));
    for (const MailAttachment& a : m.attachments)
        if (safeBaseName(a.fileName) != a.fileName || a.contentType.isEmpty() || hasLineBreak(a.contentType))
            return fail(QStringLiteral("The attachment name \"%1\" is not valid.").arg(a.fileName));

    QString why;
    CurlEasy curl = newCurlEasy(&why);
    if (!curl) return fail(why);
    CURL* h = curl.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Only TLS on port 465 uses the smtps scheme. TLS on any other port uses smtp with
    // CURLUSESSL_ALL, so the send fails unless STARTTLS succeeds.
    const bool implicitTls = account.useTLS && account.port == 465;
    QString host = account.host;
    // A colon without a bracket is taken as an IPv6 address, so "::1" becomes "[::1]" and its
    // colons are not read as the port.
    if (host.contains(':') && !host.startsWith('[')) host = "[" + host + "]";
    const QByteArray url =
        QString("%1://%2:%3").arg(implicitTls ? "smtps" : "smtp", host).arg(account.port).toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, account.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, account.transferTimeoutMs);
    curl_easy_setopt(h, CURLOPT_USE_SSL, account.useTLS ? long(CURLUSESSL_ALL) : long(CURLUSESSL_NONE));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);

    const QByteArray user = account.username.toUtf8();
    const QByteArray password = account.password.toUtf8();
    if (!user.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }

    // The envelope sender and recipients go in angle brackets; the To header lists the bare
    // addresses joined by ", ".
    const QByteArray from = "<" + m.from.toUtf8() + ">";
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    CurlSlist recipients;
    QByteArray toHeader;
    for (const QString& to : m.to) {
        appendSlist(recipients, "<" + to.toUtf8() + ">");
        if (!toHeader.isEmpty()) toHeader += ", ";
        toHeader += to.toUtf8();
    }
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());

    // These lines serve both ways of sending: they are joined into the uploaded text, or handed to
    // curl as the top headers of the MIME tree.
    const QList<QByteArray> headerLines = {"Date: " + dateHeader(), "Message-ID: " + messageId(m.from),
                                           "From: " + m.from.toUtf8(), "To: " + toHeader,
                                           "Subject: " + encodeHeaderText(m.subject)};
    CurlSlist headers;
    for (const QByteArray& line : headerLines) appendSlist(headers, line);

    const QByteArray body = toCrlf(m.body);
    // A text alone is the message's one part: text/plain, no multipart
    // around it.
    UploadSource upload;
    // Both trees are made before either branch runs, so a failed allocation ends the send before
    // any part is built.
    CurlMime mime(curl_mime_init(h));
    CurlMime alt(curl_mime_init(h));
    if (!mime || !alt) return fail(QStringLiteral("Out of memory building the message."));
    // Headers, MIME lines and the quoted-printable body go out as one buffer, with its size given
    // to curl.
    if (!m.html && m.attachments.empty()) {
        upload.data = headerLines.join("\r\n") +
                      "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                      "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
                      quotedPrintable(body);
        // A text that does not end its last line ends with a soft break, so
        // that the line end closing the message is not read into the text.
        if (!body.endsWith('\n')) upload.data += "=\r\n";
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, readUpload);
        curl_easy_setopt(h, CURLOPT_READDATA, &upload);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
    } else if (!m.html) {
        // multipart/mixed { plain, attachments }: one level.
        curl_mimepart* part = curl_mime_addpart(mime.get());
        // The text is the first part of the mixed tree, marked inline, and the attachments added
        // below follow it.
        curl_mime_data(part, body.constData(), size_t(body.size()));
        curl_mime_type(part, "text/plain; charset=UTF-8");
        curl_mime_encoder(part, "quoted-printable");
        CurlSlist inlineHeader;
        appendSlist(inlineHeader, "Content-Disposition: inline");
        // release() hands the header list to the part; the last argument 1 lets curl free it with
        // the part.
        curl_mime_headers(part, inlineHeader.release(), 1);
    }
    // multipart/mixed { multipart/alternative { html, plain }, attachments }.
    // The plain part comes last among the alternatives so that readers that
    // prefer the richer form still show the text when the HTML is empty.
    if (m.html) {
        {
            const QByteArray html = toCrlf(*m.html);
            curl_mimepart* part = curl_mime_addpart(alt.get());
            curl_mime_data(part, html.constData(), size_t(html.size()));
            curl_mime_type(part, "text/html; charset=UTF-8");
            curl_mime_encoder(part, "quoted-printable");
        }
        {
            curl_mimepart* part = curl_mime_addpart(alt.get());
            curl_mime_data(part, body.constData(), size_t(body.size()));
            curl_mime_type(part, "text/plain; charset=UTF-8");
            curl_mime_encoder(part, "quoted-printable");
        }
        curl_mimepart* altPart = curl_mime_addpart(mime.get());
        // On success altPart owns the alternative tree, so alt lets go of it. On failure alt still
        // frees the tree on return.
        if (curl_mime_subparts(altPart, alt.get()) != CURLE_OK)
            return fail(QStringLiteral("Could not build the message."));
        (void)alt.release();  // now owned by mime
        curl_mime_type(altPart, "multipart/alternative");
        CurlSlist inlineHeader;
        appendSlist(inlineHeader, "Content-Disposition: inline");
        curl_mime_headers(altPart, inlineHeader.release(), 1);
    }

    // Each attachment becomes a base64 part of the top tree with its file name and type. The plain
    // upload branch runs only when there are none.
    for (const MailAttachment& a : m.attachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_data(part, a.data.constData(), size_t(a.data.size()));
        curl_mime_filename(part, a.fileName.toUtf8().constData());
        curl_mime_type(part, a.contentType.toUtf8().constData());
        curl_mime_encoder(part, "base64");
    }
    // An empty upload buffer marks the MIME way; the header lines then become the message's top
    // headers.
    if (upload.data.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
    }

    bool allSent = false;
    const CURLcode rc = performTransfer(h, progress, &allSent);
    // When allSent is set, a stop is reported as a failure saying the message may have gone out,
    // not as a cancel.
    if (rc == CURLE_ABORTED_BY_CALLBACK && allSent)
        return fail(QStringLiteral("Stopped after the whole message had gone to the mail server at %1, before "
                                   "the server confirmed it: the message may have been sent.")
                        .arg(hostPortText(account.host, account.port)));
    if (rc == CURLE_ABORTED_BY_CALLBACK) return {false, QStringLiteral("Cancelled: the message was not sent."), true};
    if (rc != CURLE_OK) {
        QString text = transferFailureText(h, rc, errorBuffer, serverAt("mail server", account.host, account.port));
        // The password is masked in the error text, as SendResult requires.
        if (!password.isEmpty()) text.replace(QString::fromUtf8(password), "****");
        return fail("Can not send the message. " + text);
    }
    return {true, {}};
}

}  // namespace tavo::net
