#pragma once

#include "shell/transfer/ClipboardContent.h"
#include "shell/transfer/x11/XcbTools.h"

#include <QHash>
#include <algorithm>
#include <chrono>
#include <utility>

namespace x11 {

// Serves one clipboard content as its owner (ICCCM "Responsibilities of the selection owner"),
// large formats by INCR in chunks. Used by the running program and by the process that keeps
// the content served after it has gone.
class SelectionServer {
public:
    SelectionServer(xcb_connection_t* c, xcb_window_t window, const Atoms& atoms)
        : m_c(c), m_window(window), m_atoms(atoms)
    {}

    // Takes the clipboard with the content; false when another owner kept it.
    bool take(const ClipboardContent& content, xcb_timestamp_t time)
    {
        m_content = content;
        m_targets.clear();
        learnAtoms(m_content);
        for (const ClipboardFormat& format : m_content) {
            m_targets.push_back({m_knownAtoms.value(format.name, XCB_ATOM_NONE),
                                 m_knownAtoms.value(format.type, XCB_ATOM_NONE)});
        }
        m_time = time;
        m_outgoing.clear();
        xcb_set_selection_owner(m_c, m_window, m_atoms.clipboard, time);
        ReplyPtr<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
            m_c, xcb_get_selection_owner(m_c, m_atoms.clipboard), nullptr));
        m_owns = owner && owner->owner == m_window;
        return m_owns;
    }

    // Registers the names of the content's formats and types, those not known yet, in one round
    // trip: the number's formats are the same at every F2.
    void learnAtoms(const ClipboardContent& content)
    {
        std::vector<std::pair<QByteArray, xcb_intern_atom_cookie_t>> asked;
        for (const ClipboardFormat& format : content) {
            for (const QByteArray& name : {format.name, format.type}) {
                if (!m_knownAtoms.contains(name) &&
                    std::none_of(asked.begin(), asked.end(),
                                 [&](const auto& a) { return a.first == name; })) {
                    asked.emplace_back(name, xcb_intern_atom(m_c, 0,
                                                             static_cast<std::uint16_t>(name.size()),
                                                             name.constData()));
                }
            }
        }
        for (const auto& [name, cookie] : asked) {
            const xcb_atom_t atom = atomOf(m_c, cookie);
            if (atom != XCB_ATOM_NONE) {
                m_knownAtoms.insert(name, atom);
            }
        }
    }

    // Gives the clipboard up, leaving it empty.
    void release(xcb_timestamp_t time)
    {
        if (m_owns) {
            xcb_set_selection_owner(m_c, XCB_NONE, m_atoms.clipboard, time);
            xcb_flush(m_c);
        }
        m_owns = false;
        m_content.clear();
        m_targets.clear();
    }

    bool owns() const { return m_owns; }
    const ClipboardContent& content() const { return m_content; }

    void lost() { m_owns = false; }

    // Answers a request; returns whether it asked for content (not TARGETS or TIMESTAMP).
    bool answer(const xcb_selection_request_event_t& request)
    {
        xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
        bool forContent = false;
        if (!m_owns || request.selection != m_atoms.clipboard) {
            property = XCB_NONE;
        } else if (request.target == m_atoms.targets) {
            // The formats that were saved, and the two every owner must answer; nothing converted.
            std::vector<xcb_atom_t> list{m_atoms.targets, m_atoms.timestamp};
            for (const Target& target : m_targets) {
                list.push_back(target.name);
            }
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                m_atoms.atom, 32, static_cast<std::uint32_t>(list.size()),
                                list.data());
        } else if (request.target == m_atoms.timestamp) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                m_atoms.integer, 32, 1, &m_time);
        } else {
            const auto found =
                std::find_if(m_targets.begin(), m_targets.end(),
                             [&](const Target& t) { return t.name == request.target; });
            if (found == m_targets.end()) {
                property = XCB_NONE;
            } else {
                const ClipboardFormat& format = m_content[std::size_t(found - m_targets.begin())];
                forContent = true;
                send(request.requestor, property, found->type, format);
            }
        }
        notify(request, property);
        return forContent;
    }

    // A requestor deleted a property: the next INCR chunk goes out.
    void propertyDeleted(xcb_window_t window, xcb_atom_t property)
    {
        const auto found =
            std::find_if(m_outgoing.begin(), m_outgoing.end(), [&](const Outgoing& o) {
                return o.requestor == window && o.property == property;
            });
        if (found == m_outgoing.end()) {
            return;
        }
        const std::size_t unit = std::size_t(std::max(found->unitBits / 8, 1));
        const std::size_t size = std::min(largestChunk(m_c) / unit * unit,
                                          std::size_t(found->data.size()) - found->offset);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, property, found->type,
                            std::uint8_t(found->unitBits), std::uint32_t(size / unit),
                            found->data.constData() + found->offset);
        found->offset += size;
        found->lastProgress = std::chrono::steady_clock::now();
        // The zero-length chunk ends the transfer; it has been written once size is 0.
        if (size == 0) {
            m_outgoing.erase(found);
        }
        xcb_flush(m_c);
    }

    bool sending() const { return !m_outgoing.empty(); }

    // Drops the INCR transfers whose requestor took no chunk for `timeout` (it was killed, or
    // gave up on the transfer): ICCCM gives an owner no other way to learn of it. Returns how
    // long until the next transfer would count as stalled, or a negative value for none left.
    std::chrono::milliseconds dropStalled(std::chrono::milliseconds timeout)
    {
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(m_outgoing,
                      [&](const Outgoing& o) { return now - o.lastProgress >= timeout; });
        std::chrono::milliseconds next{-1};
        for (const Outgoing& o : m_outgoing) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(o.lastProgress +
                                                                                    timeout - now);
            next = next.count() < 0 ? left : std::min(next, left);
        }
        return next;
    }

