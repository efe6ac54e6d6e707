/*
 * Turns a parsed XML tree into one string so tests can compare whole documents. dumpDocument joins
 * the roots' dumpElement output, and dumpElement recurses through the children. Every name, value
 * and text passes through visibleBytes.
 */
#pragma once
// A compact, one-line picture of a document tree for comparing in tests:
// name[attr=value]{text}(children), roots separated by ";", control bytes
// written as \r, \n, \t or \xNN.

#include "exchange/XmlParserElement.h"

#include <cstdio>
#include <string>

namespace tavo::test {

// Escapes bytes 0–31 and 127 that lack a short escape as upper-case \xNN: byte 1 gives \x01. Bytes
// 128 and up pass unchanged, so UTF-8 text stays readable. The buffer of 8 holds the five
// characters and the terminator.
inline std::string visibleBytes(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c < 32 || c == 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += char(c);
    }
    return out;
}

inline std::string dumpElement(const VESKXmlParser::Element& e)
{
    std::string out = visibleBytes(e.GetName());
    for (int i = 0; i < e.GetAttributeCount(); ++i) {
        auto* a = e.GetAttribute(unsigned(i));
        out += "[" + visibleBytes(a->GetName()) + "=" + visibleBytes(a->GetValue()) + "]";
    }
    // Empty text is left out, so an element with no text shows no braces.
    if (!e.GetText().empty())
        out += "{" + visibleBytes(e.GetText()) + "}";
    if (e.GetChildCount() > 0) {
        out += "(";
        for (int i = 0; i < e.GetChildCount(); ++i)
            out += (i ? "," : "") + dumpElement(*e.GetChild(unsigned(i)));
        out += ")";
    }
    return out;
}

inline std::string dumpDocument(const VESKXmlParser& doc)
{
    std::string out;
    for (unsigned i = 0; i < doc.GetElementCount(); ++i)
        out += (i ? ";" : "") + dumpElement(*doc.GetElement(i));
    return out;
}

}  // namespace tavo::test
