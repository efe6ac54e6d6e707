#include "exchange/XmlParserElement.h"

#include "platform/fs/KeptFiles.h"
#include "platform/text/OutsideText.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr std::size_t kOutputChunk = 64 * 1024;
// The first block of a document's element store; later blocks grow.
constexpr std::size_t kFirstStoreBlock = 64 * 1024;
// The most children the reader makes room for ahead.
constexpr std::size_t kMaxChildGuess = 64;
// A streamed file is read in pieces of this size, and the pages read are
// given back in steps of it. Small pieces keep the window of pages the
// reader fills over and over small: every fresh page costs a fault, and
// more read calls cost next to nothing.
constexpr std::size_t kStreamChunk = std::size_t(256) * 1024;
// The room a streamed file may grow into while it is read.
constexpr std::size_t kStreamSlack = std::size_t(64) * 1024 * 1024;

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isNameByte(char c) { return isLetter(c) || c == '_'; }
bool isBlank(char c) { return c == '\t' || c == '\r' || c == ' '; }
bool isSpecial(char c) { return c == '<' || c == '>' || c == '&' || c == '\'' || c == '"'; }
bool isTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

// The text without the bytes 0 to 32 at either end.
std::string_view trimmed(std::string_view text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Sets text to the bytes with each CR LF as one LF.
void assignLines(std::string& text, std::string_view bytes)
{
    if (bytes.find("\r\n") == std::string_view::npos) {
        text.assign(bytes);
        return;
    }
    text.clear();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
            text.push_back(bytes[i]);
}

// An attribute value between its double quotes. A double quote or a
// backslash in the value goes out behind a backslash, as the reader expects,
// so that every value reads back as it was.
void writeValue(XmlOutput& out, const std::string& value)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '"' || value[i] == '\\') {
            out.Put(std::string_view(value).substr(start, i - start));
            out.Put('\\');
            start = i;
        }
    }
    out.Put(std::string_view(value).substr(start));
}

void reportProgress(const TProgressEvent* progress, TProgressInfo& info, void* sender, int kind, unsigned count)
{
    info = TProgressInfo{};
    info.Sender = sender;
    info.Kind = kind;
    info.Count = count;
    (*progress)(nullptr, &info);
}

// Where a document's element store and the reader's copy of a file take
// their memory. Large blocks are mapped straight from the system and asked
// for as huge pages: the tree of a large file then costs hundreds of page
// faults rather than hundreds of thousands. Small blocks come from the heap.
class BlockSource : public std::pmr::memory_resource {
public:
    static BlockSource& instance()
    {
        static BlockSource source;
        return source;
    }

private:
    static constexpr std::size_t kHugePage = std::size_t(2) * 1024 * 1024;

    static std::size_t mappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

    void* do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        if (bytes < kHugePage)
            return ::operator new(bytes, std::align_val_t(alignment));
        void* p = ::mmap(nullptr, mappedSize(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        ::madvise(p, mappedSize(bytes), MADV_HUGEPAGE);  // a hint; without it the pages are small
        return p;
    }

    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override
    {
        if (bytes < kHugePage)
            ::operator delete(p, std::align_val_t(alignment));
        else
            ::munmap(p, mappedSize(bytes));
    }

    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

}  // namespace

// ---------------------------------------------------------------- output

void XmlOutput::Put(std::string_view bytes)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            m_Buffer.append(bytes.substr(start, i - start));
            m_Buffer.append("\r\n");
            start = i + 1;
        }
    }
    m_Buffer.append(bytes.substr(start));
    if (m_Fd >= 0 && m_Buffer.size() >= kOutputChunk)
        Flush();
}

void XmlOutput::Put(char byte)
{
    Put(std::string_view(&byte, 1));
}

