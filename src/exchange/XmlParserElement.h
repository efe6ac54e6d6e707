#pragma once
// The XML document of every exchange file: a tree of elements, each with a
// name, ordered attributes, ordered children and one text; its reader for the
// small XML dialect that the program and the office system exchange, and its
// writer. Names, values and texts are 8-bit strings; exchange files are UTF-8,
// and the class passes their bytes through unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavo {

// The progress record handed to a progress closure.
struct TProgressInfo {
    void* Sender = nullptr;  // the reporting object
    std::int32_t Flags = 1;  // always 1
    std::int32_t Kind = 0;   // the event kind
    union {
        std::uint32_t Count = 0;
        struct {
            std::uint16_t Index;
            std::uint16_t Total;
        };
    };
    std::int32_t Abort = 0;  // set to 1 by the receiver to stop the sender
    void* Item = nullptr;    // always null
};

// Called with the sender argument (null from the writer) and the record. An
// empty closure means no reports.
using TProgressEvent = std::function<void(void* sender, TProgressInfo* info)>;

// A malformed document. Number is the kind of fault (1 to 10, below); the
// message is the text shown to the user. InputEnded: the input ended inside
// the document (an element still open, a tag or text unfinished), as a file
// cut short, or still being written, ends; the rest of it may yet come.
class VESKXmlParserError : public std::runtime_error {
public:
    VESKXmlParserError(int number, int line, const std::string& message, bool inputEnded = false)
        : std::runtime_error(message), m_Number(number), m_Line(line), m_InputEnded(inputEnded) {}
    int Number() const { return m_Number; }
    int Line() const { return m_Line; }
    bool InputEnded() const { return m_InputEnded; }

private:
    int m_Number;
    int m_Line;
    bool m_InputEnded;
};

class VESKXmlParserBase {
public:
    class Element {
    public:
        class Attribute {
        public:
            virtual ~Attribute() = default;
            virtual const std::string& GetName() const = 0;
            virtual void SetName(const std::string& name) = 0;
            virtual const std::string& GetValue() const = 0;
            virtual void SetValue(const std::string& value) = 0;
        };

        virtual ~Element() = default;
        virtual Element* AddChild(const std::string& name) = 0;
        virtual Attribute* AddAttribute(const std::string& name, const std::string& value) = 0;
        virtual int GetChildCount() const = 0;
        virtual int GetAttributeCount() const = 0;
        virtual int FindChild(const std::string& name) const = 0;
        virtual int FindAttribute(const std::string& name) const = 0;
        virtual const std::string& GetName() const = 0;
        virtual void SetName(const std::string& name) = 0;
        virtual const std::string& GetText() const = 0;
        virtual void SetText(const std::string& text) = 0;
        virtual Attribute* GetAttribute(unsigned index) const = 0;
        virtual Element* GetChild(unsigned index) const = 0;
    };

    virtual ~VESKXmlParserBase() = default;
    virtual bool Load(const std::string& fileName) = 0;
    virtual bool Save(const std::string& fileName) = 0;
    virtual bool SaveToCurrentFile() = 0;
    virtual void Clear() = 0;
    virtual bool SaveWithProgress(const std::string& fileName, const TProgressEvent& progress) = 0;
    virtual Element* OpenElement(const std::string& name) = 0;
    virtual unsigned GetElementCount() const = 0;
    virtual Element* GetElement(unsigned index) const = 0;
    virtual std::string Translate(const std::string& key) const = 0;
    virtual const std::string& GetFileName() const = 0;
    virtual void SetFileName(const std::string& name) = 0;
    virtual int GetLine() const = 0;
};

// Where the writer puts its bytes: a file descriptor, or memory only. Every LF
// written goes out as CR LF, so line ends, and line breaks inside texts, are
// CR LF in the file.
class XmlOutput {
public:
    explicit XmlOutput(int fd = -1) : m_Fd(fd) {}
    void Put(std::string_view bytes);
    void Put(char byte);
    // Writes what is buffered to the descriptor; false once a write failed.
    bool Flush();
    bool Failed() const { return m_Failed; }
    // Everything written, when there is no descriptor.
    const std::string& Bytes() const { return m_Buffer; }

private:
    int m_Fd;
    bool m_Failed = false;
    std::string m_Buffer;
};

