#include "shell/transfer/x11/X11Keys.h"

#include "shell/transfer/x11/X11Connection.h"

#include <QTimer>
#include <algorithm>
#include <optional>
#include <dlfcn.h>
#include <utility>
#include <xcb/xtest.h>

using namespace x11;

namespace {

// libxcb-xtest, opened at the first F2 rather than with the program: each library loaded at
// start lengthens every one of the dynamic linker's look-ups, and most runs never send a key.
struct XTestLibrary {
    xcb_extension_t* id = nullptr;
    decltype(&xcb_test_fake_input) fakeInput = nullptr;
};

const XTestLibrary& xtestLibrary()
{
    static const XTestLibrary library = [] {
        void* handle = dlopen("libxcb-xtest.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            qCWarning(lcTransferX11) << "cannot load libxcb-xtest:" << dlerror();
            return XTestLibrary{};
        }
        XTestLibrary loaded;
        loaded.id = static_cast<xcb_extension_t*>(dlsym(handle, "xcb_test_id"));
        loaded.fakeInput =
            reinterpret_cast<decltype(&xcb_test_fake_input)>(dlsym(handle, "xcb_test_fake_input"));
        if (loaded.id == nullptr || loaded.fakeInput == nullptr) {
            qCWarning(lcTransferX11) << "libxcb-xtest lacks its requests";
            return XTestLibrary{};
        }
        return loaded;
    }();
    return library;
}

constexpr xcb_keysym_t keysymV = 0x0076;
constexpr xcb_keysym_t keysymUpperV = 0x0056;
constexpr xcb_keysym_t keysymControlL = 0xffe3;
constexpr xcb_keysym_t keysymNumLock = 0xff7f;

} // namespace

X11Keys::X11Keys(X11Connection& x, QObject* parent) : KeyRole(parent), m_x(&x) {}

void X11Keys::getReady()
{
    if (canTypeKeys()) {
        m_x->currentKeyboardMapping();
        reportsModifierChanges();
    }
}

bool X11Keys::canTypeKeys()
{
    if (!m_x->isConnected()) {
        return false;
    }
    if (!m_x->hasXTest) {
        const XTestLibrary& library = xtestLibrary();
        const xcb_query_extension_reply_t* xtest =
            library.id != nullptr ? xcb_get_extension_data(m_x->c, library.id) : nullptr;
        m_x->hasXTest = xtest != nullptr && xtest->present != 0;
    }
    return *m_x->hasXTest;
}

bool X11Keys::modifiersHeld()
{
    if (!m_x->isConnected()) {
        return false;
    }
    xcb_connection_t* c = m_x->c;
    if (!heldAtTheKeyPress()) {
        return false;
    }
    const auto keymapCookie = xcb_query_keymap(c);
    const X11Connection::KeyboardMapping* mapping = m_x->currentKeyboardMapping();
    ReplyPtr<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, keymapCookie, nullptr));
    if (!keymap || mapping == nullptr) {
        return false;
    }
    const int perModifier = mapping->perModifier;
    for (int i = 0; i < 8 * perModifier; ++i) {
        // Row 1 is Lock: a Caps Lock that is on is not a key being held.
        const xcb_keycode_t code = mapping->modifiers[std::size_t(i)];
        if (code != 0 && i / perModifier != 1 &&
            (keymap->keys[code / 8] & (1 << (code % 8))) != 0) {
            return true;
        }
    }
    return false;
}

bool X11Keys::heldAtTheKeyPress()
{
    // The key just pressed (F2) came with the modifiers then in effect; where the keyboard's
    // state has not changed since (its extension reports every change), none is held now
    // unless one was then. Locks that are on (Caps Lock, Num Lock) are in effect without a key
    // being held.
    const X11Connection::KeyPress& key = m_x->lastKeyPress;
    const X11Connection::KeyboardMapping* mapping = m_x->currentKeyboardMapping();
    if (m_x->xkbEventBase.value_or(-1) < 0 || key.time == 0 || mapping == nullptr ||
        std::chrono::steady_clock::now() - key.seen > std::chrono::seconds(1) ||
        m_x->keyboardStateChanges != key.stateChangesBefore) {
        return true;
    }
    std::uint16_t locks = XCB_MOD_MASK_LOCK;
    for (int i = 0; i < 8 * mapping->perModifier; ++i) {
        const xcb_keycode_t code = mapping->modifiers[std::size_t(i)];
        if (code < mapping->first || code - mapping->first >= mapping->count) {
            continue;
        }
        const xcb_keysym_t* row = mapping->syms.data() + (code - mapping->first) * mapping->per;
        if (std::find(row, row + mapping->per, keysymNumLock) != row + mapping->per) {
            locks |= std::uint16_t(1 << (i / mapping->perModifier));
        }
    }
    return (key.state & 0xff & ~locks) != 0;
}

