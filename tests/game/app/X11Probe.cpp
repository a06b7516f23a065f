/*
 * Gives tests a view of a live X display: it opens the display once, finds a program's shown
 * top-level window by its process id, reads its title and place on the screen, asks it to close,
 * and grabs the whole screen as 0xRRGGBB pixels or as a PNG file written with zlib. Input is faked
 * through XTest: clicks and typing are pressed and released with a pause after each step. Every
 * method first checks that the display opened, so a failed open makes each one report false or
 * empty. Builds without X or XTest get stubs that always fail, the grab ones with the reason
 * "built without X".
 */
#include "tests/game/app/X11Probe.h"

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#ifdef QV_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <zlib.h>
#endif
#ifdef QV_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif

namespace smoke {

#ifdef QV_HAVE_X11

namespace {

// The display member is kept as an untyped pointer; this casts it back for Xlib calls.
Display* asDisplay(void* display) { return static_cast<Display*>(display); }

// A property of a window as bytes; empty when the window does not have it.
std::string property(Display* display, Window window, const char* name, Atom type) {
    const Atom atom = XInternAtom(display, name, False);
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string value;
    // The length is counted in 32-bit units and the property is not deleted; asking for the given
    // type means a property of another type comes back without data and so reads as empty.
    if (XGetWindowProperty(display, window, atom, 0, 1 << 16, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (format == 8) value.assign(reinterpret_cast<char*>(data), count);
        if (format == 32 && count > 0) {
            // For format 32 Xlib hands back an array of C longs, not 32-bit words, so only the
            // first item is kept, at sizeof(long) bytes, which is the width findWindow checks for.
            value.assign(reinterpret_cast<char*>(data), sizeof(long));
        }
        XFree(data);
    }
    return value;
}

// Most significant byte first, as PNG requires: 13 becomes 00 00 00 0D.
void putBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// A PNG chunk: the length counts only the data, while the CRC covers the four type letters and the
// data but not the length.
void putChunk(std::string& out, const char* type, const std::string& data) {
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    putBigEndian(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                  static_cast<uInt>(body.size()))));
}

// An 8-bit RGB image as a PNG file.
std::string encodePng(uint32_t width, uint32_t height, const std::string& rows) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    putBigEndian(header, width);
    putBigEndian(header, height);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    putChunk(png, "IHDR", header);
    // compressBound is the worst case for the input size; compress shrinks size to the bytes
    // actually written, and the resize below trims to that.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packed.resize(size);
    putChunk(png, "IDAT", packed);
    // The closing chunk carries no data, so it is just a zero length, the type and its CRC.
    putChunk(png, "IEND", "");
    return png;
}

}  // namespace

// A null name lets Xlib take the display from DISPLAY; if opening fails the member stays null.
X11Probe::X11Probe(const char* displayName) { display = XOpenDisplay(displayName); }

X11Probe::~X11Probe() {
    if (display) XCloseDisplay(asDisplay(display));
}

// Polls the root's direct children every 20 ms until the deadline, returning the first whose
// _NET_WM_PID equals pid and which is viewable, or 0 on timeout or without a display.
uint64_t X11Probe::findWindow(int pid, std::chrono::milliseconds patience) {
    if (!display) return 0;
    Display* d = asDisplay(display);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i) {
                const std::string owner = property(d, children[i], "_NET_WM_PID", XA_CARDINAL);
                // A missing or differently sized property fails the size check before the bytes
                // are read as a long.
                if (owner.size() != sizeof(long) || *reinterpret_cast<const long*>(owner.data()) != pid) continue;
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(d, children[i], &attributes) && attributes.map_state == IsViewable) {
                    const Window found = children[i];
                    // The id is copied out first so the child list can be freed on this early
                    // return as well.
                    XFree(children);
                    return found;
                }
            }
            if (children) XFree(children);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

std::string X11Probe::title(uint64_t window) {
    if (!display) return {};
    Display* d = asDisplay(display);
    // Prefers the UTF-8 _NET_WM_NAME and falls back to the Latin-1 WM_NAME when that is missing or
    // empty.
    std::string name = property(d, window, "_NET_WM_NAME", XInternAtom(d, "UTF8_STRING", False));
    return name.empty() ? property(d, window, "WM_NAME", XA_STRING) : name;
}