class VESKXmlParser : public VESKXmlParserBase {
public:
    // Elements nest at most this many levels (the root is level 0); the reader
    // refuses a deeper document and the writer does not write one.
    static constexpr int kMaxDepth = 64;
    // Element, attribute and entity names hold at most this many bytes.
    static constexpr std::size_t kMaxNameLength = 255;
    // The reader refuses a larger file.
    static constexpr std::size_t kMaxFileSize = std::size_t(256) * 1024 * 1024;
    // A document read whole (Load, LoadFromMemory) holds at most this many
    // elements: each costs some hundred bytes in the tree, so a file of small
    // elements within the size limit could take gigabytes. A larger document
    // is refused as too large (error 10); Stream keeps no tree and has no
    // such limit.
    static constexpr std::size_t kMaxElements = 1000000;

    // Elements live in their document's store: the document makes them
    // (OpenElement, AddChild, the reader) and frees them all at once (Clear).
    class Element final : public VESKXmlParserBase::Element {
    public:
        class Attribute final : public VESKXmlParserBase::Element::Attribute {
        public:
            Attribute(std::string_view name, std::string_view value) : m_Name(name), m_Value(value) {}
            const std::string& GetName() const override { return m_Name; }
            void SetName(const std::string& name) override { m_Name = name; }
            const std::string& GetValue() const override { return m_Value; }
            void SetValue(const std::string& value) override { m_Value = value; }
            // Both texts anew, in the strings' own room.
            void assign(std::string_view name, std::string_view value)
            {
                m_Name.assign(name);
                m_Value.assign(value);
            }

        private:
            std::string m_Name;
            std::string m_Value;
        };

        ~Element() override;
        Element(const Element&) = delete;
        Element& operator=(const Element&) = delete;

        Element* AddChild(const std::string& name) override;
        // The attribute's address holds for as long as the element lives.
        Attribute* AddAttribute(const std::string& name, const std::string& value) override;
        int GetChildCount() const override { return int(m_Children.size()); }
        int GetAttributeCount() const override { return int(m_Attributes.size()); }
        int FindChild(const std::string& name) const override;
        int FindAttribute(const std::string& name) const override;
        const std::string& GetName() const override { return m_Name; }
        void SetName(const std::string& name) override { m_Name = name; }
        const std::string& GetText() const override { return m_Text; }
        void SetText(const std::string& text) override { m_Text = text; }
        Attribute* GetAttribute(unsigned index) const override;
        Element* GetChild(unsigned index) const override;

        int GetLevel() const { return m_Level; }

        // Writes the element and its subtree at the given depth; false when
        // the subtree goes deeper than the writer allows.
        bool Write(XmlOutput& out, int depth) const;
        // As Write, reporting each element before it is written: 1 when
        // written, 0 when cancelled through the abort flag or too deep.
        int WriteWithProgress(XmlOutput& out, int depth, const TProgressEvent& progress) const;
        // Writes the text with the five special characters as entities.
        void WriteText(XmlOutput& out) const;
        // All descendants of the element.
        unsigned CountDescendants() const;

    private:
        friend class VESKXmlParser;
        Element(VESKXmlParser* document, std::string_view name, int level);
        // Makes an attribute in the document's store and appends it.
        Attribute* appendAttribute(std::string_view name, std::string_view value);
        int writeTree(XmlOutput& out, int depth, const TProgressEvent* progress) const;
        // Makes a forgotten element new again, keeping the room it had.
        void reuse(std::string_view name, int level);
        // The start tag (and the text) and the end tag, as writeTree writes them.
        void writeHead(XmlOutput& out, int depth, bool hasChildren) const;
        static void writeTail(XmlOutput& out, int depth, std::string_view name, bool hasChildren);
        friend class XmlStreamWriter;

        VESKXmlParser* m_Parser;
        // Both lists, and the attributes, take their memory from the
        // document's store; an attribute stays where it was made, so the
        // addresses handed out hold while the element lives.
        std::pmr::vector<Attribute*> m_Attributes;
        std::pmr::vector<Element*> m_Children;
        std::string m_Text;
        std::string m_Name;
        int m_Level;
    };

