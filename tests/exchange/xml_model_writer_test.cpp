/*
 * Tests the in-memory element model and the writer that saves it. The model tests check lookup by
 * name and index, that attribute pointers stay valid as more attributes are added, the stack of
 * open elements that OpenElement pushes and AddChild leaves alone, entity translation both ways,
 * and a very deep tree. The writer tests compare saved bytes with a golden file and with
 * WriteToString. They check that a failed, too deep or cancelled save leaves any earlier file as
 * it was and no other file in the folder. They also check that a save with progress reports once
 * per element plus two reports from the document.
 */
#include "XmlTestDump.h"
#include "exchange/XmlParserElement.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using namespace tavo;
using tavo::test::dumpDocument;

namespace {

// Gives the marker "<missing>" when the file cannot be opened, so a comparison fails visibly
// instead of matching an empty or absent file.
std::string readFile(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

// ASSERT_TRUE in a void helper returns only from this helper; the calling test goes on, and its
// later check on the file's content then fails.
void writeFile(const std::string& path, const std::string& bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
}

// Hidden entries are listed too, so a leftover temporary file from a save would be seen whatever
// its name; the names are sorted so they compare with a fixed list.
QStringList folderEntries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

// ---------------------------------------------------------------- model

TEST(XmlModel, FindAndGetByName)
{
    VESKXmlParser doc;
    auto* root = doc.OpenElement("root");
    root->AddChild("Tables");
    root->AddChild("entry")->SetText("first");
    root->AddChild("entry")->SetText("second");
    // FindChild is case-sensitive and gives the index of the first match, -1 for none: "Tables" is
    // child 0 and the first "entry" is child 1.
    EXPECT_EQ(root->FindChild("tables"), -1);
    EXPECT_EQ(root->FindChild("Tables"), 0);
    EXPECT_EQ(root->FindChild("entry"), 1);
    // GetChild turns the -1 from a failed search, and index 3 past the three children, into
    // nullptr.
    EXPECT_EQ(root->GetChild(root->FindChild("missing")), nullptr);
    EXPECT_EQ(root->GetChild(3), nullptr);
    // The document has one root, so index 1 and the wrapped unsigned -1 are both out of range.
    EXPECT_EQ(doc.GetElement(1), nullptr);
    EXPECT_EQ(doc.GetElement(unsigned(-1)), nullptr);

    // A second attribute with the same name is added, not merged: the count is 2, and
    // FindAttribute gives the first, whose value is "one".
    root->AddAttribute("name", "one");
    root->AddAttribute("name", "two");
    EXPECT_EQ(root->GetAttributeCount(), 2);
    EXPECT_EQ(root->FindAttribute("name"), 0);
    EXPECT_EQ(root->GetAttribute(root->FindAttribute("name"))->GetValue(), "one");
    EXPECT_EQ(root->GetAttribute(root->FindAttribute("Name")), nullptr);
}

// Attributes handed out (by AddAttribute, GetAttribute, or made by the reader)
// stay where they are while more are added: the caller may keep the pointer.
TEST(XmlModel, AttributesKeepTheirAddressWhileTheElementLives)
{
    VESKXmlParser doc;
    auto* root = doc.OpenElement("root");
    auto* first = root->AddAttribute("a0", "v0");
    // All 200 returned pointers are kept, so every one can later be compared with what
    // GetAttribute gives after all the additions.
    std::vector<VESKXmlParserBase::Element::Attribute*> made{first};
    for (int i = 1; i < 200; ++i)
        made.push_back(root->AddAttribute("a" + std::to_string(i), "v" + std::to_string(i)));
    EXPECT_EQ(first->GetValue(), "v0");
    first->SetValue("changed");
    for (int i = 0; i < 200; ++i) EXPECT_EQ(root->GetAttribute(unsigned(i)), made[size_t(i)]) << i;
    EXPECT_EQ(root->GetAttribute(0)->GetValue(), "changed");

    const QTemporaryDir dir;
    const std::string path = dir.filePath("a.xml").toStdString();
    // The same holds for attributes the reader made: x, taken before two more are added, still
    // reads "x" and "1".
    writeFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r x=\"1\" y=\"2\" z=\"3\"></r>\n");
    VESKXmlParser read;
    ASSERT_TRUE(read.Load(path));
    auto* r = read.GetElement(0);
    auto* x = r->GetAttribute(0);
    r->AddAttribute("w", "4");
    r->AddAttribute("v", "5");
    EXPECT_EQ(x->GetName(), "x");
    EXPECT_EQ(x->GetValue(), "1");
}

TEST(XmlModel, OpenElementNestsAndAddChildDoesNotTouchTheStack)
{
    VESKXmlParser doc;
    // OpenElement pushes onto the stack, so b nests under a and the document still has one root;
    // AddChild attaches c to a without pushing, which is why the next OpenElement nests d under b
    // at level 2.
    auto* a = doc.OpenElement("a");
    auto* b = doc.OpenElement("b");
    EXPECT_EQ(a->GetLevel(), 0);
    EXPECT_EQ(b->GetLevel(), 1);
    EXPECT_EQ(doc.GetElementCount(), 1u);
    EXPECT_EQ(a->GetChild(0), b);
    auto* c = a->AddChild("c");
    EXPECT_EQ(c->GetLevel(), 1);
    EXPECT_EQ(doc.OpenElement("d")->GetLevel(), 2);  // child of b, the open one
    EXPECT_EQ(dumpDocument(doc), "a(b(d),c)");
    // CountElements counts all four elements; CountDescendants leaves out a itself.
    EXPECT_EQ(doc.CountElements(), 4u);
    EXPECT_EQ(a->CountDescendants(), 3u);
}

TEST(XmlModel, Translate)
{
    VESKXmlParser doc;
    // An entity name gives its character and a special character gives its entity; an unknown name
    // such as "nbsp", or a plain character, comes back unchanged.
    EXPECT_EQ(doc.Translate("amp"), "&");
    EXPECT_EQ(doc.Translate("quot"), "\"");
    EXPECT_EQ(doc.Translate("&"), "&amp;");
    EXPECT_EQ(doc.Translate("'"), "&apos;");
    EXPECT_EQ(doc.Translate("nbsp"), "nbsp");
    EXPECT_EQ(doc.Translate("x"), "x");
}

TEST(XmlModel, VeryDeepTreeIsCountedAndFreedWithoutRecursion)
{
    // A chain of a million nested elements: counting it and freeing it through reset must not
    // exhaust the call stack.
    auto doc = std::make_unique<VESKXmlParser>();
    VESKXmlParser::Element* e = doc->OpenElement("deep");
    const unsigned depth = 1000000;
    for (unsigned i = 1; i < depth; ++i)
        e = e->AddChild("deep");
    EXPECT_EQ(doc->CountElements(), depth);
    std::string out;
    EXPECT_FALSE(doc->WriteToString(out));  // deeper than the writer goes
    doc.reset();
}

// ---------------------------------------------------------------- writer

class XmlWriter : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder, so folderEntries sees only what that test leaves
    // there.
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    QTemporaryDir dir;
};