bool X11Probe::requestClose(uint64_t window) {
    if (!display) return false;
    Display* d = asDisplay(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // A WM_PROTOCOLS message carrying WM_DELETE_WINDOW asks the window's owner to close the window
    // itself; nothing is destroyed here.
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // True only means the event was sent, not that the window closed; the flush pushes it out
    // because nothing else here does.
    const bool sent = XSendEvent(d, window, False, NoEventMask, &event) != 0;
    XFlush(d);
    return sent;
}

bool X11Probe::windowRect(uint64_t window, int& x, int& y, int& width, int& height) {
    if (!display) return false;
    Display* d = asDisplay(display);
    XWindowAttributes attributes{};
    Window child = 0;
    // Translating the window's own origin into root coordinates gives its position on the screen,
    // whatever windows it sits inside.
    if (!XGetWindowAttributes(d, window, &attributes) ||
        !XTranslateCoordinates(d, window, attributes.root, 0, 0, &x, &y, &child)) {
        return false;
    }
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool X11Probe::grabScreen(std::vector<uint32_t>& pixels, int& width, int& height, std::string& why) {
    if (!display) {
        why = "no X display";
        return false;
    }
    Display* d = asDisplay(display);
    const Window root = DefaultRootWindow(d);
    XWindowAttributes attributes{};
    // The root window's attributes give the size of the whole screen.
    XGetWindowAttributes(d, root, &attributes);
    XImage* image = XGetImage(d, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) {
        why = "the screen could not be read";
        return false;
    }
    // Only 32-bit pixels with 0xRRGGBB masks are taken, so each pixel masked to 24 bits already
    // reads as 0xRRGGBB; a 16-bit screen is refused with its depth in the reason.
    const bool colour = image->depth >= 24 && image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                        image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    if (!colour) {
        why = "the screen has " + std::to_string(image->depth) + "-bit pixels, not 24-bit colour";
        XDestroyImage(image);
        return false;
    }
    width = image->width;
    height = image->height;
    // Row-major, width pixels per row, so the pixel (x, y) sits at y * width + x.
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFFu);
        }
    }
    XDestroyImage(image);
    return true;
}

bool X11Probe::saveScreenshot(const std::string& path, std::string& why) {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    if (!grabScreen(pixels, width, height, why)) return false;
    std::string rows;
    // Each row is one filter byte and three bytes per pixel: a 2 by 2 screen needs 2 * (1 + 6) =
    // 14 bytes.
    rows.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        rows += '\0';  // no filter
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            rows += static_cast<char>((pixel >> 16) & 0xFF);
            rows += static_cast<char>((pixel >> 8) & 0xFF);
            rows += static_cast<char>(pixel & 0xFF);
        }
    }
    const std::string png = encodePng(static_cast<uint32_t>(width), static_cast<uint32_t>(height), rows);
    std::error_code ignored;
    // Folder errors are ignored here; a path that cannot be made shows up in the write check
    // below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    if (!out) {
        why = "cannot write " + path;
        return false;
    }
    return true;
}

#else

// Without X every query finds nothing and every action reports false.
X11Probe::X11Probe(const char*) {}
X11Probe::~X11Probe() = default;
uint64_t X11Probe::findWindow(int, std::chrono::milliseconds) { return 0; }
std::string X11Probe::title(uint64_t) { return {}; }
bool X11Probe::requestClose(uint64_t) { return false; }
bool X11Probe::windowRect(uint64_t, int&, int&, int&, int&) { return false; }
bool X11Probe::grabScreen(std::vector<uint32_t>&, int&, int&, std::string& why) {
    why = "built without X";
    return false;
}

bool X11Probe::saveScreenshot(const std::string&, std::string& why) {
    why = "built without X";
    return false;
}

#endif

// Made-up input goes through the XTest extension (only where X is at hand too).
#ifdef QV_HAVE_XTEST

namespace {

// Sends what was queued and waits as a hand would between two steps.
void pause(Display* d) {
    // XSync waits until the server has handled the queued requests, so the 150 ms pause starts
    // after the input has really happened.
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

// A button or key down, then up: fake(True), then fake(False), each followed by a pause.
template <typename Fake>
void pressAndRelease(Display* d, Fake fake) {
    fake(True);
    pause(d);
    fake(False);
    pause(d);
}

}  // namespace

bool X11Probe::canSendInput() {
    int event = 0, error = 0, major = 0, minor = 0;
    // Checked on every call, so the input methods fail when the display is missing or has no
    // XTest.
    return display && XTestQueryExtension(asDisplay(display), &event, &error, &major, &minor);
}

bool X11Probe::movePointer(int x, int y) {
    if (!canSendInput()) return false;
    Display* d = asDisplay(display);
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);  // -1: the screen the pointer is on
    pause(d);
    return true;
}

bool X11Probe::click(int x, int y) {
    if (!movePointer(x, y)) return false;
    Display* d = asDisplay(display);
    // Button 1 pressed and released at the spot the pointer was moved to.
    pressAndRelease(d, [d](Bool down) { XTestFakeButtonEvent(d, 1, down, CurrentTime); });
    return true;
}

bool X11Probe::typeText(const std::string& text) {
    if (!canSendInput()) return false;
    Display* d = asDisplay(display);
    for (char c : text) {
        const char name[2] = {c, '\0'};
        // The character is looked up as a keysym name, so only characters whose keysym is named by
        // the character itself resolve; any other, or one with no key on the keyboard, stops
        // typing with false after the earlier characters were already sent.
        const KeySym symbol = XStringToKeysym(name);
        const KeyCode key = symbol == NoSymbol ? 0 : XKeysymToKeycode(d, symbol);
        if (key == 0) return false;
        pressAndRelease(d, [d, key](Bool down) { XTestFakeKeyEvent(d, key, down, CurrentTime); });
    }
    return true;
}

#else

bool X11Probe::canSendInput() { return false; }
bool X11Probe::movePointer(int, int) { return false; }
bool X11Probe::click(int, int) { return false; }
bool X11Probe::typeText(const std::string&) { return false; }

#endif

}  // namespace smoke
