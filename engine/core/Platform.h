#pragma once
#include <cstdint>

#include "engine/core/Point.h"
#include "engine/core/utf8string.h"

namespace QV {
class GameWindow;

// The engine's free functions for machine services: time, machine facts, the settings scripts
// choose, the browser, message boxes, the log and text conversions. They keep no state of their
// own and reach the machine only through platform/. getTimeMs and the log may be called from any
// thread; the rest belong to the main thread (the Lua readers must, the others by habit).
//
// Things this system deliberately does not do answer "no": registry writes and the desktop
// wallpaper. The window queries (keys, cursor, clipboard, screen) go to platform/window and
// answer "nothing" (0, empty) where SDL video cannot start.

// ---- Time

// Kept for the frame clock's bracketing; the monotonic clock needs no timer resolution request.
void beginTimerPeriod();
void endTimerPeriod();

// Milliseconds of the monotonic clock as a 32-bit count that wraps about every 49.7 days.
// Compare two readings by unsigned difference; for spans that may be long use the 64-bit clock.
uint32_t getTimeMs();

// Calendar time in seconds since 1970 (UTC).
int64_t getUnixTime();

// ---- Screen (the primary display's desktop mode; 0 without video)

int getScreenWidth();
int getScreenHeight();
// The screen less the task bars and docks, in screen pixels; the whole screen when the system
// does not tell.
struct WorkArea {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const WorkArea&) const = default;
};
WorkArea getWorkArea();
int getColorDepth();  // bits per pixel: 32 whenever a pixel takes 4 bytes

// ---- Machine

// The host name; "UNKNOWN" when the system does not tell.
utf8string getComputerName();
int getProcessorCount();
// A fixed code for the processor family the program was built for: 8664 for x86-64, 586 for
// 32-bit x86, 0 for others.
int getProcessorType();
// Physical memory in bytes, capped at 0xFFFFFFFF: reports built on this figure expect 32 bits.
uint64_t getPhysicalMemory();

// Capability bits of getCpuCaps.
enum CpuCaps : uint32_t {
    kCpuMmx = 0x01,
    kCpuSse = 0x02,
    kCpuSse2 = 0x04,
    kCpuExtended3DNow = 0x08,  // "AuthenticAMD" only
    kCpu3DNow = 0x10,          // "AuthenticAMD" only
    kCpuTimeStampCounter = 0x20,
};
// The capability bits from CPUID; 0 on processors without it. vendor, when given, receives the
// 12-character vendor text (empty without CPUID).
uint32_t getCpuCaps(utf8string* vendor = nullptr);

// The processor clock in MHz as the system reports it (a short measurement when it does not);
// 0 when unknown. May block for up to about a second, never changes the process priority.
uint32_t measureCpuSpeed();

// The operating system's name and release ("Linux 6.1.0-18-amd64"), or "Unknown"; the build
// number is always 0 here. Either output may be null.
void getOsVersion(utf8string* name, uint32_t* build);

// Reports keep their Direct3D version field; the renderer here stands at that level: 0x900.
int32_t getDirectXVersion();

// "WIN": text keys fall back to their "_WIN" variants and scripts test the global "Windows",
// so the platform the content was written for is kept.
utf8string getPlatformName();

// ---- Settings read from scripts and services

// A global of the running script as the settings below read it.
struct ScriptGlobal {
    bool isString = false;   // a text (a number is not one)
    bool isBoolean = false;
    bool truthy = false;     // neither nil nor false
    utf8string text;         // when isString
};
// Seam: the script interpreter sits above this layer, so it installs the reader of its
// application state's globals (engine/lua, with the application's state accessor). Without a
// reader, or without an open state, every global reads as nil. Returns the reader it replaces.
// Main thread only.
using ScriptGlobalReader = ScriptGlobal (*)(const char* name);
ScriptGlobalReader setScriptGlobalReader(ScriptGlobalReader reader);
ScriptGlobal readScriptGlobal(const char* name);

// The application's Lua global "language" when it is a string; "English" otherwise, and when
// no application state exists.
utf8string getLanguage();
// The Lua global "doFacebook" when it is a boolean; true in every other case.
bool isFacebookEnabled();
// The four-digit build revision built into the program.
utf8string getBuildRevision();
// The device id the player store keeps; empty without an application or its player store.
utf8string getUniqueDeviceId();
// Where getUniqueDeviceId asks: the application installs its accessor while it lives; empty
// (null) answers an empty text. Returns the accessor it replaces. Main thread only.
using DeviceIdAccessor = utf8string (*)();
DeviceIdAccessor setUniqueDeviceIdAccessor(DeviceIdAccessor accessor);

