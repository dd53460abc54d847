#include "shell/transfer/wayland/WlrootsKeys.h"

#include "shell/transfer/wayland/WlrootsConnection.h"

using namespace wlroots;

namespace {

// The evdev code of the key that gives keysym at the first level of the keymap's first layout;
// 0 when no key does.
std::uint32_t evdevCodeOf(xkb_keymap* keymap, xkb_keysym_t keysym)
{
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
         code <= xkb_keymap_max_keycode(keymap); ++code) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
        if (count == 1 && syms[0] == keysym && code >= 8) {
            // xkb keycodes are evdev codes shifted by 8 (the X11 convention xkbcommon keeps).
            return code - 8;
        }
    }
    return 0;
}

std::uint32_t millisecondsNow()
{
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

} // namespace

WlrootsKeys::WlrootsKeys(WlrootsConnection& w, QObject* parent) : KeyRole(parent), m_w(&w) {}

bool WlrootsConnection::makeKeyboard()
{
    if (keyboard != nullptr) {
        return true;
    }
    // A keymap of its own: the keys are this keyboard's, and the receiver reads them with the
    // keymap that comes with them. "us" has "v" and Control at their usual places; programs
    // match Ctrl shortcuts by keysym, so the user's own layout plays no part.
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) {
        return false;
    }
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(context);
    if (keymap == nullptr) {
        return false;
    }
    controlCode = evdevCodeOf(keymap, XKB_KEY_Control_L);
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
         code <= xkb_keymap_max_keycode(keymap); ++code) {
        const xkb_keysym_t* syms = nullptr;
        if (code >= 8 && xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms) == 1) {
            const char32_t character = xkb_keysym_to_utf32(syms[0]);
            if (character >= 0x20 && !characterCodes.contains(character)) {
                characterCodes[character] = code - 8;
            }
        }
    }
    vCode = evdevCodeOf(keymap, XKB_KEY_v);
    const xkb_mod_index_t control = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
    controlMask = control == XKB_MOD_INVALID ? 0 : 1U << control;
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    xkb_keymap_unref(keymap);
    if (text == nullptr || controlCode == 0 || vCode == 0 || controlMask == 0) {
        std::free(text);
        return false;
    }
    // The compositor maps the keymap from a file: a memfd, sealed size included with the nul.
    const std::size_t size = std::strlen(text) + 1;
    const int fd = ::memfd_create("paradon-keymap", MFD_CLOEXEC);
    bool written = fd >= 0;
    for (std::size_t offset = 0; written && offset < size;) {
        const ssize_t n = ::write(fd, text + offset, size - offset);
        if (n > 0) {
            offset += std::size_t(n);
        } else if (!(n < 0 && errno == EINTR)) {
            written = false;
        }
    }
    std::free(text);
    if (!written) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager, seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, keymapFormatXkbV1, fd, std::uint32_t(size));
    // libwayland sent a duplicate of the descriptor.
    ::close(fd);
    flush();
    return !broken();
}

void WlrootsKeys::getReady()
{
    // The keymap compiled and handed over once, here and in the compositor; the keyboard stays
    // until the program ends.
    if (m_w->hasKeyboard()) {
        m_w->makeKeyboard();
    }
}

bool WlrootsKeys::canTypeKeys()
{
    return m_w->hasKeyboard();
}

bool WlrootsKeys::modifiersHeld()
{
    // No protocol shows a client without focus the state of the user's keyboard. Nor does it
    // matter here: each keyboard of a wlroots seat keeps its own modifiers, and the compositor
    // hands the receiver the state of the keyboard that types along with its keys, so a Shift
    // still held on the user's keyboard does not turn Ctrl+V into Ctrl+Shift+V.
    return false;
}

bool WlrootsKeys::sendPaste()
{
    if (!m_w->hasKeyboard() || !m_w->makeKeyboard()) {
        return false;
    }
    zwp_virtual_keyboard_v1* keyboard = m_w->keyboard;
    const std::uint32_t time = millisecondsNow();
    // The modifiers request keeps the compositor's state of this keyboard in step with its keys:
    // the receiver gets Control with the press of "v" and without it after.
    zwp_virtual_keyboard_v1_key(keyboard, time, m_w->controlCode, keyPressed);
    zwp_virtual_keyboard_v1_modifiers(keyboard, m_w->controlMask, 0, 0, 0);
    m_w->controlDown = true;
    zwp_virtual_keyboard_v1_key(keyboard, time, m_w->vCode, keyPressed);
    m_w->vDown = true;
    zwp_virtual_keyboard_v1_key(keyboard, time, m_w->vCode, keyReleased);
    m_w->vDown = false;
    zwp_virtual_keyboard_v1_key(keyboard, time, m_w->controlCode, keyReleased);
    zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
    m_w->controlDown = false;
    m_w->flush();
    return !m_w->broken();
}

void WlrootsKeys::endPaste()
{
    // The keystroke releases every key it pressed; a key left down by a broken connection goes
    // with the connection. Only one that is down on a live connection is released here.
    if (m_w->keyboard == nullptr || m_w->broken() || (!m_w->controlDown && !m_w->vDown)) {
        return;
    }
    const std::uint32_t time = millisecondsNow();
    if (m_w->vDown) {
        zwp_virtual_keyboard_v1_key(m_w->keyboard, time, m_w->vCode, keyReleased);
    }
    if (m_w->controlDown) {
        zwp_virtual_keyboard_v1_key(m_w->keyboard, time, m_w->controlCode, keyReleased);
    }
    zwp_virtual_keyboard_v1_modifiers(m_w->keyboard, 0, 0, 0, 0);
    m_w->controlDown = m_w->vDown = false;
    m_w->flush();
}

void WlrootsKeys::typeText(const QString& text)
{
    bool done = m_w->hasKeyboard() && m_w->makeKeyboard();
    std::vector<std::uint32_t> codes;
    for (const char32_t character : text.toUcs4()) {
        const auto found = m_w->characterCodes.find(character);
        if (found == m_w->characterCodes.end()) {
            done = false;
            break;
        }
        codes.push_back(found->second);
    }
    if (done) {
        // One connection, in order: each release follows its press.
        const std::uint32_t time = millisecondsNow();
        for (const std::uint32_t code : codes) {
            zwp_virtual_keyboard_v1_key(m_w->keyboard, time, code, keyPressed);
            zwp_virtual_keyboard_v1_key(m_w->keyboard, time, code, keyReleased);
        }
        m_w->flush();
        done = !m_w->broken();
    }
    QMetaObject::invokeMethod(
        this, [this, done] { emit textTyped(done); }, Qt::QueuedConnection);
}
