/*
 * Tests the XML reader against a table of inputs, each naming either the tree dump it loads to or
 * the error number, zero-based line and exact message thrown as VESKXmlParserError. The same table
 * is written to files and read twice: by Load, which builds the whole tree, and by Stream, which
 * hands each element to a sink when it opens and closes. Rebuild turns those calls back into
 * trees, so both readings must agree on tree or error. Further tests cover documents marked for
 * exact texts, the file size and element limits, file names in messages, and what a failed or
 * repeated load leaves in the document.
 */
#include "XmlTestDump.h"
#include "exchange/XmlParserElement.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <sys/stat.h>

using namespace tavo;
using tavo::test::dumpDocument;
using tavo::test::visibleBytes;

namespace {

// With error 0 the input must load and tree is compared; otherwise tree is unused and error, line
// and message must all match.
struct ReaderCase {
    const char* what;
    std::string input;
    std::string tree;      // the dump when the document loads
    int error = 0;         // else the error number,
    int line = 0;          // its line
    std::string message;   // and its exact message
};

// Leaves error at 0, which marks the case as one that must load.
ReaderCase ok(const char* what, std::string input, std::string tree)
{
    return {what, std::move(input), std::move(tree)};
}

ReaderCase fails(const char* what, std::string input, int error, int line, std::string message)
{
    return {what, std::move(input), {}, error, line, std::move(message)};
}

// Builds the message for error 1. Bytes 0x20 to 0x7E are shown as they are, any other byte as \x
// and two upper-case hex digits: a NUL becomes \x00 and the byte 0xC3 becomes \xC3.
std::string unexpected(int line, char c)
{
    // A byte that is no printable ASCII is quoted as its escape.
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto b = static_cast<unsigned char>(c);
    const std::string shown = b >= 0x20 && b < 0x7F ? std::string(1, c) : std::string{'\\', 'x', kHex[b >> 4], kHex[b & 15]};
    return "[Parser Error]t.xml(" + std::to_string(line) + "): Unexpected '" + shown + "' encountered.";
}

const std::string kIllFormed = "XML document is not well-formed";
const std::string kTerminated = "Unexpected file termination";

// All openings, then all closings: 2 gives "<e><e></e></e>".
std::string nested(int levels)
{
    std::string s;
    for (int i = 0; i < levels; ++i)
        s += "<e>";
    for (int i = 0; i < levels; ++i)
        s += "</e>";
    return s;
}

std::string nestedDump(int levels)
{
    // Recurses once per level, giving the dump of nested: 2 gives "e(e)".
    return levels == 1 ? "e" : "e(" + nestedDump(levels - 1) + ")";
}

const std::vector<ReaderCase>& readerCases()
{
    // Built once and shared by the Cases and streaming tests. In a dump a name is followed by
    // [name=value] per attribute, {text} and (children) separated by commas; roots are separated
    // by ';'.
    static const std::vector<ReaderCase> cases = {
        ok("empty file", "", ""),
        ok("only blanks and newlines", " \r\n\t\n ", ""),
        ok("declaration, comment and doctype skipped",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- x -->\r\n<!---->\r\n<!DOCTYPE a>\r\n<a>1</a>\r\n", "a{1}"),
        ok("escaped quote in a value", "<a b=\"x\\\"y\"></a>", "a[b=x\"y]"),
        ok("escaped backslash in a value", "<a b=\"x\\\\y\"></a>", "a[b=x\\y]"),
        ok("blanks around the equals sign", "<a b = \"1\"></a>", "a[b=1]"),
        ok("several blanks between attributes", "<a  b=\"1\"  c=\"2\"></a>", "a[b=1][c=2]"),
        ok("newline between attributes", "<a b=\"1\"\nc=\"2\"></a>", "a[b=1][c=2]"),
        ok("single quotes: the value runs from the next double quote", "<a b='1' c=\"2\"></a>", "a[b=2]"),
        ok("no entity decoding in values", "<a b=\"&amp;\"></a>", "a[b=&amp;]"),
        ok("text trimmed, entity decoded", "<a>  x &amp; y  </a>", "a{x & y}"),
        ok("lt and gt", "<a>&lt;&gt;</a>", "a{<>}"),
        ok("all five entities", "<a>&quot;&apos;&amp;</a>", "a{\"'&}"),
        ok("unknown entity gives its name", "<a>&nbsp;</a>", "a{nbsp}"),
        ok("numeric reference gives its name", "<a>&#65;</a>", "a{#65}"),
        ok("CR LF inside a text is one line break", "<a>one\r\ntwo</a>", "a{one\\ntwo}"),
        ok("lone LF inside a text is kept", "<a>one\ntwo</a>", "a{one\\ntwo}"),
        ok("lone CR inside a text is kept", "<a>one\rtwo</a>", "a{one\\rtwo}"),
        ok("CR before a CR LF stays", "<a>one\r\r\ntwo</a>", "a{one\\r\\ntwo}"),
        ok("bytes 0 to 32 trimmed, high bytes kept", std::string("<a>\x01 \xC3\xA9\t\x00</a>", 13), "a{\xC3\xA9}"),
        ok("empty element with end tag", "<a></a>", "a"),
        ok("empty-element tag", "<a><b/></a>", "a(b)"),
        ok("empty-element tag with attribute", "<a><b c=\"1\"/></a>", "a(b[c=1])"),
        ok("blank before the empty-element close", "<a/ >", "a"),
        ok("underscore inside a name", "<a_b></a_b>", "a_b"),
        ok("newline inside a start-tag name joins it", "<a\nb></ab>", "ab"),
        ok("text before the first child", "<a>\r\n\tx\r\n\t<b>1</b>\r\n\t<c></c>\r\n</a>", "a{x}(b{1},c)"),
        ok("two roots kept in order", "<a></a>\r\n<b></b>", "a;b"),
        ok("comment between children", "<a><b></b><!-- c --><c></c></a>", "a(b,c)"),
        ok("nested to the limit", nested(VESKXmlParser::kMaxDepth), nestedDump(VESKXmlParser::kMaxDepth)),
        ok("longest name", "<" + std::string(255, 'n') + "/>", std::string(255, 'n')),
        // A document that says its texts are exact keeps the text of each
        // element without children as it stands; a text among children is
        // trimmed still, and so is every text of any other document.
        ok("texts exact where the document says so",
           "<?xml version=\"1.0\"?>\r\n<?tavo-texts exact?>\r\n<a>\r\n\t<b>  x  </b>\r\n\t<c>\t</c>\r\n\t<d>&amp; </d>"
           "\r\n</a>\r\n",
           "a(b{  x  },c{\t},d{& })"),
        ok("a text among children is trimmed in an exact document", "<?tavo-texts exact?><a>\r\n\tx\r\n\t<b> 1 </b></a>",
           "a{x}(b{ 1 })"),
        ok("another instruction keeps texts trimmed", "<?tavo-texts other?><a> x </a>", "a{x}"),

        fails("no blank between attributes", "<a b=\"1\"c=\"2\">", 3, 0, kIllFormed),
        fails("blank before >", "<a b=\"1\" >", 1, 0, unexpected(0, '>')),
        fails("blank after name, no attribute", "<a >", 1, 0, unexpected(0, '>')),
        fails("blank before />", "<a b=\"1\" />", 1, 0, unexpected(0, '/')),
        fails("digit in a name", "<item1>", 1, 0, unexpected(0, '1')),
        fails("name starting with underscore", "<_a>", 3, 0, kIllFormed),
        fails("text after a child", "<a><b>1</b>tail</a>", 1, 0, unexpected(0, 't')),
        fails("end tag does not match", "<a></b>", 2, 0, "[Parser Error]t.xml(0): expected tag 'a' got tag 'b'"),
        fails("end tag with nothing open", "</a>", 1, 0, unexpected(0, '>')),
        fails("blank inside an end tag", "<a></a >", 1, 0, unexpected(0, ' ')),
        fails("double dash inside a comment", "<!-- x -- y -->", 1, 0, unexpected(0, ' ')),
        fails("question mark inside a processing instruction", "<?a ?b?>", 6, 0, "Expected '>' got 'b'"),
        fails("doctype ends at the first >", "<!DOCTYPE a [<!ELEMENT a ANY>]>", 1, 0, unexpected(0, ']')),
        fails("text outside an element", "x", 1, 0, unexpected(0, 'x')),
        fails("unexpected byte on the third line", "<a>\r\n</a>\r\n%", 1, 2, unexpected(2, '%')),
        fails("newlines in values and comments are not counted", "<!--\n\n-->\n<a b=\"\n\">x</a>\n!", 1, 2,
              unexpected(2, '!')),
        fails("newline in an empty-element tag", "<a/\n>", 1, 0, unexpected(0, '\n')),
        // Control and 8-bit bytes are quoted as escapes, never as they are.
        fails("a NUL in a start tag", std::string("<a\0>", 4), 1, 0, "[Parser Error]t.xml(0): Unexpected '\\x00' encountered."),
        fails("an 8-bit byte in a start tag", "<a\xC3\xA9>", 1, 0, "[Parser Error]t.xml(0): Unexpected '\\xC3' encountered."),
        fails("a NUL after a question mark", std::string("<?a ?\0?>", 8), 6, 0, "Expected '>' got '\\x00'"),

        // A file cut short is an error wherever it ends.
        fails("ends with elements open", "<a><b>x</b>", 4, 0, kTerminated),
        fails("ends inside a text", "<a>tex", 4, 0, kTerminated),
        fails("ends inside a start tag", "<a", 4, 0, kTerminated),
        fails("ends after <", "<a>\n<", 4, 1, kTerminated),
        fails("ends inside a value", "<a b=\"1", 4, 0, kTerminated),
        fails("ends inside an entity", "<a>&amp", 4, 0, kTerminated),
        fails("ends inside a comment", "<!-- x", 4, 0, kTerminated),
        fails("ends inside a declaration", "<!DOCTYPE", 4, 0, kTerminated),
        fails("ends inside a processing instruction", "<?xml", 4, 0, kTerminated),
        fails("ends inside an end tag", "<a></a", 1, 0, unexpected(0, 'a')),
        fails("truncated project file",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<project>\r\n\t<tables>\r\n\t\t<table name=\"TA_Sample\">\r\n"
              "\t\t\t<entry>\r\n\t\t\t\t<column name=\"USID\">7_12</column>\r\n\t\t\t</entry>\r\n",
              4, 7, kTerminated),

        // Limits.
        fails("nested past the limit", nested(VESKXmlParser::kMaxDepth + 1), 7, 0,
              "[Parser Error]t.xml(0): elements nested deeper than 64 levels"),
        fails("name too long", "<" + std::string(256, 'n') + "/>", 8, 0,
              "[Parser Error]t.xml(0): name longer than 255 bytes"),
        fails("attribute name too long", "<a " + std::string(256, 'n') + "=\"1\"/>", 8, 0,
              "[Parser Error]t.xml(0): name longer than 255 bytes"),
        fails("entity name too long", "<a>&" + std::string(300, 'x') + ";</a>", 8, 0,
              "[Parser Error]t.xml(0): name longer than 255 bytes"),
    };
    return cases;
}

// For cases that must load, a thrown error is reported with its number and message and the tree is
// still compared, so the part read before the error shows in the failure.
TEST(XmlReader, Cases)
{
    for (const auto& c : readerCases()) {
        SCOPED_TRACE(c.what);
        VESKXmlParser doc;
        // The name appears in every message with a line, matching the "t.xml" in unexpected().
        doc.SetFileName("t.xml");
        if (c.error == 0) {
            try {
                EXPECT_TRUE(doc.LoadFromMemory(c.input));
            } catch (const VESKXmlParserError& e) {
                ADD_FAILURE() << "error " << e.Number() << ": " << visibleBytes(e.what());
            }
            EXPECT_EQ(dumpDocument(doc), visibleBytes(c.tree));
        } else {
            try {
                doc.LoadFromMemory(c.input);
                // A failing case must throw; loading without an exception is a failure, and the
                // dump shows what was read.
                ADD_FAILURE() << "loaded: " << dumpDocument(doc);
            } catch (const VESKXmlParserError& e) {
                EXPECT_EQ(e.Number(), c.error);
                EXPECT_EQ(e.Line(), c.line);
                // Both sides pass through visibleBytes, so control and 8-bit bytes in a mismatch
                // print readably.
                EXPECT_EQ(visibleBytes(e.what()), visibleBytes(c.message));
            }
        }
    }
}

// A file that ends inside its document (as one still being written ends)
// says so, apart from a file that is malformed where it stands.
TEST(XmlReader, AnErrorSaysWhetherTheInputEndedInsideTheDocument)
{
    // InputEnded does not follow the error number: "<a></a" is error 1 in the Cases table, yet it
    // ended inside the document, while a wrong end tag or text outside an element did not.
    const struct {
        const char* text;
        bool ended;
    } cases[] = {
        {"<a><b>x</b>", true}, {"<a>tex", true},    {"<a", true},      {"<a b=\"1", true},
        {"<a></a", true},      {"<a>&am", true},    {"<a></b>", false}, {"x<a></a>", false},
        {"<a>1</a>tail", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        VESKXmlParser doc;
        try {
            doc.LoadFromMemory(c.text);
            ADD_FAILURE() << "loaded";
        } catch (const VESKXmlParserError& e) {
            EXPECT_EQ(e.InputEnded(), c.ended);
        }
    }
}

// What the program writes with its texts exact reads back byte for byte:
// blanks, tabs and line breaks at the ends of a text, a lone CR, an empty
// text; the same document written without says nothing and reads trimmed.
TEST(XmlReader, ExactTextsReadBackAsWritten)
{
    // The texts have blanks, a TAB, LF or CR at their ends, are empty or a single blank, or start
    // and end with control bytes, all of which a trimmed reading removes.
    const std::string texts[] = {"  both ends  ", "\tleading tab", "trailing line break\n", "cr at the end\r",
                                 "", " ", "inner  blanks  kept", std::string("\x01") + "control" + "\x1F"};
    for (bool exact : {true, false}) {
        SCOPED_TRACE(exact ? "exact" : "as ever");
        VESKXmlParser doc;
        // The flag is set on the writing document; the reader learns it only from what was
        // written.
        doc.SetExactTexts(exact);
        auto* root = doc.OpenElement("project");
        auto* block = root->AddChild("tables");
        for (const std::string& t : texts) block->AddChild("column")->SetText(t);
        std::string bytes;
        ASSERT_TRUE(doc.WriteToString(bytes));
        VESKXmlParser back;
        ASSERT_TRUE(back.LoadFromMemory(bytes));
        const auto* read = back.GetElement(0)->GetChild(0);
        ASSERT_EQ(read->GetChildCount(), int(std::size(texts)));
        for (int i = 0; i < read->GetChildCount(); ++i) {
            std::string want = texts[i];
            // The expected value mirrors the reader's trimming: bytes of value 32 or less are
            // stripped from both ends, so " " and "" both read as "".
            if (!exact) {
                while (!want.empty() && static_cast<unsigned char>(want.front()) <= 32) want.erase(0, 1);
                while (!want.empty() && static_cast<unsigned char>(want.back()) <= 32) want.pop_back();
            }
            EXPECT_EQ(visibleBytes(read->GetChild(unsigned(i))->GetText()), visibleBytes(want));
        }
    }
}

// Rebuilds, from what Stream hands over, the tree that Load would make.
struct Rebuild : VESKXmlParser::StreamSink {
    // Each root gets its own document, since OpenElement nests below the element still open and
    // Rebuild never closes one; dump joins them with ';' as dumpDocument does for several roots.
    std::vector<std::unique_ptr<VESKXmlParser>> roots;  // one document per root
    // The rebuilt elements matching the elements Stream has open, innermost last.
    std::vector<VESKXmlParser::Element*> open;
    std::string dump() const
    {
        std::string out;
        for (const auto& r : roots) out += (out.empty() ? "" : ";") + dumpDocument(*r);
        return out;
    }
    // Attributes are copied when the element opens; its text is set only in Closed.
    void Opened(const VESKXmlParser::Element& e) override
    {
        if (open.empty()) roots.push_back(std::make_unique<VESKXmlParser>());
        auto* made = open.empty() ? roots.back()->OpenElement(e.GetName()) : open.back()->AddChild(e.GetName());
        for (int i = 0; i < e.GetAttributeCount(); ++i)
            made->AddAttribute(e.GetAttribute(unsigned(i))->GetName(), e.GetAttribute(unsigned(i))->GetValue());
        open.push_back(made);
    }
    void Closed(const VESKXmlParser::Element& e) override
    {
        EXPECT_EQ(e.GetChildCount(), 0);  // children are gone once closed
        // The text is known only when the element closes.
        open.back()->SetText(e.GetText());
        open.pop_back();
    }
};

// Loads and streams one file; both must give the same tree or the same error.
void expectStreamLikeLoad(const std::string& path)
{
    // Errors are caught and kept rather than passed on, so both readings always run and their
    // number, line and message can be compared; an empty message means the reading succeeded.
    VESKXmlParser loaded;
    std::string loadError, streamError;
    int loadNumber = 0, streamNumber = 0, loadLine = 0, streamLine = 0;
    try {
        EXPECT_TRUE(loaded.Load(path));
    } catch (const VESKXmlParserError& e) {
        loadError = e.what();
        loadNumber = e.Number();
        loadLine = e.Line();
    }
    Rebuild sink;
    VESKXmlParser streamer;
    try {
        EXPECT_TRUE(streamer.Stream(path, sink));
    } catch (const VESKXmlParserError& e) {
        streamError = e.what();
        streamNumber = e.Number();
        streamLine = e.Line();
    }
    // Stream leaves no element in the document it was called on.
    EXPECT_EQ(streamer.GetElementCount(), 0u);
    EXPECT_EQ(visibleBytes(streamError), visibleBytes(loadError));
    EXPECT_EQ(streamNumber, loadNumber);
    EXPECT_EQ(streamLine, loadLine);
    // Trees are compared only after a successful load; after an error the rebuilt part is not
    // compared.
    if (loadError.empty()) EXPECT_EQ(sink.dump(), dumpDocument(loaded));
}

TEST(XmlReader, StreamingReadsEveryCaseAsLoadDoes)
{
    QTemporaryDir dir;
    int n = 0;
    for (const auto& c : readerCases()) {
        SCOPED_TRACE(c.what);
        // Each case gets its own file, so Stream reads from disk as Load does.
        const QString path = dir.filePath(QString("case%1.xml").arg(++n));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.input.data(), qint64(c.input.size()));
        f.close();
        expectStreamLikeLoad(path.toStdString());
    }
}

TEST(XmlReader, StreamingAcrossManyPiecesOfAFile)
{
    // Some 12 MB, read in 4 MB pieces: names, attribute values, texts with
    // entities and line breaks, comments and end tags fall across the joins.
    std::string doc = "<?xml version=\"1.0\"?>\r\n<project>\r\n";
    // Filler lengths cycle through 0 to 96, so the piece boundaries fall on different parts of an
    // entry; every fifth entry adds a comment, and each value ends in an escaped quote.
    for (int i = 0; doc.size() < 12u * 1024 * 1024; ++i) {
        const std::string filler(std::size_t(i % 97), char('a' + i % 26));
        doc += "<entry n=\"" + std::to_string(i) + "\\\"" + filler + "\">\r\n\t<column name=\"Text" +
               std::to_string(i % 7) + "\">" + filler + " &amp; " + std::to_string(i) + "\r\nline</column>" +
               (i % 5 == 0 ? "<!-- note " + filler + " -->" : "") + "<empty/></entry>\r\n";
    }
    doc += "</project>\r\n";
    QTemporaryDir dir;
    const QString path = dir.filePath("large.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(doc.data(), qint64(doc.size()));
    f.close();
    expectStreamLikeLoad(path.toStdString());
    // Cut short in the middle of a piece: the same error as Load.
    ASSERT_TRUE(f.resize(qint64(doc.size() / 2 + 3)));
    expectStreamLikeLoad(path.toStdString());
    // And a file that cannot be read is false, as with Load.
    Rebuild sink;
    // A folder and a missing file give false instead of an exception.
    EXPECT_FALSE(VESKXmlParser().Stream(dir.path().toStdString(), sink));
    EXPECT_FALSE(VESKXmlParser().Stream(dir.filePath("absent.xml").toStdString(), sink));
}

TEST(XmlReader, ElementsReadBeforeAnErrorStayUntilCleared)
{
    VESKXmlParser doc;
    // The error comes at </d> while c is open; a, b and c stay in the document until the next
    // load, which starts from an empty document.
    EXPECT_THROW(doc.LoadFromMemory("<a><b>1</b><c></d>"), VESKXmlParserError);
    EXPECT_EQ(dumpDocument(doc), "a(b{1},c)");
    EXPECT_TRUE(doc.LoadFromMemory("<x></x>"));
    EXPECT_EQ(dumpDocument(doc), "x");
}

TEST(XmlReader, LoadStartsWithAnEmptyOpenElementStackAndKeepsCountingLines)
{
    VESKXmlParser doc;
    // The element left open by the writer is cleared, so a becomes a root rather than its child,
    // and the two LFs bring the line count to 2.
    doc.OpenElement("built");  // left open by a writer
    EXPECT_TRUE(doc.LoadFromMemory("<a>\n</a>\n"));
    EXPECT_EQ(dumpDocument(doc), "a");  // a root, not a child of the cleared element
    EXPECT_EQ(doc.GetLine(), 2);
    // The line count runs on over loads of one document.
    try {
        doc.LoadFromMemory("\n?");
        FAIL();
    } catch (const VESKXmlParserError& e) {
        EXPECT_EQ(e.Line(), 3);
    }
}

TEST(XmlReader, LoadsFilesReadOnly)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("in.xml").toStdString();
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>\r\n<schedule>\r\n\t<id>4</id>\r\n</schedule>\r\n");
    }
    // The file is read-only, so the load succeeds only if the file is opened for reading alone.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);

    VESKXmlParser doc;
    ASSERT_TRUE(doc.Load(path));
    EXPECT_EQ(dumpDocument(doc), "schedule(id{4})");
    EXPECT_EQ(doc.GetFileName(), path);
}

TEST(XmlReader, UnreadableFilesGiveFalseAndKeepTheName)
{
    QTemporaryDir dir;
    VESKXmlParser doc;
    doc.SetFileName("before.xml");
    // A missing file and a folder each give false, leaving the earlier name and no elements.
    EXPECT_FALSE(doc.Load(dir.filePath("missing.xml").toStdString()));
    EXPECT_FALSE(doc.Load(dir.path().toStdString()));  // a folder
    EXPECT_EQ(doc.GetFileName(), "before.xml");
    EXPECT_EQ(doc.GetElementCount(), 0u);
}

TEST(XmlReader, ErrorsNameTheFile)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("bad.xml").toStdString();
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The end tag that does not match is on the second line, reported as (1) after the full
        // path.
        f.write("<a>\r\n\t<b></c>\r\n</a>\r\n");
    }
    VESKXmlParser doc;
    try {
        doc.Load(path);
        FAIL();
    } catch (const VESKXmlParserError& e) {
        EXPECT_EQ(std::string(e.what()), "[Parser Error]" + path + "(1): expected tag 'b' got tag 'c'");
    }
}

}  // namespace