private:
    struct Target {
        xcb_atom_t name;
        xcb_atom_t type;
    };
    struct Outgoing {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        int unitBits;
        QByteArray data;
        std::size_t offset;
        std::chrono::steady_clock::time_point lastProgress;
    };

    void send(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type,
              const ClipboardFormat& format)
    {
        const int unitBits = format.unitBits == 16 || format.unitBits == 32 ? format.unitBits : 8;
        const std::size_t unit = std::size_t(unitBits / 8);
        if (std::size_t(format.data.size()) <= largestChunk(m_c)) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, type,
                                std::uint8_t(unitBits), std::uint32_t(format.data.size() / unit),
                                format.data.constData());
            return;
        }
        // INCR: the size first; each chunk follows once the requestor deleted the last one.
        const std::uint32_t size = std::uint32_t(format.data.size());
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, requestor, XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, m_atoms.incr, 32, 1,
                            &size);
        // A requestor that asks again into the same property has given the earlier one up.
        std::erase_if(m_outgoing, [&](const Outgoing& o) {
            return o.requestor == requestor && o.property == property;
        });
        m_outgoing.push_back({requestor, property, type, unitBits, format.data, 0,
                              std::chrono::steady_clock::now()});
    }

    void notify(const xcb_selection_request_event_t& request, xcb_atom_t property)
    {
        xcb_selection_notify_event_t event{};
        event.response_type = XCB_SELECTION_NOTIFY;
        event.time = request.time;
        event.requestor = request.requestor;
        event.selection = request.selection;
        event.target = request.target;
        event.property = property;
        xcb_send_event(m_c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_c);
    }

    xcb_connection_t* m_c;
    xcb_window_t m_window;
    const Atoms& m_atoms;
    ClipboardContent m_content;
    std::vector<Target> m_targets;
    QHash<QByteArray, xcb_atom_t> m_knownAtoms;
    std::vector<Outgoing> m_outgoing;
    xcb_timestamp_t m_time = XCB_CURRENT_TIME;
    bool m_owns = false;
};

} // namespace x11