// ---- Input (the key table itself is in engine/core/Keys.h)

// Whether an engine key (0 to 76) is held, from the keyboard state of the last pumped events.
// The generic Shift, Ctrl and Alt count either side; 26 asks for the left system key, as 27
// does. False for 0 and for codes outside 0 to 76.
bool isKeyDown(int32_t engineKey);
// The engine key of a virtual key by the key table; 0 for keys outside it (letters, digits).
int32_t virtualKeyToEngineKey(int32_t virtualKey);
// The mouse position. Without a window: screen pixels. With one: the window's own conversion
// from its client area into game coordinates, through the hook the window installs; without
// that hook, screen pixels. (0, 0) without video.
Point_t<float> getCursorPosition(GameWindow* window = nullptr);
// Installed by the game window; null removes it. The window is borrowed for the call only.
using CursorPositionHook = Point_t<float> (*)(GameWindow& window);
void setCursorPositionHook(CursorPositionHook hook);

// ---- Clipboard (system clipboard text in UTF-8; the window argument is not needed here)

// Empty when the clipboard holds no text or video is unavailable. The text is foreign data:
// callers treat it like typed input.
utf8string getClipboardText(GameWindow* window);
// Nothing happens (one log line) when the clipboard cannot be set.
void setClipboardText(const utf8string& text);

// ---- Shell, desktop and system settings

// Opens a web address in the user's browser. Only absolute http:// and https:// addresses are
// opened; anything else (a local path, file://, script addresses, relative text) is refused
// with a log line, because the text may come from scripts or data. The address is handed over
// as a single argument, never through a shell. directory and parameters are accepted for
// callers' sake and not used: a browser takes the address alone. True when the browser was
// started. A given window goes through the browser hook first (a full-screen game window is
// minimised, so the browser is not opened behind it).
bool shellOpen(GameWindow* window, const utf8string& file, const utf8string& directory = {},
               const utf8string& parameters = {});
// Seam: the game window sits above this layer, so it installs what shellOpen does to a window
// before the browser starts. Returns the hook it replaces. Main thread only.
using BrowserWindowHook = void (*)(GameWindow* window);
BrowserWindowHook setBrowserWindowHook(BrowserWindowHook hook);

// Changing the user's desktop or the system's settings is not this program's business: both
// do nothing and return false.
bool setDesktopWallpaper(const utf8string& imagePath, int style);
bool writeRegistryString(const utf8string& keyPath, const utf8string& valueName, const utf8string& value,
                         bool userHive);

// ---- Messages and log

// Writes one log entry: the text alone, or the context, a new line, a tab and the text.
// Nothing is appended, so a message that ends a line carries its own "\n".
void log(const utf8string& text, const utf8string& context = {});

// The argument checks of bound functions report here: a level (-100 when the object a method
// was called on is missing) and a text. Silent: scripts pass odd arguments on purpose. A hook,
// when installed (tests), sees each report. Returns the hook it replaces. Main thread only.
using DebugTraceHook = void (*)(int level, const utf8string& text);
void debugTrace(int level, const utf8string& text);
DebugTraceHook setDebugTraceHook(DebugTraceHook hook);

// Formats printf-style into 1,024 bytes and logs the result (longer output is cut to 1,023
// bytes). A null format logs nothing.
void logf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Shows a modal box and blocks until it is answered. Button sets: 0 OK, 1 OK/Cancel, 2 Yes/No,
// 3 Yes/No/Cancel, 4 Abort/Retry/Ignore; any other value shows OK only.
// Results: 1 OK, 2 Cancel, 3 Yes, 4 No, 5 Abort, 6 Retry, 202 Ignore; a box that could not be
// shown or was closed without a choice gives 2. The box goes to the installed message-box
// handler (the SDL one once the program installed it, a test's sink); without one, or where
// no box may show, it is logged and answered 2. The three extra texts and the owner window are
// accepted for callers' sake and not used here.
int showMessageBox(const utf8string& text, const utf8string& caption, int buttonSet = 0,
                   const utf8string& extra1 = {}, const utf8string& extra2 = {},
                   const utf8string& extra3 = {}, void* owner = nullptr);

// ---- Text (wideToUtf8 and utf8ToWide live with utf8string)

// Text from calls that hand out "system code page" bytes: here those are UTF-8 already, so the
// bytes are taken as they are. Null gives "".
utf8string ansiToUtf8(const char* text);

}  // namespace QV