namespace {

TEST(XmlReader, RefusesAFileOverTheSizeLimit)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("huge.xml").toStdString();
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is one byte over kMaxFileSize; the error names the path with no line, and no
        // element is read.
        ASSERT_TRUE(f.resize(qint64(VESKXmlParser::kMaxFileSize) + 1));  // sparse: nothing is written
    }
    VESKXmlParser doc;
    try {
        doc.Load(path);
        FAIL();
    } catch (const VESKXmlParserError& e) {
        EXPECT_EQ(e.Number(), 9);
        EXPECT_EQ(std::string(e.what()), "[Parser Error]" + path + ": the file is larger than 256 MB");
    }
    EXPECT_EQ(doc.GetElementCount(), 0u);
}

}  // namespace

namespace {

// A document read whole holds at most its element limit; past it the file is
// refused as too large (error 10), not as malformed. The streamed reading
// keeps no tree and reads the same file through.
TEST(XmlReader, ATreeHoldsAtMostItsElementLimit)
{
    // The limit a document has unless SetElementLimit is called.
    EXPECT_EQ(VESKXmlParser::kMaxElements, 1000000u);
    QTemporaryDir dir;
    const std::string path = dir.filePath("t.xml").toStdString();
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<a/>\r\n<a/>\r\n<a><b/></a>\r\n");  // four elements in three roots
    }
    VESKXmlParser doc;
    // A limit of 4 admits exactly the four elements, counted over all three roots.
    doc.SetElementLimit(4);
    ASSERT_TRUE(doc.Load(path));
    EXPECT_EQ(doc.CountElements(), 4u);
    VESKXmlParser small;
    small.SetElementLimit(3);
    try {
        small.Load(path);
        FAIL();
    } catch (const VESKXmlParserError& e) {
        EXPECT_EQ(e.Number(), 10);
        EXPECT_EQ(std::string(e.what()), "[Parser Error]" + path + "(2): the file is too large: it holds more than 3 "
                                                                   "elements");
    }
    Rebuild sink;
    // Stream is called on the document whose limit was set to 4 and which already holds the loaded
    // tree, and it must still read the file through.
    EXPECT_TRUE(doc.Stream(path, sink));
}

}  // namespace
