#include "exchange/XmlParserElement.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr std::size_t kOutputChunk = 64 * 1024;

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isBlank(char c) { return c == '\t' || c == '\r' || c == ' '; }
bool isSpecial(char c) { return c == '<' || c == '>' || c == '&' || c == '\'' || c == '"'; }
bool isTrimmed(char c) { return static_cast<unsigned char>(c) <= 32; }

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

// The permission bits a newly created file gets from this process.
mode_t newFileMode()
{
    mode_t mask = 077;  // private when the mask cannot be read
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, "Umask:", 6) == 0) {
                mask = mode_t(std::strtoul(line + 6, nullptr, 8)) & 0777;
                break;
            }
        }
        std::fclose(f);
    }
    return 0666 & ~mask;
}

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

VESKXmlParser::Element::Element(VESKXmlParser* document, std::string name, int level)
    : m_Parser(document), m_Name(std::move(name)), m_Level(level)
{
}

VESKXmlParser::Element::~Element()
{
    m_Attributes.clear();
    // Take the subtree apart level by level instead of letting each child's
    // destructor recurse into its own children.
    std::vector<std::unique_ptr<Element>> pending = std::move(m_Children);
    while (!pending.empty()) {
        std::unique_ptr<Element> e = std::move(pending.back());
        pending.pop_back();
        for (auto& child : e->m_Children)
            pending.push_back(std::move(child));
        e->m_Children.clear();
    }
}

