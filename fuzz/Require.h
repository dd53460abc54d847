#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// A broken property ends the run at once: libFuzzer saves the input that did it and reports a
// crash, as it does for a sanitizer's finding.
[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "==paradon== property broken: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void require(bool condition, const char* what)
{
    if (!condition) {
        fail(what);
    }
}

// Quotes a text with its bytes outside printable ASCII as \xNN, so that a report shows it exactly.
inline std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    return out + "\"";
}