bool XmlOutput::Flush()
{
    if (m_Fd < 0)
        return !m_Failed;
    std::size_t done = 0;
    while (!m_Failed && done < m_Buffer.size()) {
        ssize_t n = ::write(m_Fd, m_Buffer.data() + done, m_Buffer.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            m_Failed = true;
        else
            done += std::size_t(n);
    }
    m_Buffer.clear();
    return !m_Failed;
}

// ---------------------------------------------------------------- element

VESKXmlParser::Element::Element(VESKXmlParser* document, std::string_view name, int level)
    : m_Parser(document),
      m_Attributes(&document->m_Store),
      m_Children(&document->m_Store),
      m_Name(name),
      m_Level(level)
{
}

void VESKXmlParser::Element::reuse(std::string_view name, int level)
{
    // The attributes go to the document's spares, for the next elements.
    for (Attribute* a : m_Attributes) m_Parser->m_SpareAttributes.push_back(a);
    m_Attributes.clear();
    m_Children.clear();
    m_Text.clear();
    m_Name.assign(name);
    m_Level = level;
}

VESKXmlParser::Element::~Element()
{
    for (Attribute* a : m_Attributes) std::destroy_at(a);
}

VESKXmlParser::Element::Attribute* VESKXmlParser::Element::appendAttribute(std::string_view name,
                                                                         std::string_view value)
{
    auto& spares = m_Parser->m_SpareAttributes;
    if (!spares.empty()) {
        Attribute* a = spares.back();
        a->assign(name, value);
        m_Attributes.push_back(a);
        spares.pop_back();
        return a;
    }
    void* place = m_Parser->m_Store.allocate(sizeof(Attribute), alignof(Attribute));
    Attribute* a = new (place) Attribute(name, value);
    try {
        m_Attributes.push_back(a);
    } catch (...) {
        std::destroy_at(a);  // the place stays unused in the store
        throw;
    }
    return a;
}

VESKXmlParser::Element* VESKXmlParser::Element::AddChild(const std::string& name)
{
    try {
        return m_Parser->addElement(m_Children, name, m_Level + 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

VESKXmlParser::Element::Attribute* VESKXmlParser::Element::AddAttribute(const std::string& name,
                                                                      const std::string& value)
{
    try {
        return appendAttribute(name, value);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int VESKXmlParser::Element::FindChild(const std::string& name) const
{
    for (std::size_t i = 0; i < m_Children.size(); ++i)
        if (m_Children[i]->m_Name == name)
            return int(i);
    return -1;
}

int VESKXmlParser::Element::FindAttribute(const std::string& name) const
{
    for (std::size_t i = 0; i < m_Attributes.size(); ++i)
        if (m_Attributes[i]->GetName() == name)
            return int(i);
    return -1;
}

VESKXmlParser::Element::Attribute* VESKXmlParser::Element::GetAttribute(unsigned index) const
{
    // The attributes are the element's own; a const element hands them out
    // as the interface asks.
    return index < m_Attributes.size() ? m_Attributes[index] : nullptr;
}

VESKXmlParser::Element* VESKXmlParser::Element::GetChild(unsigned index) const
{
    return index < m_Children.size() ? m_Children[index] : nullptr;
}

unsigned VESKXmlParser::Element::CountDescendants() const
{
    unsigned count = 0;
    std::vector<const Element*> pending{this};
    while (!pending.empty()) {
        const Element* e = pending.back();
        pending.pop_back();
        count += unsigned(e->m_Children.size());
        pending.insert(pending.end(), e->m_Children.begin(), e->m_Children.end());
    }
    return count;
}

void VESKXmlParser::Element::WriteText(XmlOutput& out) const
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < m_Text.size(); ++i) {
        if (isSpecial(m_Text[i])) {
            out.Put(std::string_view(m_Text).substr(start, i - start));
            out.Put(m_Parser->Translate(std::string(1, m_Text[i])));
            start = i + 1;
        }
    }
    out.Put(std::string_view(m_Text).substr(start));
}

bool VESKXmlParser::Element::Write(XmlOutput& out, int depth) const
{
    return writeTree(out, depth, nullptr) != 0;
}

int VESKXmlParser::Element::WriteWithProgress(XmlOutput& out, int depth, const TProgressEvent& progress) const
{
    return writeTree(out, depth, progress ? &progress : nullptr);
}

void VESKXmlParser::Element::writeHead(XmlOutput& out, int depth, bool hasChildren) const
{
    const std::string indent(std::size_t(depth), '\t');
    out.Put(indent);
    out.Put('<');
    out.Put(m_Name);
    for (const Attribute* a : m_Attributes) {
        out.Put(' ');
        out.Put(a->GetName());
        out.Put("=\"");
        writeValue(out, a->GetValue());
        out.Put('"');
    }
    out.Put('>');
    if (hasChildren)
        out.Put('\n');
    if (!m_Text.empty()) {
        if (hasChildren)
            out.Put(indent);
        WriteText(out);
        if (hasChildren)
            out.Put('\n');
    }
}

void VESKXmlParser::Element::writeTail(XmlOutput& out, int depth, std::string_view name, bool hasChildren)
{
    if (hasChildren)
        out.Put(std::string(std::size_t(depth), '\t'));
    out.Put("</");
    out.Put(name);
    out.Put(">\n");
}

int VESKXmlParser::Element::writeTree(XmlOutput& out, int depth, const TProgressEvent* progress) const
{
    if (depth < 0 || depth >= kMaxDepth)
        return 0;
    if (progress) {
        TProgressInfo info;
        reportProgress(progress, info, const_cast<Element*>(this), 1, 0);
        if (info.Abort == 1)
            return 0;
    }
    const bool hasChildren = !m_Children.empty();
    writeHead(out, depth, hasChildren);
    for (const Element* child : m_Children)
        if (child->writeTree(out, depth + 1, progress) == 0)
            return 0;
    writeTail(out, depth, m_Name, hasChildren);
    return 1;
}

// ---------------------------------------------------------------- document

VESKXmlParser::VESKXmlParser() : m_Store(kFirstStoreBlock, &BlockSource::instance())
{
    m_Entities = {
        {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"apos", "'"}, {"quot", "\""},
        {"<", "&lt;"}, {">", "&gt;"}, {"&", "&amp;"}, {"'", "&apos;"}, {"\"", "&quot;"},
    };
    m_Buffer.reserve(256);
    m_OpenElements.reserve(std::size_t(kMaxDepth));
}

VESKXmlParser::~VESKXmlParser()
{
    Clear();
}

// Every element is in the tree, so walking it reaches each one: destroy them
// one by one from a list of those still to do (no recursion, so any depth is
// safe), then give the whole store back at once.
void VESKXmlParser::Clear()
{
    m_ExactTexts = false;
    m_OpenElements.clear();
    std::vector<Element*> pending(m_Elements.begin(), m_Elements.end());
    pending.insert(pending.end(), m_Spare.begin(), m_Spare.end());
    m_Spare.clear();
    for (Element::Attribute* a : m_SpareAttributes) std::destroy_at(a);
    m_SpareAttributes.clear();
    m_Elements.clear();
    while (!pending.empty()) {
        Element* e = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), e->m_Children.begin(), e->m_Children.end());
        std::destroy_at(e);
    }
    m_Store.release();
}

VESKXmlParser::Element* VESKXmlParser::addElement(std::pmr::vector<Element*>& list, std::string_view name, int level)
{
    // A streamed document reuses the elements it forgot. Should anything
    // fail, the place stays unused in the store.
    Element* e = nullptr;
    if (!m_Spare.empty()) {
        e = m_Spare.back();
        m_Spare.pop_back();
        try {
            e->reuse(name, level);
            list.push_back(e);
        } catch (...) {
            m_Spare.push_back(e);
            throw;
        }
        return e;
    }
    e = new (m_Store.allocate(sizeof(Element), alignof(Element))) Element(this, name, level);
    try {
        list.push_back(e);
    } catch (...) {
        std::destroy_at(e);
        throw;
    }
    return e;
}

VESKXmlParser::Element* VESKXmlParser::OpenElement(const std::string& name)
{
    return pushElement(name);
}

VESKXmlParser::Element* VESKXmlParser::pushElement(std::string_view name)
{
    Element* e = m_OpenElements.empty()
        ? addElement(m_Elements, name, 0)
        : addElement(m_OpenElements.back()->m_Children, name, int(m_OpenElements.size()));
    m_OpenElements.push_back(e);
    return e;
}

VESKXmlParser::Element* VESKXmlParser::GetElement(unsigned index) const
{
    return index < m_Elements.size() ? m_Elements[index] : nullptr;
}

std::string VESKXmlParser::Translate(const std::string& key) const
{
    auto it = m_Entities.find(key);
    return it != m_Entities.end() ? it->second : key;
}

unsigned VESKXmlParser::CountElements() const
{
    unsigned count = 0;
    for (const auto& root : m_Elements)
        count += 1 + root->CountDescendants();
    return count;
}

// ---------------------------------------------------------------- writer

bool VESKXmlParser::writeDocument(XmlOutput& out, const TProgressEvent* progress)
{
    out.Put(kDeclaration);
    if (m_ExactTexts) {
        out.Put(kExactTextsInstruction);
        out.Put('\n');
    }
    TProgressInfo info;
    if (progress)
        reportProgress(progress, info, this, 0, CountElements());
    for (const auto& root : m_Elements) {
        if (progress) {
            reportProgress(progress, info, this, 1, 0);
            if (info.Abort == 1)
                return false;
        }
        if (root->writeTree(out, 0, progress) == 0)
            return false;
    }
    return out.Flush();
}

bool VESKXmlParser::WriteToString(std::string& out) const
{
    XmlOutput sink;
    bool ok = const_cast<VESKXmlParser*>(this)->writeDocument(sink, nullptr);
    out = sink.Bytes();
    return ok;
}

bool VESKXmlParser::writeFile(const std::string& fileName, const std::function<bool(XmlOutput&)>& write)
{
    if (fileName.empty())
        return false;
    // Written beside the target, then renamed over it (synced with its
    // folder): the target is either the old file or the complete new one,
    // never a part. The temporary is marked as the program's own while it
    // is written, so that one a kill left goes at the next start.
    const QFileInfo target(QString::fromStdString(fileName));
    const tavo::KeptFolder folder = tavo::KeptFolder::at(target.absolutePath(), false);
    const auto temp = tavo::KeptTemporary::make(folder, target.fileName(), QString(), nullptr);
    const int fd = temp ? temp->openToWrite(nullptr) : -1;
    if (fd < 0)
        return false;
    m_FileName = fileName;

    XmlOutput out(fd);
    bool ok = write(out) && out.Flush();
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // A file it replaces keeps its mode; a new one gets the usual mode.
    return ok && temp->place(target.fileName(), nullptr, tavo::KeptFolder::Mode::OfReplacedOrUsual);
}

bool VESKXmlParser::Save(const std::string& fileName)
{
    return writeFile(fileName, [this](XmlOutput& out) { return writeDocument(out, nullptr); });
}

bool VESKXmlParser::SaveStreamed(const std::string& fileName, const std::function<bool(XmlStreamWriter&)>& write)
{
    return writeFile(fileName, [&](XmlOutput& out) {
        XmlStreamWriter writer(out, m_ExactTexts);
        return write(writer) && writer.Depth() == 0;
    });
}

bool VESKXmlParser::SaveTo(int fd)
{
    XmlOutput out(fd);
    return writeDocument(out, nullptr) && out.Flush();
}

bool VESKXmlParser::SaveStreamedTo(int fd, const std::function<bool(XmlStreamWriter&)>& write)
{
    XmlOutput out(fd);
    XmlStreamWriter writer(out, m_ExactTexts);
    return write(writer) && writer.Depth() == 0 && out.Flush();
}

bool VESKXmlParser::SaveToCurrentFile()
{
    return Save(m_FileName);
}

bool VESKXmlParser::SaveWithProgress(const std::string& fileName, const TProgressEvent& progress)
{
    return writeFile(fileName, [&](XmlOutput& out) { return writeDocument(out, progress ? &progress : nullptr); });
}

// ---------------------------------------------------------------- reader

bool VESKXmlParser::Load(const std::string& fileName)
{
    Clear();
    int fd = tavo::openToRead(QString::fromStdString(fileName), O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_File = ::fdopen(fd, "rb");
    if (!m_File) {
        ::close(fd);
        return false;
    }
    if (std::size_t(st.st_size) > kMaxFileSize) {
        std::fclose(m_File);
        m_File = nullptr;
        m_FileName = fileName;
        Raise(9, "[Parser Error]" + m_FileName + ": the file is larger than "
                     + std::to_string(kMaxFileSize / (1024 * 1024)) + " MB");
    }
    std::pmr::string bytes(&BlockSource::instance());
    bool ok = true;
    try {
        bytes.resize(std::size_t(st.st_size));
        std::size_t got = std::fread(bytes.data(), 1, bytes.size(), m_File);
        ok = !std::ferror(m_File);
        bytes.resize(got);
        // The file may have grown since it was measured: read on to its end,
        // one byte past the limit at most.
        char chunk[65536];
        while (ok && bytes.size() <= kMaxFileSize) {
            std::size_t n = std::fread(chunk, 1, sizeof chunk, m_File);
            bytes.append(chunk, n);
            if (n < sizeof chunk) {
                ok = !std::ferror(m_File);
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    std::fclose(m_File);
    m_File = nullptr;
    if (!ok)
        return false;
    m_FileName = fileName;
    return LoadFromMemory(bytes);
}

bool VESKXmlParser::Stream(const std::string& fileName, StreamSink& sink)
{
    Clear();
    int fd = tavo::openToRead(QString::fromStdString(fileName), O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Room for the whole file and some growth, reserved but not backed: only
    // the pages between the last given back and the reading point are in
    // memory, and every piece read keeps its address, so the reader's views
    // into the input stay valid.
    const std::size_t room = std::size_t(st.st_size) + kStreamSlack;
    void* base = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_FileName = fileName;
    m_StreamFd = fd;
    m_StreamBase = static_cast<char*>(base);
    m_StreamRoom = room;
    m_Released = 0;
    m_Sink = &sink;
    m_KeepTexts = sink.KeepsTexts();
    m_StreamFailed = false;
    m_Input = std::string_view(m_StreamBase, 0);
    m_Pos = 0;
    struct End {
        VESKXmlParser& p;
        ~End()
        {
            ::close(p.m_StreamFd);
            ::munmap(p.m_StreamBase, p.m_StreamRoom);
            p.m_StreamFd = -1;
            p.m_StreamBase = nullptr;
            p.m_StreamRoom = 0;
            p.m_Sink = nullptr;
            p.m_KeepTexts = true;
            p.m_Input = {};
            p.Clear();
        }
    } end{*this};
    try {
        Parse();
    } catch (const VESKXmlParserError&) {
        if (m_StreamFailed)  // the end came from a failed read
            return false;
        throw;
    }
    return !m_StreamFailed;
}

bool VESKXmlParser::refill()
{
    if (m_StreamFd < 0)
        return false;
    const std::size_t have = m_Input.size();
    const std::size_t want = std::min(kStreamChunk, m_StreamRoom - have);
    if (want == 0)
        return false;
    for (;;) {
        const ssize_t n = ::read(m_StreamFd, m_StreamBase + have, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            m_StreamFailed = true;
        if (n <= 0)
            return false;
        m_Input = std::string_view(m_StreamBase, have + std::size_t(n));
        m_Released = std::max(m_Released, m_Input.size());
        return true;
    }
}

// Between tags nothing refers to the bytes already read: once enough of them
// piled up, the unread rest moves to the front, so that the same pages are
// filled again and again.
void VESKXmlParser::compactInput()
{
    if (m_Pos < 2 * kStreamChunk)
        return;
    const std::size_t rest = m_Input.size() - m_Pos;
    std::memmove(m_StreamBase, m_StreamBase + m_Pos, rest);
    m_Input = std::string_view(m_StreamBase, rest);
    m_Pos = 0;
    // Pages a long text needed beyond the usual window are given back.
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const std::size_t keep = (4 * kStreamChunk + page - 1) / page * page;
    if (m_Released > keep)
        ::madvise(m_StreamBase + keep, m_Released - keep, MADV_DONTNEED);
    m_Released = 0;
}

bool VESKXmlParser::LoadFromMemory(std::string_view bytes)
{
    Clear();
    if (bytes.size() > kMaxFileSize)
        Raise(9, "[Parser Error]" + m_FileName + ": the file is larger than "
                     + std::to_string(kMaxFileSize / (1024 * 1024)) + " MB");
    m_Input = bytes;
    m_Pos = 0;
    m_ElementsRead = 0;
    try {
        Parse();
    } catch (...) {
        m_Input = {};
        throw;
    }
    m_Input = {};
    return true;
}

inline bool VESKXmlParser::nextByte(char& c)
{
    if (m_Pos >= m_Input.size() && !refill())
        return false;
    c = m_Input[m_Pos++];
    return true;
}

// Steps over the bytes from the current position on that accept() takes
// and returns them.
template <typename Accept>
inline std::string_view VESKXmlParser::takeWhile(Accept accept)
{
    const std::size_t start = m_Pos;
    std::size_t end = start;
    for (;;) {
        // Held apart from the members, so that the loop keeps them in registers.
        const char* const data = m_Input.data();
        const std::size_t size = m_Input.size();
        while (end < size && accept(data[end]))
            ++end;
        if (end < size || !refill())
            break;
    }
    m_Pos = end;
    return m_Input.substr(start, end - start);
}

void VESKXmlParser::Raise(int number, const std::string& message) const
{
    throw VESKXmlParserError(number, m_Line, message);
}

void VESKXmlParser::RaiseUnexpected(char byte) const
{
    Raise(1, "[Parser Error]" + m_FileName + "(" + std::to_string(m_Line) + "): Unexpected '" + quotedOutsideByte(byte)
                 + "' encountered.");
}

void VESKXmlParser::RaiseTagMismatch(const std::string& expected, const std::string& got) const
{
    Raise(2, "[Parser Error]" + m_FileName + "(" + std::to_string(m_Line) + "): expected tag '" + expected
                 + "' got tag '" + got + "'");
}

void VESKXmlParser::RaiseTermination() const
{
    throw VESKXmlParserError(4, m_Line, "Unexpected file termination", true);
}

void VESKXmlParser::RaiseEndInEndTag() const
{
    const char last = m_Input.empty() ? '<' : m_Input.back();
    throw VESKXmlParserError(1, m_Line, "[Parser Error]" + m_FileName + "(" + std::to_string(m_Line) +
                                            "): Unexpected '" + quotedOutsideByte(last) + "' encountered.",
                             true);
}

void VESKXmlParser::RaiseTooLarge(const std::string& why) const
{
    Raise(10, "[Parser Error]" + m_FileName + "(" + std::to_string(m_Line) + "): the file is too large: " + why);
}

void VESKXmlParser::checkNameLength(std::size_t length) const
{
    if (length > kMaxNameLength)
        Raise(8, "[Parser Error]" + m_FileName + "(" + std::to_string(m_Line) + "): name longer than "
                     + std::to_string(kMaxNameLength) + " bytes");
}

void VESKXmlParser::appendNameBytes(std::string& name, std::string_view bytes) const
{
    checkNameLength(name.size() + bytes.size());
    name.append(bytes);
}

void VESKXmlParser::openParsedElement(std::string_view name)
{
    if (m_OpenElements.size() >= std::size_t(kMaxDepth))
        Raise(7, "[Parser Error]" + m_FileName + "(" + std::to_string(m_Line) + "): elements nested deeper than "
                     + std::to_string(kMaxDepth) + " levels");
    // A tree read whole is bounded; a streamed one forgets its elements.
    if (!m_Sink && ++m_ElementsRead > m_ElementLimit)
        RaiseTooLarge("it holds more than " + std::to_string(m_ElementLimit) + " elements");
    try {
        // Make room for the children of the parent at once, as many as its
        // last sibling had.
        if (!m_OpenElements.empty() && m_OpenElements.back()->m_Children.empty()) {
            Element* parent = m_OpenElements.back();
            parent->m_Children.reserve(std::min(m_ChildGuess[m_OpenElements.size() - 1], kMaxChildGuess));
            // A text among children stands on lines of its own: the lines
            // are no part of it.
            if (m_ExactTexts && !parent->m_Text.empty()) {
                const std::string_view t = trimmed(parent->m_Text);
                if (t.size() != parent->m_Text.size()) parent->m_Text = std::string(t);
            }
        }
        pushElement(name);
    } catch (const std::bad_alloc&) {
        RaiseTooLarge("there is not enough memory to read it");
    }
}

void VESKXmlParser::closeParsedElement()
{
    Element* closed = m_OpenElements.back();
    m_ChildGuess[m_OpenElements.size() - 1] = closed->m_Children.size();
    m_OpenElements.pop_back();
    if (m_Sink)
        forget(closed);
}

void VESKXmlParser::forget(Element* element)
{
    m_Sink->Closed(*element);
    auto& list = m_OpenElements.empty() ? m_Elements : m_OpenElements.back()->m_Children;
    if (!list.empty() && list.back() == element)
        list.pop_back();
    m_Spare.push_back(element);
}

// Between tags, at any depth. The document ends with the input; elements
// still open then mean the file was cut short.
void VESKXmlParser::Parse()
{
    Context context = Context::BetweenTags;
    for (;;) {
        if (context == Context::AfterOpen) {
            context = ParseTag();
            continue;
        }
        char c;
        if (!nextByte(c)) {
            if (!m_OpenElements.empty())
                RaiseTermination();
            return;
        }
        if (c == '\n') {
            ++m_Line;
        } else if (c == '<') {
            context = Context::AfterOpen;
            if (m_StreamFd >= 0)
                compactInput();
        } else if (!isBlank(c)) {
            RaiseUnexpected(c);
        }
    }
}

VESKXmlParser::Context VESKXmlParser::ParseTag()
{
    char c;
    if (!nextByte(c))
        RaiseTermination();
    if (isLetter(c))
        return ParseStartTag();
    switch (c) {
    case '!':
        return ParseDeclaration();
    case '/':
        return ParseEndTag();
    case '?':
        return ParseProcessingInstruction();
    default:
        Raise(3, "XML document is not well-formed");
    }
}

// The name runs from the letter just read; a line break inside it joins its
// parts.
VESKXmlParser::Context VESKXmlParser::ParseStartTag()
{
    const std::size_t start = m_Pos - 1;
    takeWhile(isNameByte);
    std::string_view name = m_Input.substr(start, m_Pos - start);
    checkNameLength(name.size());
    std::string joined;
    char c;
    for (;;) {
        if (!nextByte(c))
            RaiseTermination();
        if (c == '\n') {
            ++m_Line;
            joined.assign(name);
            appendNameBytes(joined, takeWhile(isNameByte));
            name = joined;
        } else if (isBlank(c)) {
            openParsedElement(name);
            return ParseAttributes();
        } else if (c == '/') {
            openParsedElement(name);
            return ParseEmptyElementEnd();
        } else if (c == '>') {
            openParsedElement(name);
            return ParseContent();
        } else {
            RaiseUnexpected(c);
        }
    }
}

// The attributes of a start tag, after the blank behind its name: each is
// name="value", separated by blanks or line breaks.
VESKXmlParser::Context VESKXmlParser::ParseAttributes()
{
    const auto plainValueByte = [](char b) { return b != '\\' && b != '"'; };
    char c;
    for (;;) {
        // The name: letters up to "="; blanks and line breaks among them are
        // passed over, joining its parts.
        std::string_view name = takeWhile(isLetter);
        checkNameLength(name.size());
        std::string joined;
        for (;;) {
            if (!nextByte(c))
                RaiseTermination();
            if (c == '=')
                break;
            if (c == '\n')
                ++m_Line;
            else if (!isBlank(c))
                RaiseUnexpected(c);
            joined.assign(name);
            appendNameBytes(joined, takeWhile(isLetter));
            name = joined;
        }
        // Whatever comes before the opening double quote is passed over.
        takeWhile([](char b) { return b != '"'; });
        if (!nextByte(c))
            RaiseTermination();
        // The value runs to the closing double quote; a backslash takes the
        // byte after it as it is.
        std::string_view value = takeWhile(plainValueByte);
        std::string unescaped;
        for (;;) {
            if (!nextByte(c))
                RaiseTermination();
            if (c == '"')
                break;
            if (!nextByte(c))  // c was the backslash
                RaiseTermination();
            unescaped.assign(value);
            unescaped.push_back(c);
            unescaped.append(takeWhile(plainValueByte));
            value = unescaped;
        }
        try {
            if (m_OpenElements.empty())
                Raise(3, "XML document is not well-formed");
            m_OpenElements.back()->appendAttribute(name, value);
        } catch (const std::bad_alloc&) {
            RaiseTooLarge("there is not enough memory to read it");
        }

        if (!nextByte(c))
            RaiseTermination();
        if (c == '>')
            return ParseContent();
        if (c == '/')
            return ParseEmptyElementEnd();
        if (c == '\n')
            ++m_Line;
        else if (!isBlank(c))
            Raise(3, "XML document is not well-formed");
    }
}

VESKXmlParser::Context VESKXmlParser::ParseEmptyElementEnd()
{
    if (m_Sink && !m_OpenElements.empty())
        m_Sink->Opened(*m_OpenElements.back());
    char c;
    for (;;) {
        if (!nextByte(c))
            RaiseTermination();
        if (c == '>') {
            if (!m_OpenElements.empty())
                closeParsedElement();
            return Context::BetweenTags;
        }
        if (!isBlank(c))
            RaiseUnexpected(c);
    }
}

// The element's text runs to the next "<", trimmed of the bytes 0 to 32 at
// either end (kept where the document keeps its texts exactly, see
// SetExactTexts, until a child shows that the text stands among children). A line break in the file (CR LF, or a lone LF) is one LF in the
// text, which the writer turns back into CR LF.
VESKXmlParser::Context VESKXmlParser::ParseContent()
{
    if (m_Sink && !m_OpenElements.empty())
        m_Sink->Opened(*m_OpenElements.back());
    // Most texts hold no entity: take them straight from the input.
    std::size_t end = m_Pos;
    int lines = 0;
    for (;;) {
        const char* const data = m_Input.data();
        const std::size_t size = m_Input.size();
        while (end < size && data[end] != '<' && data[end] != '&')
            lines += data[end++] == '\n';
        if (end < size || !refill())
            break;
    }
    if (end < m_Input.size() && m_Input[end] == '<') {
        const std::string_view raw = m_Input.substr(m_Pos, end - m_Pos);
        m_Line += lines;
        m_Pos = end + 1;
        if (m_OpenElements.empty())
            Raise(5, "Error: content declared outside of tag element");
        if (m_KeepTexts)
            assignLines(m_OpenElements.back()->m_Text, m_ExactTexts ? raw : trimmed(raw));
        else
            m_OpenElements.back()->m_Text.clear();
        return Context::AfterOpen;
    }

    // Else byte by byte, decoding entities.
    m_Buffer.clear();
    bool lastWasCR = false;
    char c;
    for (;;) {
        if (!nextByte(c))
            RaiseTermination();
        if (c == '<') {
            if (m_OpenElements.empty())
                Raise(5, "Error: content declared outside of tag element");
            m_OpenElements.back()->m_Text.assign(m_ExactTexts ? std::string_view(m_Buffer) : trimmed(m_Buffer));
            return Context::AfterOpen;
        }
        if (c == '&') {
            const std::string_view entity = takeWhile([](char b) { return b != ';'; });
            checkNameLength(entity.size());
            if (!nextByte(c))
                RaiseTermination();
            m_Buffer.append(Translate(std::string(entity)));
            lastWasCR = false;
        } else if (c == '\n') {
            ++m_Line;
            if (lastWasCR)
                m_Buffer.back() = '\n';
            else
                m_Buffer.push_back('\n');
            lastWasCR = false;
        } else {
            m_Buffer.push_back(c);
            lastWasCR = c == '\r';
        }
    }
}

VESKXmlParser::Context VESKXmlParser::ParseEndTag()
{
    const std::string_view name = takeWhile(isNameByte);
    checkNameLength(name.size());
    char c;
    if (!nextByte(c))
        RaiseEndInEndTag();
    if (c != '>')
        RaiseUnexpected(c);
    if (m_OpenElements.empty())
        RaiseUnexpected('>');
    Element* open = m_OpenElements.back();
    // A streamed element is gone once closed: compare before.
    if (m_Sink && open->m_Name != name)
        RaiseTagMismatch(open->m_Name, std::string(name));
    closeParsedElement();
    if (!m_Sink && open->m_Name != name)
        RaiseTagMismatch(open->m_Name, std::string(name));
    return Context::BetweenTags;
}

VESKXmlParser::Context VESKXmlParser::ParseDeclaration()
{
    char c;
    for (;;) {
        if (!nextByte(c))
            RaiseTermination();
        if (c == '>')
            return Context::BetweenTags;
        if (c == '\n') {
            ++m_Line;
        } else if (c == '-') {
            if (!nextByte(c))
                RaiseTermination();
            if (c == '-')
                return ParseComment();
        }
    }
}

VESKXmlParser::Context VESKXmlParser::ParseComment()
{
    int dashes = 0;
    char c;
    for (;;) {
        if (!nextByte(c))
            RaiseTermination();
        if (dashes == 2) {
            if (c != '>')
                RaiseUnexpected(c);
            return Context::BetweenTags;
        }
        dashes = c == '-' ? dashes + 1 : 0;
    }
}

VESKXmlParser::Context VESKXmlParser::ParseProcessingInstruction()
{
    const std::string_view body = takeWhile([](char b) { return b != '?'; });
    // "<?" and "?>" around it.
    const std::string_view exact = kExactTextsInstruction.substr(2, kExactTextsInstruction.size() - 4);
    const bool saysExact = body == exact;
    char c;
    if (!nextByte(c))  // the "?"
        RaiseTermination();
    if (!nextByte(c))
        RaiseTermination();
    if (c != '>')
        Raise(6, "Expected '>' got '" + quotedOutsideByte(c) + "'");
    if (saysExact)
        m_ExactTexts = true;
    return Context::BetweenTags;
}

// ---------------------------------------------------------------- streamed writer

XmlStreamWriter::XmlStreamWriter(XmlOutput& out, bool exactTexts) : m_Out(out)
{
    m_Out.Put(kDeclaration);
    if (exactTexts) {
        m_Out.Put(VESKXmlParser::kExactTextsInstruction);
        m_Out.Put('\n');
    }
}

bool XmlStreamWriter::Open(const VESKXmlParser::Element& head)
{
    if (Depth() >= VESKXmlParser::kMaxDepth - 1)
        return false;
    head.writeHead(m_Out, Depth(), true);
    m_Open.push_back(head.GetName());
    return !m_Out.Failed();
}

bool XmlStreamWriter::Write(const VESKXmlParser::Element& element)
{
    return element.Write(m_Out, Depth()) && !m_Out.Failed();
}

void XmlStreamWriter::Close()
{
    if (m_Open.empty())
        return;
    const std::string name = std::move(m_Open.back());
    m_Open.pop_back();
    VESKXmlParser::Element::writeTail(m_Out, Depth(), name, true);
}

}  // namespace tavo
