#pragma once
#include <cstdint>
#include <utility>

#include "engine/core/Interface.h"
#include "engine/core/Message.h"
#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"

namespace QV {

// The engine messages the game window sends, by number. The window sends each through the
// application's message sender in mode 2; the input handler, the renderer, the scene manager
// and the application pick the ones they serve.
enum WindowMessageType : int32_t {
    kMessageMouseMove = 1,
    kMessageLeftDown = 2,
    kMessageLeftUp = 3,
    kMessageMiddleDown = 4,
    kMessageMiddleUp = 5,
    kMessageRightDown = 6,
    kMessageRightUp = 7,
    kMessageMouseWheel = 8,         // ScrollMessageData
    kMessageMouseLeave = 9,         // no payload
    kMessageKeyDown = 258,          // KeyboardMessageData
    kMessageKeyUp = 260,
    kMessageCharacter = 261,
    kMessageDisplayChanged = 514,   // TemplateMessageData<bool>: fullscreen
    kMessageMinimised = 517,        // TemplateMessageData<bool>: minimised
    kMessageActivated = 518,        // TemplateMessageData<bool>: active
    kMessageSizeChanged = 519,      // no payload
    kMessageSessionLocked = 520,    // no payload; never sent by the system here (test hook only)
    kMessageSessionUnlocked = 521,
    kMessageSessionLogon = 522,
    kMessageSessionLogoff = 523,
    kMessageCursorChanged = 524,    // no payload
    kMessageCloseRequested = 1026,  // CancelMessage
    kMessageForeignData = 1027,     // never sent: its pointer would outlive the data it names
    kMessageCommandLine = 1028,     // TemplateMessageData<utf8string>, untrusted text
    kMessageOpenSettings = 1029,    // no payload; not from the window: a request for the settings
    kMessageFilesDropped = 1281,    // DragDropMessageData
    kMessageShareRequest = 1282,    // ShareRequestMessageData; not from the window, nothing here sends it
    kMessagePrint = 1537,           // Ctrl+P; no payload
    kMessageNonClientClick = 1538,  // never sent here
};

// Bits of MouseMessageData::buttons.
enum MouseButtonBits : int32_t {
    kMouseLeft = 1,
    kMouseRight = 2,
    kMouseMiddle = 4,
    kMouseShift = 8,
    kMouseCtrl = 16,
};

// Payload of the mouse messages 1 to 7. Position in game units.
class MouseMessageData : public Interface {
public:
    MouseMessageData() = default;
    MouseMessageData(Point_t<float> at, int32_t heldButtons, bool isDoubleClick, int32_t fromTag = 0)
        : position(at), buttons(heldButtons), doubleClick(isDoubleClick), tag(fromTag) {}

    Point_t<float> position;
    int32_t buttons = 0;       // MouseButtonBits
    bool doubleClick = false;
    int32_t tag = 0;           // 0 from the window; -1 for moves the input handler makes itself
};

// Payload of the wheel message 8: delta.y is the turn in notches, positive away from the user.
class ScrollMessageData : public Interface {
public:
    ScrollMessageData() = default;
    explicit ScrollMessageData(Point_t<float> by, bool isFlag = true) : delta(by), flag(isFlag) {}

    Point_t<float> delta;
    bool flag = true;
};

// One key press, release or character.
struct KeyStroke {
    int32_t code = 0;         // the character, or the key's character code (keyToCharacter)
    utf8string text;          // the case-folded form of code; empty for code 0
    int32_t key = 0;          // engine key code; 0 for characters
    bool repeat = false;      // held down long enough to repeat
    int32_t side = 0;         // 0 none, 1 left, 2 right (Shift, Ctrl, Alt, the system keys)
    int32_t specificKey = 0;  // engine key code that tells left from right
};

// Payload of the key messages 258, 260 and 261.
class KeyboardMessageData : public Interface, public KeyStroke {
public:
    KeyboardMessageData() = default;
    explicit KeyboardMessageData(KeyStroke stroke) : KeyStroke(std::move(stroke)) {}
};

// Payload of 1281: the dropped paths in UTF-8 (value) and the drop point in view pixels.
class DragDropMessageData : public TemplateMessageData<QVVector<utf8string>> {
public:
    DragDropMessageData() = default;
    DragDropMessageData(QVVector<utf8string> paths, Point_t<float> at)
        : TemplateMessageData<QVVector<utf8string>>(std::move(paths)), position(at) {}

    Point_t<float> position;
};

// Payload of 1282: what a share sheet is to offer. The sender makes the record and reads it
// back after the delivery; receivers fill in the text and the address.
class ShareRequestMessageData : public Interface {
public:
    ShareRequestMessageData() = default;
    ShareRequestMessageData(utf8string shareText, utf8string shareUrl)
        : text(std::move(shareText)), url(std::move(shareUrl)) {}

    utf8string text;
    utf8string url;
};

}  // namespace QV