    // Receives the elements of a document read by Stream, in document order.
    class StreamSink {
    public:
        virtual ~StreamSink() = default;
        // The start tag was read: the element's name and attributes are
        // known; its text and children follow. The element stays valid until
        // it is closed.
        virtual void Opened(const Element& element) = 0;
        // The element ended: its text is known. Its children were closed
        // before it and are gone; it goes too once this returns.
        virtual void Closed(const Element& element) = 0;
        // False when the sink never looks at the texts of elements: they are
        // then read and checked as always but left empty, sparing their copy.
        // Asked once, when the reading starts.
        virtual bool KeepsTexts() const { return true; }
    };

    VESKXmlParser();
    ~VESKXmlParser() override;
    VESKXmlParser(const VESKXmlParser&) = delete;
    VESKXmlParser& operator=(const VESKXmlParser&) = delete;

    // Clears the tree and reads the file. False when the file cannot be opened
    // or read; a malformed file throws VESKXmlParserError.
    bool Load(const std::string& fileName) override;
    // Writes the tree to a temporary file beside the target and renames it
    // over the target; false (and the target untouched) when anything fails.
    bool Save(const std::string& fileName) override;
    bool SaveToCurrentFile() override;
    void Clear() override;
    // As Save, reporting progress; false when it failed or was cancelled, in
    // which case nothing of it is left on disk.
    bool SaveWithProgress(const std::string& fileName, const TProgressEvent& progress) override;
    Element* OpenElement(const std::string& name) override;
    unsigned GetElementCount() const override { return unsigned(m_Elements.size()); }
    Element* GetElement(unsigned index) const override;
    std::string Translate(const std::string& key) const override;
    const std::string& GetFileName() const override { return m_FileName; }
    void SetFileName(const std::string& name) override { m_FileName = name; }
    int GetLine() const override { return m_Line; }

    // Clears the tree and reads the document from memory, as Load does with
    // the bytes of a file. The file name in error messages is GetFileName().
    bool LoadFromMemory(std::string_view bytes);
    // Reads the file as Load does, by the same rules and with the same
    // errors, but keeps no tree: each element goes to the sink as it opens
    // and closes and is then forgotten, and the file is read in pieces, so
    // memory stays small whatever the size of the file (there is no size
    // limit). False when the file cannot be opened or read; a malformed file
    // throws VESKXmlParserError; what the sink throws passes through. The
    // document is empty afterwards.
    bool Stream(const std::string& fileName, StreamSink& sink);
    // Writes a document piece by piece through write, to a temporary file
    // beside the target renamed over it as Save does; false (and the target
    // untouched) when write or the file fails. For documents too large to
    // hold as a tree.
    bool SaveStreamed(const std::string& fileName, const std::function<bool(class XmlStreamWriter&)>& write);
    // As Save and SaveStreamed, into a file the caller has opened for
    // writing (and closes): for a caller that keeps its own temporary file.
    bool SaveTo(int fd);
    bool SaveStreamedTo(int fd, const std::function<bool(class XmlStreamWriter&)>& write);
    // Texts kept exactly, bytes 0 to 32 at their ends included. The reader
    // trims those bytes from every element's text, as the office's files
    // lay texts out; a document that the program writes with this set says
    // so in its second line (kExactTextsInstruction, which other readers
    // pass over), and from that line on the reader keeps the text of each
    // element that has no children as it stands between its tags. The text
    // of an element with children is trimmed still: it stands on lines of
    // its own among them. Cleared with the tree.
    void SetExactTexts(bool exact) { m_ExactTexts = exact; }
    bool ExactTexts() const { return m_ExactTexts; }
    static constexpr std::string_view kExactTextsInstruction = "<?tavo-texts exact?>";
    // The element limit of Load and LoadFromMemory (kMaxElements unless set).
    void SetElementLimit(std::size_t limit) { m_ElementLimit = limit; }
    std::size_t ElementLimit() const { return m_ElementLimit; }
    // The bytes Save writes; false when the tree is too deep to write.
    bool WriteToString(std::string& out) const;
    // All elements of the document: the roots and their descendants.
    unsigned CountElements() const;

private:
    enum class Context { BetweenTags, AfterOpen };

    bool writeFile(const std::string& fileName, const std::function<bool(XmlOutput&)>& write);
    bool writeDocument(XmlOutput& out, const TProgressEvent* progress);