bool X11Keys::reportsModifierChanges()
{
    if (!m_x->isConnected()) {
        return false;
    }
    if (!m_x->xkbEventBase) {
        // Asked once: the keyboard extension's events carry the modifiers' state to every client
        // that selects them, whatever window has the focus. Qt selects them on its connection,
        // and the connection hands them on (X11Connection::modifiersChanged).
        constexpr char name[] = "XKEYBOARD";
        ReplyPtr<xcb_query_extension_reply_t> xkb(xcb_query_extension_reply(
            m_x->c, xcb_query_extension(m_x->c, sizeof name - 1, name), nullptr));
        m_x->xkbEventBase = xkb && xkb->present != 0 ? int(xkb->first_event) : -1;
        if (*m_x->xkbEventBase >= 0) {
            m_x->modifiersChanged = [this] { emit modifiersChanged(); };
        }
    }
    return *m_x->xkbEventBase >= 0;
}

bool X11Keys::sendPaste()
{
    if (!canTypeKeys()) {
        return false;
    }
    xcb_connection_t* c = m_x->c;
    const X11Connection::KeyboardMapping* mapping = m_x->currentKeyboardMapping();
    if (mapping == nullptr) {
        return false;
    }
    const xcb_keycode_t first = mapping->first;
    const int count = mapping->count;
    const int per = mapping->per;
    const xcb_keysym_t* syms = mapping->syms.data();
    auto keycodeOf = [&](xcb_keysym_t wanted, int column) -> xcb_keycode_t {
        for (int i = 0; i < count; ++i) {
            if (column < per && syms[i * per + column] == wanted) {
                return xcb_keycode_t(first + i);
            }
        }
        return 0;
    };
    const xcb_keycode_t control = keycodeOf(keysymControlL, 0);
    // "v" without Shift in the first group, then in the second: programs match Ctrl shortcuts in
    // every group of the layout, so that Ctrl+V works under a Cyrillic group too.
    xcb_keycode_t v = keycodeOf(keysymV, 0);
    if (v == 0) {
        v = keycodeOf(keysymV, 2);
    }
    if (v == 0) {
        // A layout with no "v" at all: a keycode without symbols is lent to "v" for this one
        // keystroke, and given back by endPaste() once the receiver has read the clipboard.
        for (int i = count - 1; i >= 0 && v == 0; --i) {
            const bool unused = std::all_of(syms + i * per, syms + (i + 1) * per,
                                            [](xcb_keysym_t s) { return s == 0; });
            if (unused) {
                v = xcb_keycode_t(first + i);
            }
        }
        if (v == 0 || per < 2) {
            return false;
        }
        std::vector<xcb_keysym_t> lent(std::size_t(per), 0);
        lent[0] = keysymV;
        lent[1] = keysymUpperV;
        xcb_change_keyboard_mapping(c, 1, v, std::uint8_t(per), lent.data());
        m_x->keyboardMappingStale = true;
        m_x->borrowedKey = v;
        m_x->keysymsPerKeycode = std::uint8_t(per);
        qCDebug(lcTransferX11) << "no key for \"v\" on this layout; keycode" << v << "lent to it";
    }
    if (control == 0) {
        return false;
    }
    for (auto [type, code] : {std::pair{XCB_KEY_PRESS, control}, std::pair{XCB_KEY_PRESS, v},
                              std::pair{XCB_KEY_RELEASE, v}, std::pair{XCB_KEY_RELEASE, control}}) {
        xtestLibrary().fakeInput(c, std::uint8_t(type), code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    // A round trip, so that the server has queued the four events before the caller goes on.
    ReplyPtr<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return sync != nullptr;
}

void X11Keys::endPaste()
{
    returnLentKeys();
    if (!m_x->isConnected() || m_x->borrowedKey == 0) {
        return;
    }
    std::vector<xcb_keysym_t> none(m_x->keysymsPerKeycode, 0);
    xcb_change_keyboard_mapping(m_x->c, 1, m_x->borrowedKey, m_x->keysymsPerKeycode, none.data());
    m_x->keyboardMappingStale = true;
    xcb_flush(m_x->c);
    m_x->borrowedKey = 0;
}

void X11Keys::typeText(const QString& text)
{
    const auto typed = [this](bool done) {
        QMetaObject::invokeMethod(
            this, [this, done] { emit textTyped(done); }, Qt::QueuedConnection);
    };
    if (!canTypeKeys()) {
        typed(false);
        return;
    }
    returnLentKeys();
    xcb_connection_t* c = m_x->c;
    const X11Connection::KeyboardMapping* current = m_x->currentKeyboardMapping();
    if (current == nullptr) {
        typed(false);
        return;
    }
    // A copy: the keycodes lent below are marked taken in it.
    X11Connection::KeyboardMapping mapping = *current;
    const xcb_keycode_t first = mapping.first;
    const int count = mapping.count;
    const int per = mapping.per;
    std::vector<xcb_keysym_t>& syms = mapping.syms;
    // The key gives the keysym without Shift in the first group and in the second (where the
    // layout has one): whichever group is active, it types that character.
    const auto keyFor = [&](xcb_keysym_t keysym) -> xcb_keycode_t {
        for (int i = 0; i < count; ++i) {
            const xcb_keysym_t* row = syms.data() + i * per;
            if (row[0] == keysym && (per < 3 || row[2] == keysym || row[2] == 0)) {
                return xcb_keycode_t(first + i);
            }
        }
        return 0;
    };
    std::vector<xcb_keycode_t> codes;
    for (const char32_t ch : text.toUcs4()) {
        // Latin-1 keysyms are the characters' own code points; the others are offset.
        const xcb_keysym_t keysym = ch < 0x100 ? xcb_keysym_t(ch) : xcb_keysym_t(0x01000000 | ch);
        xcb_keycode_t code = keyFor(keysym);
        if (code == 0) {
            // A keycode without symbols, lent to the character in every column.
            for (int i = count - 1; i >= 0 && code == 0; --i) {
                xcb_keysym_t* row = syms.data() + i * per;
                if (std::all_of(row, row + per, [](xcb_keysym_t s) { return s == 0; })) {
                    code = xcb_keycode_t(first + i);
                    std::fill(row, row + per, keysym);
                }
            }
            if (code == 0) {
                qCDebug(lcTransferX11) << "no keycode left to lend to" << QChar(char16_t(ch));
                returnLentKeys();
                typed(false);
                return;
            }
            xcb_change_keyboard_mapping(c, 1, code, std::uint8_t(per), syms.data() + (code - first) * per);
            m_lentKeys.push_back(code);
            m_x->keyboardMappingStale = true;
            m_x->keysymsPerKeycode = std::uint8_t(per);
        }
        codes.push_back(code);
    }
    for (const xcb_keycode_t code : codes) {
        xtestLibrary().fakeInput(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xtestLibrary().fakeInput(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    // A round trip: the server has queued every key before the typing is reported done.
    ReplyPtr<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!m_lentKeys.empty()) {
        // The receiver reads the lent keys with the mapping of their time; they go back once it
        // has had them.
        QTimer::singleShot(1000, this, [this] { returnLentKeys(); });
    }
    typed(sync != nullptr);
}

void X11Keys::returnLentKeys()
{
    if (m_lentKeys.empty() || !m_x->isConnected()) {
        m_lentKeys.clear();
        return;
    }
    std::vector<xcb_keysym_t> none(m_x->keysymsPerKeycode, 0);
    for (const std::uint8_t code : m_lentKeys) {
        xcb_change_keyboard_mapping(m_x->c, 1, code, m_x->keysymsPerKeycode, none.data());
    }
    m_x->keyboardMappingStale = true;
    xcb_flush(m_x->c);
    m_lentKeys.clear();
}