VESKXmlParser::Element* VESKXmlParser::Element::AddChild(const std::string& name)
{
    try {
        m_Children.push_back(std::make_unique<Element>(m_Parser, name, m_Level + 1));
        return m_Children.back().get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

VESKXmlParser::Element::Attribute* VESKXmlParser::Element::AddAttribute(const std::string& name,
                                                                      const std::string& value)
{
    try {
        m_Attributes.push_back(std::make_unique<Attribute>(name, value));
        return m_Attributes.back().get();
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
    return index < m_Attributes.size() ? m_Attributes[index].get() : nullptr;
}

VESKXmlParser::Element* VESKXmlParser::Element::GetChild(unsigned index) const
{
    return index < m_Children.size() ? m_Children[index].get() : nullptr;
}

unsigned VESKXmlParser::Element::CountDescendants() const
{
    unsigned count = 0;
    std::vector<const Element*> pending{this};
    while (!pending.empty()) {
        const Element* e = pending.back();
        pending.pop_back();
        count += unsigned(e->m_Children.size());
        for (const auto& child : e->m_Children)
            pending.push_back(child.get());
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
    const std::string indent(std::size_t(depth), '\t');
    const bool hasChildren = !m_Children.empty();
    out.Put(indent);
    out.Put('<');
    out.Put(m_Name);
    for (const auto& a : m_Attributes) {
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
    for (const auto& child : m_Children)
        if (child->writeTree(out, depth + 1, progress) == 0)
            return 0;
    if (hasChildren)
        out.Put(indent);
    out.Put("</");
    out.Put(m_Name);
    out.Put(">\n");
    return 1;
}

// ---------------------------------------------------------------- document

VESKXmlParser::VESKXmlParser()
{
    m_Entities = {
        {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"apos", "'"}, {"quot", "\""},
        {"<", "&lt;"}, {">", "&gt;"}, {"&", "&amp;"}, {"'", "&apos;"}, {"\"", "&quot;"},
    };
    m_Buffer.reserve(256);
}

VESKXmlParser::~VESKXmlParser()
{
    Clear();
}

void VESKXmlParser::Clear()
{
    m_OpenElements.clear();
    m_Elements.clear();
}

VESKXmlParser::Element* VESKXmlParser::OpenElement(const std::string& name)
{
    auto element = std::make_unique<Element>(this, name, int(m_OpenElements.size()));
    Element* e = element.get();
    if (m_OpenElements.empty())
        m_Elements.push_back(std::move(element));
    else
        m_OpenElements.back()->m_Children.push_back(std::move(element));
    m_OpenElements.push_back(e);
    return e;
}

VESKXmlParser::Element* VESKXmlParser::GetElement(unsigned index) const
{
    return index < m_Elements.size() ? m_Elements[index].get() : nullptr;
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

bool VESKXmlParser::writeFile(const std::string& fileName, const TProgressEvent* progress)
{
    if (fileName.empty())
        return false;
    // Write beside the target, then rename over it: the target is either the
    // old file or the complete new one, never a part.
    std::string tempName = fileName + ".XXXXXX";
    int fd = ::mkstemp(tempName.data());
    if (fd < 0)
        return false;
    struct stat st;
    mode_t mode = ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : newFileMode();
    ::fchmod(fd, mode);
    m_FileName = fileName;

    XmlOutput out(fd);
    bool ok = writeDocument(out, progress);
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tempName.c_str(), fileName.c_str()) == 0;
    if (!ok)
        ::unlink(tempName.c_str());
    return ok;
}

bool VESKXmlParser::Save(const std::string& fileName)
{
    return writeFile(fileName, nullptr);
}

bool VESKXmlParser::SaveToCurrentFile()
{
    return Save(m_FileName);
}

bool VESKXmlParser::SaveWithProgress(const std::string& fileName, const TProgressEvent& progress)
{
    return writeFile(fileName, progress ? &progress : nullptr);
}

// ---------------------------------------------------------------- reader

bool VESKXmlParser::Load(const std::string& fileName)
{
    Clear();
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
    std::string bytes;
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

bool VESKXmlParser::LoadFromMemory(std::string_view bytes)
{
    Clear();
    if (bytes.size() > kMaxFileSize)
        Raise(9, "[Parser Error]" + m_FileName + ": the file is larger than "
                     + std::to_string(kMaxFileSize / (1024 * 1024)) + " MB");
    m_Input = bytes;
    m_Pos = 0;
    try {
        Parse();
    } catch (...) {
        m_Input = {};
        throw;
    }
    m_Input = {};
    return true;
}

bool VESKXmlParser::nextByte(char& c)
{
    if (m_Pos >= m_Input.size())
        return false;
    c = m_Input[m_Pos++];
    return true;
}

void VESKXmlParser::Raise(int number, const std::string& message) const
{
    throw VESKXmlParserError(number, m_Line, message);
}

void VESKXmlParser::RaiseUnexpected(char byte) const
{
    Raise(1, "[Parser Error]" + m_FileName + "(" + std::to_string(m_Line) + "): Unexpected '" + std::string(1, byte)
                 + "' encountered.");
}

void VESKXmlParser::RaiseTagMismatch(const std::string& expected, const std::string& got) const
{
    Raise(2, "[Parser Error]" + m_FileName + "(" + std::to_string(m_Line) + "): expected tag '" + expected
                 + "' got tag '" + got + "'");
}

void VESKXmlParser::RaiseTermination() const
{
    Raise(4, "Unexpected file termination");
}

void VESKXmlParser::appendNameByte(std::string& name, char c) const
{
    if (name.size() >= kMaxNameLength)
        Raise(8, "[Parser Error]" + m_FileName + "(" + std::to_string(m_Line) + "): name longer than "
                     + std::to_string(kMaxNameLength) + " bytes");
    name.push_back(c);
}

void VESKXmlParser::openParsedElement(const std::string& name)
{
    if (m_OpenElements.size() >= std::size_t(kMaxDepth))
        Raise(7, "[Parser Error]" + m_FileName + "(" + std::to_string(m_Line) + "): elements nested deeper than "
                     + std::to_string(kMaxDepth) + " levels");
    try {
        OpenElement(name);
    } catch (const std::bad_alloc&) {
        Raise(3, "XML document is not well-formed");
    }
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
        if (c == '\n')
            ++m_Line;
        else if (c == '<')
            context = Context::AfterOpen;
        else if (!isBlank(c))
            RaiseUnexpected(c);
    }
}

VESKXmlParser::Context VESKXmlParser::ParseTag()
{
    char c;
    if (!nextByte(c))
        RaiseTermination();
    if (isLetter(c))
        return ParseStartTag(c);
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

VESKXmlParser::Context VESKXmlParser::ParseStartTag(char first)
{
    std::string name(1, first);
    char c;
    for (;;) {
        if (!nextByte(c))
            RaiseTermination();
        if (isLetter(c) || c == '_') {
            appendNameByte(name, c);
        } else if (c == '\n') {
            ++m_Line;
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

VESKXmlParser::Context VESKXmlParser::ParseAttributes()
{
    enum { Name, BeforeValue, Value, Escape, AfterValue } state = Name;
    std::string name, value;
    char c;
    for (;;) {
        if (!nextByte(c))
            RaiseTermination();
        switch (state) {
        case Name:
            if (isLetter(c))
                appendNameByte(name, c);
            else if (c == '=')
                state = BeforeValue;
            else if (c == '\n')
                ++m_Line;
            else if (!isBlank(c))
                RaiseUnexpected(c);
            break;
        case BeforeValue:
            if (c == '"')
                state = Value;
            break;
        case Value:
            if (c == '\\') {
                state = Escape;
            } else if (c == '"') {
                if (m_OpenElements.empty() || !m_OpenElements.back()->AddAttribute(name, value))
                    Raise(3, "XML document is not well-formed");
                name.clear();
                value.clear();
                state = AfterValue;
            } else {
                value.push_back(c);
            }
            break;
        case Escape:
            value.push_back(c);
            state = Value;
            break;
        case AfterValue:
            if (isBlank(c)) {
                state = Name;
            } else if (c == '\n') {
                ++m_Line;
                state = Name;
            } else if (c == '>') {
                return ParseContent();
            } else if (c == '/') {
                return ParseEmptyElementEnd();
            } else {
                Raise(3, "XML document is not well-formed");
            }
            break;
        }
    }
}

VESKXmlParser::Context VESKXmlParser::ParseEmptyElementEnd()
{
    char c;
    for (;;) {
        if (!nextByte(c))
            RaiseTermination();
        if (c == '>') {
            if (!m_OpenElements.empty())
                m_OpenElements.pop_back();
            return Context::BetweenTags;
        }
        if (!isBlank(c))
            RaiseUnexpected(c);
    }
}

// The element's text runs to the next "<". A line break in the file (CR LF,
// or a lone LF) is one LF in the text, which the writer turns back into CR LF.
VESKXmlParser::Context VESKXmlParser::ParseContent()
{
    m_Buffer.clear();
    bool lastWasCR = false;
    char c;
    for (;;) {
        if (!nextByte(c))
            RaiseTermination();
        if (c == '<') {
            if (m_OpenElements.empty())
                Raise(5, "Error: content declared outside of tag element");
            std::size_t begin = 0, end = m_Buffer.size();
            while (begin < end && isTrimmed(m_Buffer[begin]))
                ++begin;
            while (end > begin && isTrimmed(m_Buffer[end - 1]))
                --end;
            m_OpenElements.back()->SetText(m_Buffer.substr(begin, end - begin));
            return Context::AfterOpen;
        }
        if (c == '&') {
            std::string entity;
            for (;;) {
                if (!nextByte(c))
                    RaiseTermination();
                if (c == ';')
                    break;
                appendNameByte(entity, c);
            }
            m_Buffer.append(Translate(entity));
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
    std::string name;
    char c;
    for (;;) {
        if (!nextByte(c))
            RaiseUnexpected(m_Input.back());  // the last byte of the file
        if (isLetter(c) || c == '_')
            appendNameByte(name, c);
        else if (c == '>')
            break;
        else
            RaiseUnexpected(c);
    }
    if (m_OpenElements.empty())
        RaiseUnexpected('>');
    Element* open = m_OpenElements.back();
    m_OpenElements.pop_back();
    if (open->GetName() != name)
        RaiseTagMismatch(open->GetName(), name);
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
    char c;
    do {
        if (!nextByte(c))
            RaiseTermination();
    } while (c != '?');
    if (!nextByte(c))
        RaiseTermination();
    if (c != '>')
        Raise(6, std::string("Expected '>' got '") + c + "'");
    return Context::BetweenTags;
}

}  // namespace tavo