    // The reader's steps; each reads on from the current position.
    void Parse();
    Context ParseTag();
    Context ParseStartTag();
    Context ParseAttributes();
    Context ParseEmptyElementEnd();
    Context ParseContent();
    Context ParseEndTag();
    Context ParseDeclaration();
    Context ParseComment();
    Context ParseProcessingInstruction();
    [[noreturn]] void RaiseUnexpected(char byte) const;
    [[noreturn]] void RaiseTagMismatch(const std::string& expected, const std::string& got) const;
    [[noreturn]] void Raise(int number, const std::string& message) const;
    [[noreturn]] void RaiseTermination() const;
    // An end tag the input ended in: error 1 with the last byte read.
    [[noreturn]] void RaiseEndInEndTag() const;
    [[noreturn]] void RaiseTooLarge(const std::string& why) const;

    bool nextByte(char& c);
    // Reads more of a streamed file into the input; false at its end and
    // when nothing is streamed.
    bool refill();
    // Moves the unread part of a streamed file to the front of its room.
    void compactInput();
    // Hands a closed element to the sink and keeps it for reuse.
    void forget(Element* element);
    template <typename Accept>
    std::string_view takeWhile(Accept accept);
    void openParsedElement(std::string_view name);
    void closeParsedElement();
    void appendNameBytes(std::string& name, std::string_view bytes) const;
    void checkNameLength(std::size_t length) const;

    // Makes an element in the store and appends it to the list (the roots or
    // an element's children). When memory runs out it throws std::bad_alloc
    // and appends nothing.
    Element* addElement(std::pmr::vector<Element*>& list, std::string_view name, int level);
    // OpenElement's work.
    Element* pushElement(std::string_view name);

    std::string m_FileName;
    std::FILE* m_File = nullptr;
    std::string m_Buffer;  // the text of the element being read
    std::vector<Element*> m_OpenElements;
    // The store of all elements and their lists; released by Clear.
    std::pmr::monotonic_buffer_resource m_Store;
    // The roots: a list of the same kind as an element's children, but kept
    // on the heap.
    std::pmr::vector<Element*> m_Elements{std::pmr::new_delete_resource()};
    std::map<std::string, std::string> m_Entities;
    int m_Line = 0;
    std::size_t m_ElementLimit = kMaxElements;
    bool m_ExactTexts = false;
    std::size_t m_ElementsRead = 0;  // by the reading of a tree

    std::string_view m_Input;  // what has been read so far
    std::size_t m_Pos = 0;
    // While a file is streamed: its descriptor, the room reserved for it,
    // how far into it pages were filled, the sink, and elements to reuse.
    int m_StreamFd = -1;
    char* m_StreamBase = nullptr;
    std::size_t m_StreamRoom = 0;
    std::size_t m_Released = 0;
    bool m_StreamFailed = false;
    StreamSink* m_Sink = nullptr;
    bool m_KeepTexts = true;
    std::vector<Element*> m_Spare;
    std::vector<Element::Attribute*> m_SpareAttributes;
    // The reader's guess at how many children an element will get: as many
    // as the last element it closed at the same level.
    std::size_t m_ChildGuess[kMaxDepth] = {};
};

// Writes a document piece by piece, byte for byte as Save writes the same
// tree, without holding the tree: an element with children is opened, its
// children written, and closed; an element without children is written whole
// (with any children it has). The declaration is written first.
class XmlStreamWriter {
public:
    // exactTexts: the document keeps its texts exactly (see
    // VESKXmlParser::SetExactTexts), and says so after the declaration.
    explicit XmlStreamWriter(XmlOutput& out, bool exactTexts = false);
    // Starts an element whose children follow: the name, attributes and text
    // of head (its own children are not written). False beyond the depth limit.
    bool Open(const VESKXmlParser::Element& head);
    // Writes an element and its subtree at the current depth.
    bool Write(const VESKXmlParser::Element& element);
    // Ends the element last opened.
    void Close();
    int Depth() const { return int(m_Open.size()); }
    bool Failed() const { return m_Out.Failed(); }

private:
    XmlOutput& m_Out;
    std::vector<std::string> m_Open;
};

}  // namespace tavo
