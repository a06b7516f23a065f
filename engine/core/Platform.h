#pragma once
#include <cstdint>

#include "engine/core/utf8string.h"

namespace QV {

// The engine's free functions for machine services: time, the log and modal message boxes.
// They keep no state of their own; everything here may be called from any thread.

// Milliseconds of the monotonic clock as a 32-bit count that wraps about every 49.7 days.
// Compare two readings by unsigned difference; for spans that may be long use the 64-bit clock.
uint32_t getTimeMs();

// Writes one log entry: the text alone, or the context, a new line, a tab and the text.
// Nothing is appended, so a message that ends a line carries its own "\n".
void log(const utf8string& text, const utf8string& context = {});

// Formats printf-style into 1,024 bytes and logs the result (longer output is cut to 1,023
// bytes). A null format logs nothing.
void logf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Shows a modal box and blocks until it is answered. Button sets: 0 OK, 1 OK/Cancel, 2 Yes/No,
// 3 Yes/No/Cancel, 4 Abort/Retry/Ignore; any other value shows OK only.
// Results: 1 OK, 2 Cancel, 3 Yes, 4 No, 5 Abort, 6 Retry, 202 Ignore; a box that could not be
// shown or was closed without a choice gives 2. The three extra texts and the owner window are
// accepted for callers' sake and not used here.
int showMessageBox(const utf8string& text, const utf8string& caption, int buttonSet = 0,
                   const utf8string& extra1 = {}, const utf8string& extra2 = {},
                   const utf8string& extra3 = {}, void* owner = nullptr);

}  // namespace QV
