// GMime's headers come before any Qt header: glib's use a member named like
// one of Qt's keywords.
#include <gmime/gmime.h>

#include "platform/lib/OnDemand.h"
#include "platform/net/MailReader.h"

// GMime (and GObject with it) is opened on the first message read (see
// OnDemand.h).
namespace {
// Each define below sends a GMime or GObject call through TAVO_ON_DEMAND with the library that
// holds it, so the code further down reads as direct calls.
constexpr char kGMimeLibrary[] = TAVO_SONAME_GMIME;
constexpr char kGObjectLibrary[] = TAVO_SONAME_GOBJECT;
}  // namespace
#define TAVO_GMIME(name) TAVO_ON_DEMAND(kGMimeLibrary, name)
#define g_mime_data_wrapper_write_to_stream TAVO_GMIME(g_mime_data_wrapper_write_to_stream)
#define g_mime_init TAVO_GMIME(g_mime_init)
#define g_mime_message_foreach TAVO_GMIME(g_mime_message_foreach)
#define g_mime_message_get_from TAVO_GMIME(g_mime_message_get_from)
#define g_mime_message_get_subject TAVO_GMIME(g_mime_message_get_subject)
#define g_mime_parser_construct_message TAVO_GMIME(g_mime_parser_construct_message)
#define g_mime_parser_new_with_stream TAVO_GMIME(g_mime_parser_new_with_stream)
#define g_mime_part_get_content TAVO_GMIME(g_mime_part_get_content)
#define g_mime_part_get_filename TAVO_GMIME(g_mime_part_get_filename)
#define g_mime_part_get_type TAVO_GMIME(g_mime_part_get_type)
#define g_mime_stream_mem_get_byte_array TAVO_GMIME(g_mime_stream_mem_get_byte_array)
#define g_mime_stream_mem_get_type TAVO_GMIME(g_mime_stream_mem_get_type)
#define g_mime_stream_mem_new TAVO_GMIME(g_mime_stream_mem_new)
#define g_mime_stream_mem_new_with_buffer TAVO_GMIME(g_mime_stream_mem_new_with_buffer)
#define internet_address_list_get_address TAVO_GMIME(internet_address_list_get_address)
#define internet_address_list_length TAVO_GMIME(internet_address_list_length)
#define internet_address_mailbox_get_addr TAVO_GMIME(internet_address_mailbox_get_addr)
#define internet_address_mailbox_get_type TAVO_GMIME(internet_address_mailbox_get_type)
#define g_object_unref TAVO_ON_DEMAND(kGObjectLibrary, g_object_unref)
#define g_type_check_instance_cast TAVO_ON_DEMAND(kGObjectLibrary, g_type_check_instance_cast)
#define g_type_check_instance_is_a TAVO_ON_DEMAND(kGObjectLibrary, g_type_check_instance_is_a)

#include <mutex>

namespace tavo::net {

namespace {

// 64 << 20 is 67108864 bytes; a larger message is refused before GMime is even looked for.
constexpr qsizetype kMaxMessageBytes = qsizetype(64) << 20;
// Parts beyond this count are skipped without an error.
constexpr std::size_t kMaxAttachments = 100;

// Holds one GObject reference and drops it on scope exit; a null pointer is allowed, and copying
// is deleted so each reference is dropped once.
template <typename T>
struct GObjectRef {
    T* p = nullptr;
    explicit GObjectRef(T* o) : p(o) {}
    ~GObjectRef()
    {
        if (p) g_object_unref(p);
    }
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
};

// Called by g_mime_message_foreach with the ReceivedMail as data. Only leaf parts with a file name
// and content are taken; a part whose content cannot be written out is skipped, and one with no
// byte array gets an empty body.
void collectAttachment(GMimeObject*, GMimeObject* part, gpointer data)
{
    auto& mail = *static_cast<ReceivedMail*>(data);
    if (!GMIME_IS_PART(part) || mail.attachments.size() >= kMaxAttachments) return;
    const char* name = g_mime_part_get_filename(GMIME_PART(part));
    if (!name) return;
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
    if (!content) return;
    GObjectRef<GMimeStream> out(g_mime_stream_mem_new());
    // Writing the content into a memory stream yields its decoded bytes; a negative result means
    // the write failed.
    if (g_mime_data_wrapper_write_to_stream(content, out.p) < 0) return;
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.p));
    ReceivedAttachment a;
    a.fileName = QString::fromUtf8(name);
    if (bytes) a.body = QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
    mail.attachments.push_back(std::move(a));
}

}  // namespace

bool readMail(const QByteArray& raw, ReceivedMail& mail, QString* error)
{
    // Reset first, so a failed read leaves mail empty.
    mail = ReceivedMail();
    const auto failWith = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (raw.size() > kMaxMessageBytes) return failWith(QStringLiteral("The message is too large to read."));
    // ondemand::available fills error itself when GMime cannot be opened.
    if (!ondemand::available(kGMimeLibrary, error)) return false;
    static std::once_flag once;
    // g_mime_init runs once per process, even with several threads reading at once, and only after
    // the library is known to be there.
    std::call_once(once, [] { g_mime_init(); });

    GObjectRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(raw.constData(), size_t(raw.size())));
    // Declared in this order so they are released in reverse: message, then parser, then stream.
    GObjectRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.p));
    GObjectRef<GMimeMessage> message(g_mime_parser_construct_message(parser.p, nullptr));
    if (!message.p) return failWith(QStringLiteral("The message cannot be read."));

    if (const char* subject = g_mime_message_get_subject(message.p)) mail.subject = QString::fromUtf8(subject);
    if (InternetAddressList* from = g_mime_message_get_from(message.p)) {
        // Stops at the first address that is a mailbox; group entries before it are passed over.
        for (int i = 0; i < internet_address_list_length(from) && mail.fromAddress.isEmpty(); ++i) {
            InternetAddress* a = internet_address_list_get_address(from, i);
            if (INTERNET_ADDRESS_IS_MAILBOX(a))
                mail.fromAddress = QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
        }
    }
    g_mime_message_foreach(message.p, &collectAttachment, &mail);
    return true;
}

}  // namespace tavo::net
