// Feeds arbitrary bytes to the XML reader. Holds when:
// - the reader either builds a tree or throws its own error (no crash, no
//   leak, no other exception);
// - a tree it built is at most kMaxDepth levels deep and names stay short;
// - a tree whose attribute values hold no LF is written and read back to the
//   same tree, and writing that again gives the same bytes.

#include "exchange/XmlParserElement.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using tavo::VESKXmlParser;
using tavo::VESKXmlParserError;
using Element = VESKXmlParser::Element;

namespace {

// Prints which invariant broke and aborts, so the fuzzer records the input as a crash.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Walks every element of every root, using an explicit stack instead of recursion so the call
// depth stays the same however deep the tree is; visiting order is last root first and does not
// matter to the callers.
template <typename Visit>
void forEachElement(const VESKXmlParser& doc, Visit visit)
{
    std::vector<const Element*> pending;
    for (unsigned i = 0; i < doc.GetElementCount(); ++i)
        pending.push_back(doc.GetElement(i));
    while (!pending.empty()) {
        const Element* e = pending.back();
        pending.pop_back();
        visit(*e);
        for (int i = 0; i < e->GetChildCount(); ++i)
            pending.push_back(e->GetChild(unsigned(i)));
    }
}

// Aborts on any element outside the depth or name-length limits, and returns false when some
// attribute value holds an LF, so that tree skips the round-trip check but still has its limits
// checked.
bool writable(const VESKXmlParser& doc)
{
    bool plain = true;
    forEachElement(doc, [&](const Element& e) {
        if (e.GetLevel() < 0 || e.GetLevel() >= VESKXmlParser::kMaxDepth)
            fail("element deeper than the limit");
        if (e.GetName().empty() || e.GetName().size() > VESKXmlParser::kMaxNameLength)
            fail("element name empty or too long");
        for (int i = 0; i < e.GetAttributeCount(); ++i) {
            const auto* a = e.GetAttribute(unsigned(i));
            if (a->GetName().size() > VESKXmlParser::kMaxNameLength)
                fail("attribute name too long");
            if (a->GetValue().find('\n') != std::string::npos)
                plain = false;
        }
    });
    return plain;
}

// Compares one element's own name, text, level and attributes in order; children are paired up by
// sameTree, and the equal child counts checked here keep y's GetChild indices in range there.
bool sameElement(const Element& a, const Element& b)
{
    if (a.GetName() != b.GetName() || a.GetText() != b.GetText() || a.GetLevel() != b.GetLevel()
        || a.GetAttributeCount() != b.GetAttributeCount() || a.GetChildCount() != b.GetChildCount())
        return false;
    for (int i = 0; i < a.GetAttributeCount(); ++i) {
        const auto* x = a.GetAttribute(unsigned(i));
        const auto* y = b.GetAttribute(unsigned(i));
        if (x->GetName() != y->GetName() || x->GetValue() != y->GetValue())
            return false;
    }
    return true;
}

// Checking the root counts first keeps b.GetElement(i) in range for each i of a.
bool sameTree(const VESKXmlParser& a, const VESKXmlParser& b)
{
    if (a.GetElementCount() != b.GetElementCount())
        return false;
    std::vector<std::pair<const Element*, const Element*>> pending;
    for (unsigned i = 0; i < a.GetElementCount(); ++i)
        pending.emplace_back(a.GetElement(i), b.GetElement(i));
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        if (!sameElement(*x, *y))
            return false;
        for (int i = 0; i < x->GetChildCount(); ++i)
            pending.emplace_back(x->GetChild(unsigned(i)), y->GetChild(unsigned(i)));
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VESKXmlParser doc;
    doc.SetFileName("fuzz.xml");
    // Only VESKXmlParserError is caught; any other exception leaves the function and the fuzzer
    // reports it.
    try {
        if (!doc.LoadFromMemory(std::string_view(reinterpret_cast<const char*>(data), size)))
            fail("LoadFromMemory returned false");
    } catch (const VESKXmlParserError& e) {
        // Error numbers 1 to 9 are the only ones accepted; any other number aborts.
        if (e.Number() < 1 || e.Number() > 9)
            fail("unknown error number");
        return 0;
    }

    if (!writable(doc))
        return 0;
    std::string written;
    if (!doc.WriteToString(written))
        fail("a tree the reader built could not be written");
    // A fresh reader, so the read-back tree holds nothing from the first load.
    VESKXmlParser back;
    try {
        back.LoadFromMemory(written);
    } catch (const VESKXmlParserError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fail("the writer's output did not read back");
    }
    // The read-back tree must match the tree the reader first built from the fuzz bytes, element
    // by element.
    if (!sameTree(doc, back))
        fail("write and read back changed the tree");
    // Writing the read-back tree must give the same bytes as the first write, so the writer's
    // output is stable after one round trip.
    std::string again;
    if (!back.WriteToString(again) || again != written)
        fail("writing the read-back tree gave other bytes");
    return 0;
}