TEST_F(XmlWriter, MatchesTheGoldenFileByteForByte)
{
    // A project file's opening with escaped, multi-line and non-ASCII texts,
    // an empty column, an element with both text and children, and a second
    // root with a quote and a backslash in its values (made by the reader:
    // OpenElement nests below the open element).
    VESKXmlParser doc;
    // The reader makes two roots, and the backslash escapes in b's values become a quote and a
    // single backslash.
    ASSERT_TRUE(doc.LoadFromMemory(R"(<project></project><b q="say \"hi\"" r="C:\\data" s=""/>)"));
    auto* project = doc.GetElement(0);
    project->AddChild("name")->SetText("North Site");
    auto* table = project->AddChild("tables")->AddChild("table");
    table->AddAttribute("name", "TA_Sample");
    auto* entry = table->AddChild("entry");
    auto column = [&](const char* name, const char* text) {
        auto* c = entry->AddChild("column");
        c->AddAttribute("name", name);
        c->SetText(text);
    };
    column("USID", "7_12");
    column("Note", "a<b & 'c' \"d\" >");
    column("Memo", "line one\nline two");
    column("Place", "Besan\xc3\xa7on");
    column("Empty", "");
    auto* group = project->AddChild("group");
    group->AddAttribute("kind", "x");
    group->SetText("group text");
    group->AddChild("first");
    group->AddChild("second")->SetText("2");

    const std::string golden = readFile(std::string(TAVO_TEST_DIR) + "/exchange/data/writer_golden.xml");
    const std::string target = path("out.xml");
    // The old file is longer than the golden one, so a save that did not truncate would leave a
    // tail of 'x' bytes.
    writeFile(target, std::string(100000, 'x'));  // replaced completely
    ASSERT_TRUE(doc.Save(target));
    EXPECT_EQ(readFile(target), golden);
    // A successful Save records the path it wrote to.
    EXPECT_EQ(doc.GetFileName(), target);
    std::string inMemory;
    ASSERT_TRUE(doc.WriteToString(inMemory));
    EXPECT_EQ(inMemory, golden);
    // Only out.xml is left, so whatever the save wrote on the way is gone.
    EXPECT_EQ(folderEntries(dir), QStringList{"out.xml"});
}

TEST_F(XmlWriter, EmptyDocumentIsTheDeclarationOnly)
{
    VESKXmlParser doc;
    ASSERT_TRUE(doc.Save(path("empty.xml")));
    // The writer ends each line with CR LF, and a document with no element writes only the
    // declaration.
    EXPECT_EQ(readFile(path("empty.xml")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
}

TEST_F(XmlWriter, SaveToCurrentFileAndFailures)
{
    VESKXmlParser doc;
    doc.OpenElement("a")->SetText("1");
    EXPECT_FALSE(doc.SaveToCurrentFile());  // no name yet
    EXPECT_FALSE(doc.Save(path("no/such/folder/a.xml")));
    // A failed Save leaves the file name unset, so SaveToCurrentFile still has nothing to write to
    // until SetFileName.
    EXPECT_EQ(doc.GetFileName(), "");
    doc.SetFileName(path("a.xml"));
    ASSERT_TRUE(doc.SaveToCurrentFile());
    EXPECT_EQ(readFile(path("a.xml")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a>1</a>\r\n");
}

TEST_F(XmlWriter, KeepsTheModeOfAFileItReplaces)
{
    const std::string target = path("kept.xml");
    writeFile(target, "old");
    // The mode is set to 0640 before the save and read back after it, to show that the replaced
    // file keeps its permission bits.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    VESKXmlParser doc;
    doc.OpenElement("a");
    ASSERT_TRUE(doc.Save(target));
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(XmlWriter, TooDeepTreeIsNotWrittenAndLeavesTheOldFile)
{
    VESKXmlParser doc;
    auto* e = doc.OpenElement("e");
    // With the root this makes exactly kMaxDepth levels, the deepest the writer accepts.
    for (int i = 1; i < VESKXmlParser::kMaxDepth; ++i)
        e = e->AddChild("e");
    std::string out;
    EXPECT_TRUE(doc.WriteToString(out));  // 64 levels: the deepest line has 63 TABs
    // Indentation is one TAB per level below the root, so no line may hold 64 TABs.
    EXPECT_NE(out.find(std::string(63, '\t') + "<e></e>\r\n"), std::string::npos);
    EXPECT_EQ(out.find(std::string(64, '\t')), std::string::npos);

    // One more level passes the limit: Save fails before the target is touched and leaves no other
    // file behind.
    e->AddChild("e");
    const std::string target = path("deep.xml");
    writeFile(target, "old");
    EXPECT_FALSE(doc.Save(target));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(folderEntries(dir), QStringList{"deep.xml"});
}

TEST_F(XmlWriter, WriteErrorLeavesTheOldFileInPlace)
{
    const std::string target = path("full.xml");
    writeFile(target, "old");
    VESKXmlParser doc;
    auto* root = doc.OpenElement("root");
    for (int i = 0; i < 20000; ++i)
        root->AddChild("column")->SetText("some text that fills the file");

    // A file size limit makes the writes fail as a full disk would.
    struct sigaction ignore {}, previous {};
    // SIGXFSZ is ignored so that writing past RLIMIT_FSIZE makes the write fail rather than end
    // the process; 4096 bytes is far less than 20000 children need.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = doc.Save(target);
    // The old limit and signal handler are restored straight after Save, before any check can end
    // the test.
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(saved);
    // The old content, and the target being the only file, show that the new bytes go elsewhere
    // and replace the target only when the whole write succeeds.
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(folderEntries(dir), QStringList{"full.xml"});
}

TEST_F(XmlWriter, RoundTripKeepsEntitiesAndLineBreaks)
{
    VESKXmlParser doc;
    auto* root = doc.OpenElement("project");
    root->AddAttribute("version", "1.0");
    // A value ending in a backslash and one with an escaped quote next to a backslash check that
    // the writer's escaping is undone exactly by the reader.
    root->AddAttribute("path", "C:\\data\\");
    root->AddAttribute("quote", "say \"hi\"\\\"");
    auto* table = root->AddChild("tables")->AddChild("table");
    table->AddAttribute("name", "TA_Sample");
    auto* entry = table->AddChild("entry");
    // The texts cover each line-break form (LF, CR LF, lone CR, blank line, CR before CR LF),
    // entities, non-ASCII bytes and an empty text.
    const std::vector<std::string> texts = {
        "a<b & 'c' \"d\" >",         "&amp; stays &amp;",       "line one\nline two",
        "windows\r\nline\r\nbreaks", "old mac\rbreak",          "blank line\n\nafter",
        "CR before CR LF\r\r\nend",  "Besan\xc3\xa7on \xe2\x82\xac", "",
    };
    for (const auto& t : texts) {
        auto* c = entry->AddChild("column");
        // The count is taken after AddChild, so the names run from Field_1 to Field_9.
        c->AddAttribute("name", "Field_" + std::to_string(entry->GetChildCount()));
        c->SetText(t);
    }
    // The root has both a text and children; the reader accepts a text only before the first
    // child, so this checks that the writer puts it there.
    root->SetText("text & children");

    ASSERT_TRUE(doc.Save(path("round.xml")));
    VESKXmlParser back;
    ASSERT_TRUE(back.Load(path("round.xml")));
    EXPECT_EQ(dumpDocument(back), dumpDocument(doc));
    auto* backEntry = back.GetElement(0)->GetChild(0)->GetChild(0)->GetChild(0);
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(backEntry->GetChild(unsigned(i))->GetText(), texts[i]);
}

TEST_F(XmlWriter, SaveWithProgressReportsEveryElement)
{
    VESKXmlParser doc;
    auto* a = doc.OpenElement("a");
    a->AddChild("b")->AddChild("c");
    a->AddChild("d");

    // The fields each callback sees, copied so they can be checked after the save.
    struct Report {
        void* sender;
        void* slot;
        int kind;
        unsigned count;
    };
    std::vector<Report> reports;
    ASSERT_TRUE(doc.SaveWithProgress(path("p.xml"), [&](void* sender, TProgressInfo* info) {
        EXPECT_EQ(info->Flags, 1);
        EXPECT_EQ(info->Item, nullptr);
        reports.push_back({sender, info->Sender, info->Kind, info->Count});
    }));
    // Four elements give six reports: one of kind 0 carrying the total of 4, one of kind 1 from
    // the document, then one per element in document order a, b, c, d, so report 5 comes from d.
    ASSERT_EQ(reports.size(), 6u);
    EXPECT_EQ(reports[0].kind, 0);
    EXPECT_EQ(reports[0].count, 4u);
    EXPECT_EQ(reports[0].slot, &doc);
    EXPECT_EQ(reports[1].kind, 1);
    EXPECT_EQ(reports[1].slot, &doc);  // before the root, from the document
    EXPECT_EQ(reports[2].slot, static_cast<VESKXmlParserBase::Element*>(a));
    EXPECT_EQ(reports[5].slot, static_cast<VESKXmlParserBase::Element*>(a->GetChild(1)));
    for (const auto& r : reports) {
        EXPECT_EQ(r.sender, nullptr);
        if (r.kind == 1)
            EXPECT_EQ(r.count, 0u);
    }
    std::string plain;
    ASSERT_TRUE(doc.WriteToString(plain));
    // Saving with progress writes the same bytes as a plain save.
    EXPECT_EQ(readFile(path("p.xml")), plain);

    // No closure: a plain save.
    ASSERT_TRUE(doc.SaveWithProgress(path("q.xml"), TProgressEvent{}));
    EXPECT_EQ(readFile(path("q.xml")), plain);
}

TEST_F(XmlWriter, CancelledSaveLeavesNoFile)
{
    VESKXmlParser doc;
    auto* root = doc.OpenElement("root");
    for (int i = 0; i < 5000; ++i)
        root->AddChild("entry")->AddChild("column")->SetText(std::string(40, 'v'));
    // One kind 0 report, one from the document and one per element: the root with 5000 entries and
    // 5000 columns is 10001 elements, so 10003 reports.
    const unsigned reportsInAll = 2 + doc.CountElements();

    // Cancel at the document's report before the root, at the root's own
    // report, in the middle and at the very last element.
    for (unsigned cancelAt : {1u, 2u, 5000u, reportsInAll - 1}) {
        SCOPED_TRACE(cancelAt);
        unsigned seen = 0;
        auto cancel = [&](void*, TProgressInfo* info) {
            // Abort is set on the call whose zero-based index is cancelAt; seen ending at cancelAt
            // + 1 shows that the save makes no further call after it.
            if (seen++ == cancelAt)
                info->Abort = 1;
        };
        EXPECT_FALSE(doc.SaveWithProgress(path("new.xml"), cancel));
        EXPECT_EQ(seen, cancelAt + 1);
        EXPECT_TRUE(folderEntries(dir).isEmpty()) << folderEntries(dir).join(",").toStdString();

        // Over an existing file, the cancelled save leaves that file as it was.
        writeFile(path("old.xml"), "old");
        seen = 0;
        EXPECT_FALSE(doc.SaveWithProgress(path("old.xml"), cancel));
        EXPECT_EQ(readFile(path("old.xml")), "old");
        EXPECT_EQ(folderEntries(dir), QStringList{"old.xml"});
        QFile::remove(QString::fromStdString(path("old.xml")));
    }

    // An abort value other than 1 goes on.
    EXPECT_TRUE(doc.SaveWithProgress(path("new.xml"), [](void*, TProgressInfo* info) { info->Abort = 2; }));
    EXPECT_EQ(folderEntries(dir), QStringList{"new.xml"});
}
